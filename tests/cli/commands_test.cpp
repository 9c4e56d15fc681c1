// The command layer in-process against a stand-in node: what needs a terminal or a failing
// network, which the end-to-end tests cannot arrange.
#include "cli/commands.h"
#include "state/state_fixture.h"

#include <gtest/gtest.h>

namespace plr::cli {
namespace {

using nlohmann::json;
using plr::testing::FakeNode;
using plr::testing::TempDir;
using plr::testing::TestHttpsServer;

// Runs runCommand in-process with string streams for input and output, so each test chooses what
// is typed and whether a terminal is claimed.
class Commands : public ::testing::Test {
protected:
    struct Outcome {
        int status;
        std::string out, err;
    };

    // typed becomes the whole of standard input, and terminal says whether the command may prompt.
    // The profile directory and config file are set on every call so each run reaches the
    // fixture's server.
    Outcome run(CliArgs args, const std::string& typed = "", bool terminal = false) {
        args.profile.profileDir = profile.path();
        args.profile.configFile = configFile;
        std::ostringstream out, err;
        std::istringstream in(typed);
        CliIo io{out, err, in, terminal, false};
        const int status = runCommand(args, io);
        return {status, out.str(), err.str()};
    }

    // Builds send arguments. With max set, the expectations below take the balance as the amount
    // whatever amount is passed.
    static CliArgs send(const std::string& address, double amount, bool max = false) {
        CliArgs args;
        args.command = Command::send;
        args.address = address;
        args.amount = amount;
        args.sendMax = max;
        return args;
    }

