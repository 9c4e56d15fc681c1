// pelorin-cli as a user runs it, against the devnode the ctest fixture started: real node,
// real proxy, real TLS, a throw-away profile per test.
#include "support/devnode_tool.h"
#include "support/subprocess.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>

namespace plr::testing {
namespace {

using nlohmann::json;

// Reads the whole file into a string. A missing file yields an empty string, and the JSON parse in
// SetUp then throws on it.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void mine(int blocks) {
    mineBlocks(blocks);
}

class CliAgainstDevnode : public ::testing::Test {
protected:
    // Skips every test when the devnode directory is unset, so the suite passes outside ctest.
    // Otherwise it loads the wallet config the devnode wrote and names the built-in wallet plus a
    // second wallet to send to and import from.
    void SetUp() override {
        if (devnodeDir().empty())
            GTEST_SKIP() << "PLR_DEVNODE_DIR is not set (run through ctest)";
        config = json::parse(readFile(devnodeDir() + "/wallet-config.json"));
        builtIn = config["wallet_name"];
        other = otherWalletName();
        ASSERT_FALSE(other.empty());
    }

    // Every run gets this test's throw-away profile and the devnode's config ahead of the given
    // words. args is taken by value, so the caller's list is left as it was.
    Outcome cli(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {PELORIN_CLI_BIN, "--profile", profile.path(), "--config",
                                   devnodeDir() + "/wallet-config.json"});
        return runProgram(args, 60, input);
    }
    // Prepends --json and requires exit 0 with exactly one newline on stdout, so the output is a
    // single JSON value on one line, which is then parsed.
    json cliJson(const std::vector<std::string>& args) {
        std::vector<std::string> withJson = {"--json"};
        withJson.insert(withJson.end(), args.begin(), args.end());
        const Outcome r = cli(withJson);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one JSON value: " << r.out;
        return json::parse(r.out);
    }

    // A fresh profile directory per test, since gtest builds a new fixture for each test.
    TempDir profile{"plr-cli-profile"};
    json config;
    std::string builtIn, other;
};

// Counts code points rather than bytes. Bytes of the form 10xxxxxx are UTF-8 continuation bytes
// and are skipped, so a multi-byte character such as █ counts once.
void expectFits80(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        EXPECT_LE(columns, 80) << line;
    }
}

TEST_F(CliAgainstDevnode, StatusShowsTheChainAndTheWallet) {
    const Outcome human = cli({"status"});
    ASSERT_EQ(human.status, 0) << human.err;
    EXPECT_EQ(human.err, "") << "nothing on stderr when it is not a terminal";
    expectFits80(human.out);
    EXPECT_NE(human.out.find("Sync progress  100.00%"), std::string::npos) << human.out;

    const json status = cliJson({"status"});
    // Blocks must match the node's own count, and the balance must match the node's confirmed plus
    // unconfirmed balance.
    EXPECT_EQ(status["blocks"].get<int64_t>(), std::stoll(nodeRpc("", {"getblockcount"})));
    EXPECT_EQ(status["sync_progress"], 1.0);
    EXPECT_EQ(status["usd_price"], 0.0421);
    const json info = json::parse(nodeRpc(builtIn, {"getwalletinfo"}));
    EXPECT_DOUBLE_EQ(status["balance"].get<double>(),
                     info["balance"].get<double>() + info["unconfirmed_balance"].get<double>());
}

TEST_F(CliAgainstDevnode, HistoryIsTheNodesListNewestFirst) {
    const json history = cliJson({"history"});
    // Asks the node for up to 100 entries from offset 0, watch-only included. The node lists
    // oldest first and the CLI newest first, so the CLI's entry i pairs with the node's entry i
    // from the end.
    const json node = json::parse(nodeRpc(builtIn, {"listtransactions", "*", "100", "0", "true"}));
    ASSERT_EQ(history.size(), node.size());
    ASSERT_GT(history.size(), 3u);
    for (size_t i = 0; i < history.size(); ++i) {
        const json& mine = history[i];
        const json& theirs = node[node.size() - 1 - i];
        EXPECT_EQ(mine["txid"], theirs["txid"]);
        EXPECT_EQ(mine["category"], theirs["category"]);
        EXPECT_EQ(mine["amount"], theirs["amount"]);
        EXPECT_EQ(mine["time"], theirs["time"]);
        for (const char* key : {"confirmations", "address"})
            EXPECT_TRUE(mine.contains(key)) << key;
    }

    const Outcome limited = cli({"history", "--limit", "3"});
    ASSERT_EQ(limited.status, 0) << limited.err;
    expectFits80(limited.out);
    // Three rows plus the header line give four newlines.
    EXPECT_EQ(std::count(limited.out.begin(), limited.out.end(), '\n'), 4) << limited.out;
}

TEST_F(CliAgainstDevnode, ReceiveShowsTheConfiguredAddressAndItsCode) {
    const std::string address = config["receive_address"];
    EXPECT_EQ(cliJson({"receive"})["address"], address);

    const Outcome human = cli({"receive"});
    ASSERT_EQ(human.status, 0) << human.err;
    // The address comes first, then a blank line, then the code drawn with block characters.
    EXPECT_EQ(human.out.substr(0, address.size() + 2), address + "\n\n");
    EXPECT_NE(human.out.find("█"), std::string::npos);
    expectFits80(human.out);
}