    TestHttpsServer server;
    FakeNode node{server};
    TempDir profile;
    std::string configFile = profile.writeFile("config.json", json{{"proxy_host", server.host()},
                                                                   {"proxy_port", server.port()},
                                                                   {"server_pin", server.pin()},
                                                                   {"wallet_name", "plr_test"},
                                                                   {"rpc_user", "rpcnodes"},
                                                                   {"rpc_password", "rpcnodes3047"}}
                                                                  .dump());
};

TEST_F(Commands, ImportKeyReadsOneLineFromStdinOrTheTerminalNeverArgv) {
    // The node answers every importprivkey with a null result.
    node.answer("importprivkey", nullptr);
    const std::string key = "cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy";
    struct Case {
        const char* name;
        bool fromStdin, terminal;
        std::string typed;
        int status;
        std::string err; // what err holds, or begins with for a failure
    };
    // The key may come piped through stdin, where surrounding blanks, CRLF and a missing line end
    // are tolerated, or typed at a terminal prompt. Without a terminal or the stdin flag, or with
    // nothing, an empty line or an overlong line, the command exits 2 and sends nothing.
    const Case cases[] = {
        {"piped", true, false, key + "\n", 0, ""},
        {"piped with blanks and CRLF", true, false, "  " + key + " \r\n", 0, ""},
        {"piped without a line end", true, false, key, 0, ""},
        {"typed", false, true, key + "\n", 0, "Private key (WIF): "},
        {"no terminal and no -", false, false, key + "\n", 2, "pelorin-cli: no terminal"},
        {"nothing piped", true, false, "", 2, "pelorin-cli: no key was given"},
        {"empty line", true, false, "\n", 2, "pelorin-cli: the key is empty"},
        {"far too long", true, false, std::string(5000, 'c') + "\n", 2,
         "pelorin-cli: that line is too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliArgs args;
        args.command = Command::importKey;
        args.keyFromStdin = c.fromStdin;
        // The node keeps requests across cases, so the count before the run isolates this case's
        // requests.
        const size_t before = node.requestsFor("importprivkey").size();
        const Outcome r = run(args, c.typed, c.terminal);
        EXPECT_EQ(r.status, c.status) << r.err;
        const auto sent = node.requestsFor("importprivkey");
        if (c.status == 0) {
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.out, "Key imported successfully\n");
            ASSERT_EQ(sent.size(), before + 1);
            // The key travels as the first parameter, followed by an empty label and false.
            EXPECT_EQ(json::parse(sent.back().body)["params"], json::array({key, "", false}));
        } else {
            // rfind with position 0 returns 0 only when err starts with the expected text.
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
            EXPECT_EQ(sent.size(), before) << "nothing is sent after a refusal";
        }
    }
}

TEST_F(Commands, SendAsksOnATerminalAndSaysWhenTheFeeComesOutOfTheAmount) {
    // A balance of 12.5 is the amount shown for send max and the amount that counts as the whole
    // balance.
    node.answer("getwalletinfo", {{"balance", 12.5}});
    struct Case {
        CliArgs args;
        std::string typed;
        int status;
        bool sent, feeNote;
    };
    // Only y or yes at the terminal sends. n, or input that ends without an answer, exits 2 with
    // nothing sent. Sending the whole balance, by max or by an amount of exactly 12.5, adds the
    // fee note.
    const Case cases[] = {
        {send("Tdest", 1.5), "y\n", 0, true, false},
        {send("Tdest", 1.5), "yes\n", 0, true, false},
        {send("Tdest", 1.5), "n\n", 2, false, false},
        {send("Tdest", 1.5), "", 2, false, false},
        {send("Tdest", 0, true), "y\n", 0, true, true},
        {send("Tdest", 12.5), "y\n", 0, true, true},
    };
    for (const auto& c : cases) {
        const size_t before = node.count("sendtoaddress");
        const auto r = run(c.args, c.typed, true);
        SCOPED_TRACE(c.typed + " " + std::to_string(c.args.amount) + r.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(node.count("sendtoaddress"), before + (c.sent ? 1 : 0));
        // The prompt shows eight decimals: 12.50000000 for max and for 12.5, and 1.50000000 for
        // 1.5.
        const std::string amount = c.args.sendMax         ? "12.50000000"
                                   : c.args.amount == 1.5 ? "1.50000000"
                                                          : "12.50000000";
        // The confirmation goes to err, not out, and is shown whether or not the answer is yes.
        EXPECT_EQ(r.err.rfind("Send " + amount + " PLR to\nTdest\n", 0), 0u);
        EXPECT_EQ(r.err.find("fee comes out of the amount") != std::string::npos, c.feeNote);
        if (c.sent) {
            EXPECT_EQ(r.out, std::string(c.feeNote ? "The network fee was taken out of the "
                                                     "amount.\n"
                                                   : "") +
                                 "Transaction ID: f00d\n");
            const auto params =
                json::parse(node.requestsFor("sendtoaddress").back().body)["params"];
            // When the fee comes out of the amount the node gets five parameters instead of just
            // address and amount; only their count is checked.
            EXPECT_EQ(params.size(), c.feeNote ? 5u : 2u);
        }
    }
}

TEST_F(Commands, AnAmountAboveTheBalanceIsRefusedBeforeSending) {
    node.answer("getwalletinfo", {{"balance", 1.0}});
    // 1.00000001 is one hundred-millionth over the 1.0 balance. yes skips the prompt, so the
    // refusal and exit 2 come from the balance check alone.
    auto args = send("Tdest", 1.00000001);
    args.yes = true;
    const auto r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pelorin-cli: the amount is above the balance of PLR 1.00000000\n");
    EXPECT_EQ(node.count("sendtoaddress"), 0u);
}

TEST_F(Commands, ASendWhoseAnswerNeverCameSaysItsOutcomeIsUnknown) {
    // drop leaves sendtoaddress unanswered while the request still reaches the node once. The
    // command exits 1 with the unknown-outcome advice; the text in parentheses that follows it is
    // not checked.
    node.drop("sendtoaddress");
    auto args = send("Tdest", 1.5);
    args.yes = true;
    const auto r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Send status unknown \u2014 check history before sending again (", 0), 0u)
        << r.err;
    EXPECT_EQ(node.count("sendtoaddress"), 1u);
}

TEST_F(Commands, FailuresExitOneWithTheTextTheAppWouldShow) {
    CliArgs balance;
    balance.command = Command::balance;
    // An RPC error from the node is shown as "RPC Error: " followed by its message, with exit 1
    // and nothing on out.
    node.fail("getwalletinfo", -18, "Requested wallet does not exist or is not loaded");
    auto r = run(balance);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "RPC Error: Requested wallet does not exist or is not loaded\n");
    EXPECT_EQ(r.out, "");

    // With the server stopped the failure is a transport one. Only its shape is checked: exit 1,
    // exactly one line on err and nothing on out.
    server.stop();
    r = run(balance);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(Commands, JsonModeKeepsRegistrationLinesOffStandardOutput) {
    // In JSON mode out must hold only the JSON object so it parses, while the registration log
    // line goes to err.
    node.registration(200, R"({"rpc_user":"u","rpc_password":"p","wallet_name":"plr_new"})");
    CliArgs args;
    args.command = Command::registerDevice;
    args.json = true;
    const auto r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), (json{{"registered", true}, {"wallet_name", "plr_new"}}));
    EXPECT_NE(r.err.find("[PLR] registered ok wallet=plr_new"), std::string::npos) << r.err;
}

} // namespace
} // namespace plr::cli