TEST_F(CliAgainstDevnode, ImportsAKeyFromAnotherWallet) {
    const std::string address = nodeRpc(other, {"getnewaddress", "", "legacy"});
    const std::string wif = nodeRpc(other, {"dumpprivkey", address});
    // The key goes in on stdin through -, the route the argv refusal below points to.
    const Outcome r = cli({"import-key", "-", "--label", "from the other wallet"}, wif + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Key imported successfully\n");
    EXPECT_EQ(json::parse(nodeRpc(builtIn, {"getaddressinfo", address}))["ismine"], true);

    const Outcome bad = cli({"import-key", "-"}, "not-a-key\n");
    EXPECT_EQ(bad.status, 1);
    // An invalid key reaches the node and fails with exit 1 and the node's own message.
    EXPECT_EQ(bad.err, "RPC Error: Invalid private key encoding\n");

    // Not from argv, where `ps` and the shell history show it; nothing is sent.
    const Outcome argv = cli({"import-key", wif});
    // Exit 2 marks a usage error, refused before any request is made.
    EXPECT_EQ(argv.status, 2);
    EXPECT_NE(argv.err.find("command line"), std::string::npos) << argv.err;
    EXPECT_EQ(argv.err.find(wif), std::string::npos) << "the refusal repeats no key";
}

TEST_F(CliAgainstDevnode, ABadAddressExitsOneWithTheNodesMessage) {
    mine(1); // funds, whichever test spent them before
    const Outcome r = cli({"send", "not-an-address", "1.5", "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The node's message is passed through after the RPC Error prefix. Exit 1 marks a failure
    // reported by the node, and stdout stays empty.
    EXPECT_TRUE(std::regex_match(r.err, std::regex("RPC Error: Invalid Litecoin address.*\n")))
        << r.err;
}

TEST_F(CliAgainstDevnode, InvalidInputExitsTwoBeforeAskingTheNode) {
    // Each line is refused with exit 2 and a one-line reason: an amount with a comma, a send
    // without --yes when stdin is not a terminal, and a negative limit.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"send", "Taddr", "1,5", "--yes"},
          std::vector<std::string>{"send", "Taddr", "1.5"}, // no terminal to confirm on
          std::vector<std::string>{"history", "--limit", "-1"}}) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliAgainstDevnode, PriceShowsTheServedFile) {
    const json price = cliJson({"price"});
    EXPECT_EQ(price["usd_price"], 0.0421);
    // Index 3 of the served rates is JPY at 149.5, as in the devnode's price file.
    ASSERT_EQ(price["rates"].size(), 12u);
    EXPECT_EQ(price["rates"][3]["code"], "JPY");
    EXPECT_EQ(price["rates"][3]["rate"], 149.5);
}

TEST_F(CliAgainstDevnode, RegisterGivesThisProfileAWalletOfItsOwn) {
    const Outcome r = cli({"register"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(r.out, match, std::regex("Registered: wallet (plr_[0-9a-f]{16})")))
        << r.out;
    // The registration's log line carries the same wallet name as the summary line.
    EXPECT_NE(r.out.find("[PLR] registered ok wallet=" + match[1].str()), std::string::npos);
    EXPECT_EQ(cliJson({"balance"})["balance"], 0.0) << "a new wallet is empty";

    // With --json the exchange's lines go to stderr, keeping stdout one JSON value.
    const json again = cliJson({"register"});
    // A second register on the same profile, read here as JSON, returns the same name.
    EXPECT_EQ(again["wallet_name"], match[1].str()) << "the same device keeps its wallet";
}

// The one test that spends: first a typed amount, then everything that is left.
TEST_F(CliAgainstDevnode, SendsShowInHistoryAndMaxEmptiesTheWallet) {
    mine(1); // matures a block reward, so there is always something to send
    const std::string to = nodeRpc(other, {"getnewaddress"});

    const Outcome sent = cli({"send", to, "1.5", "--yes"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    std::smatch match;
    // A successful send prints only the transaction id of 64 hex digits.
    ASSERT_TRUE(std::regex_match(sent.out, match, std::regex("Transaction ID: ([0-9a-f]{64})\n")))
        << sent.out;
    const std::string txid = match[1];
    // One more block gives the send exactly one confirmation, which is checked below.
    mine(1);

    bool found = false;
    for (const auto& tx : cliJson({"history"}))
        if (tx["txid"] == txid && tx["category"] == "send") {
            found = true;
            EXPECT_EQ(tx["amount"], -1.5);
            EXPECT_EQ(tx["address"], to);
            EXPECT_EQ(tx["confirmations"], 1);
        }
    EXPECT_TRUE(found) << "the send is in the history";
    const Outcome human = cli({"history", "--limit", "5"});
    // The human history shows the amount signed and with eight decimals.
    EXPECT_NE(human.out.find("-1.50000000"), std::string::npos) << human.out;

    const json before = cliJson({"balance"});
    ASSERT_GT(before["balance"].get<double>(), 0);
    // Nothing is pending, so the whole balance is spendable and max should send all of it.
    ASSERT_EQ(before["pending"], 0.0);
    const json max = cliJson({"send", to, "max", "--yes"});
    // Sending max takes the fee out of the amount, so the amount equals the balance and the wallet
    // ends at zero.
    EXPECT_EQ(max["fee_from_amount"], true);
    EXPECT_EQ(max["amount"], before["balance"]);
    EXPECT_TRUE(std::regex_match(max["txid"].get<std::string>(), std::regex("[0-9a-f]{64}")));

    const json after = cliJson({"balance"});
    EXPECT_EQ(after["balance"], 0.0);
    EXPECT_EQ(after["pending"], 0.0);
}

} // namespace
} // namespace plr::testing
