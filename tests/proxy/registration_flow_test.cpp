/*
 * Tests the device registration endpoint against a fake node. A registration creates one wallet
 * and returns a user, a password and a wallet name, and that pair opens its wallet and the node
 * root but not the shared wallet. Registering again needs the current pair and changes the
 * password. Quotas, node failures, wallets dropped by the node, proxy restarts and bursts are
 * covered too. Each test gets a fresh node and a proxy with a per-address limit of 4 started in
 * SetUp, and target lets a test point registerDevice and statusOf at a second harness.
 */
#include "fake_node.h"
#include "proxy_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace plr::proxy::testing {
namespace {

using json = nlohmann::json;

// Tests derive a second app from this body by replacing the first "aaaa" of the hash with "bbbb",
// which keeps the device id but yields a different wallet.
const std::string kDevice = R"({"device_id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","app_hash":")" +
                            std::string(64, 'a') + R"("})";
// Read-only call that statusOf uses to probe whether a pair opens a path.
const std::string kInfo = R"({"id":1,"method":"getwalletinfo"})";

class Registering : public ::testing::Test {
protected:
    void SetUp() override { proxy.start(); }

    // Expects 200 and returns the parsed reply. A missing reply gives null json, and a non-JSON
    // body parses to a discarded value instead of throwing.
    json registerDevice(const std::string& body = kDevice, const httplib::Headers& headers = {}) {
        const auto res = target->client()->Post("/api/register", headers, body, "application/json");
        EXPECT_TRUE(res);
        if (!res)
            return nullptr;
        EXPECT_EQ(res->status, 200) << res->body;
        return json::parse(res->body, nullptr, false);
    }
    // Returns -1 when no reply arrives, so comparisons with 200 or 401 fail instead of crashing.
    int statusOf(const std::string& path, const json& pair) {
        const auto res =
            target->post(path, kInfo, ProxyHarness::basic(pair["rpc_user"], pair["rpc_password"]));
        return res ? res->status : -1;
    }
    std::vector<FakeNode::Request> nodeCalls(const std::string& method) {
        std::vector<FakeNode::Request> out;
        for (const auto& r : node.requests())
            if (r.method == method)
                out.push_back(r);
        return out;
    }

    FakeNode node;
    // The limit of 4 per address is what BadRequestsGetA400AndTooManyA429 and the burst test count
    // against.
    ProxyHarness proxy{node.port(), [](ProxyConfig& c) { c.registerLimit = 4; }};
    // Used by registerDevice and statusOf; the refused-device test repoints it to a roomier
    // harness.
    ProxyHarness* target = &proxy;
};

TEST_F(Registering, CreatesAWalletAndHandsOutAPairThatOpensOnlyThatWallet) {
    const json pair = registerDevice();
    ASSERT_TRUE(pair.is_object());
    const std::string wallet = pair["wallet_name"];
    // Name is "plr_" followed by 16 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(wallet, std::regex("plr_[0-9a-f]{16}"))) << wallet;
    EXPECT_GE(pair["rpc_password"].get<std::string>().size(), 32u); // 128 bits in hex at least
    EXPECT_FALSE(pair["rpc_user"].get<std::string>().empty());

    const auto created = nodeCalls("createwallet");
    ASSERT_EQ(created.size(), 1u);
    // Pins the exact positional parameters sent to createwallet: the name followed by six fixed
    // values.
    EXPECT_EQ(json::parse(created[0].body)["params"],
              json::parse(R"([")" + wallet + R"(",false,false,"",false,false,false])"));

    EXPECT_EQ(statusOf("/wallet/" + wallet + "/", pair), 200);
    // The wallet path is accepted both with and without a trailing slash.
    EXPECT_EQ(statusOf("/wallet/" + wallet, pair), 200);
    // A device pair does not open the shared wallet.
    EXPECT_EQ(statusOf("/wallet/plr_builtin/", pair), 401);
    // The node root path accepts the device pair for a chain-level call.
    const auto nodePath = proxy.post("/", R"({"id":1,"method":"getblockchaininfo"})",
                                     ProxyHarness::basic(pair["rpc_user"], pair["rpc_password"]));
    ASSERT_TRUE(nodePath);
    EXPECT_EQ(nodePath->status, 200);
}

TEST_F(Registering, TheSameDeviceWithItsCurrentPairKeepsItsWalletAndGetsANewPassword) {
    const json first = registerDevice();
    const std::string wallet = first["wallet_name"];
    ASSERT_EQ(statusOf("/wallet/" + wallet, first), 200);
    // Registers again with the current pair in Basic auth, which is what allows the password to
    // change.
    const json second =
        registerDevice(kDevice, ProxyHarness::basic(first["rpc_user"], first["rpc_password"]));
    EXPECT_EQ(second["wallet_name"], first["wallet_name"]);
    EXPECT_EQ(second["rpc_user"], first["rpc_user"]);
    EXPECT_NE(second["rpc_password"], first["rpc_password"]);
    // The old password stops working as soon as the new one is issued.
    EXPECT_EQ(statusOf("/wallet/" + wallet, first), 401);
    EXPECT_EQ(statusOf("/wallet/" + wallet, second), 200);
    EXPECT_EQ(nodeCalls("createwallet").size(), 1u);

    std::string otherApp = kDevice;
    // A different app hash with the same device id counts as a new identity, so it needs no pair
    // and gets its own wallet.
    otherApp.replace(otherApp.find("aaaa"), 4, "bbbb");
    EXPECT_NE(registerDevice(otherApp)["wallet_name"], first["wallet_name"]);
}

// Device identifiers are no secret: knowing one must not hand out a new password for it.
TEST_F(Registering, AKnownDeviceWithoutItsCurrentPairIsRefusedAndKeepsItsPassword) {
    // Uses a limit of 100 because this test makes two registrations and four refused attempts,
    // more than the fixture's 4. It shares the fixture's node.
    ProxyHarness roomy{node.port(), [](ProxyConfig& c) { c.registerLimit = 100; }};
    roomy.start();
    target = &roomy;
    const json mine = registerDevice();
    std::string otherApp = kDevice;
    otherApp.replace(otherApp.find("aaaa"), 4, "bbbb");
    const json other = registerDevice(otherApp);
    const std::vector<std::pair<std::string, httplib::Headers>> attempts = {
        {"no pair", {}},
        {"wrong password", ProxyHarness::basic(mine["rpc_user"], "guess")},
        {"another device's pair", ProxyHarness::basic(other["rpc_user"], other["rpc_password"])},
        {"the shared pair", ProxyHarness::basic("rpcnodes", "rpcnodes3047")},
    };
    for (const auto& [name, headers] : attempts) {
        const auto res =
            roomy.client()->Post("/api/register", headers, kDevice, "application/json");
        ASSERT_TRUE(res) << name;
        EXPECT_EQ(res->status, 401) << name;
        // Every refusal reason gives the same 401 and message mentioning "current credentials".
        EXPECT_NE(json::parse(res->body)["error"].get<std::string>().find("current credentials"),
                  std::string::npos)
            << res->body;
    }
    // The refused attempts did not change the password.
    EXPECT_EQ(statusOf("/wallet/" + mine["wallet_name"].get<std::string>(), mine), 200);
}

// The node forgets loaded wallets when it restarts; a call it refused as "not loaded" ran nothing,
// so the proxy loads the wallet and sends the call once more.
TEST_F(Registering, AWalletTheNodeDroppedIsLoadedAgainAndTheCallSentOnceMore) {
    const json pair = registerDevice();
    ASSERT_EQ(statusOf("/wallet/" + pair["wallet_name"].get<std::string>(), pair), 200);
    // Every getwalletinfo now fails with the not-loaded error, including the retry. Clearing
    // afterwards makes the counts cover only the next call, and the final 500 is the node's reply
    // passed through.
    node.answer("getwalletinfo",
                {500, R"({"result":null,"error":{"code":-18,"message":)"
                      R"("Requested wallet does not exist or is not loaded"},"id":1})"});
    node.clear();
    EXPECT_EQ(statusOf("/wallet/" + pair["wallet_name"].get<std::string>(), pair), 500);
    EXPECT_EQ(nodeCalls("loadwallet").size(), 1u);
    // One loadwallet and two getwalletinfo calls mean one retry, not a loop.
    EXPECT_EQ(nodeCalls("getwalletinfo").size(), 2u) << "once more, not again and again";
}

TEST_F(Registering, BadRequestsGetA400AndTooManyA429) {
    // A body missing fields and a non-object both get 400 with a string error.
    for (const std::string& body : {std::string(R"({"device_id":"x"})"), std::string("[]")}) {
        const auto res = proxy.client()->Post("/api/register", body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_TRUE(json::parse(res->body)["error"].is_string()) << res->body;
    }
    // The two malformed requests and these two registrations use up the limit of 4, so the next
    // request gets 429.
    std::string otherApp = kDevice;
    otherApp.replace(otherApp.find("aaaa"), 4, "bbbb");
    registerDevice();
    registerDevice(otherApp);
    const auto res = proxy.client()->Post("/api/register", kDevice, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
    EXPECT_TRUE(json::parse(res->body)["error"].is_string());
}

TEST_F(Registering, ANodeFailureStoresNothing) {
    // A node error on createwallet turns into 502 whose body leaves out the node's message.
    node.answer("createwallet",
                {500, R"({"result":null,"error":{"code":-4,"message":"disk full"},"id":1})"});
    const auto res = proxy.client()->Post("/api/register", kDevice, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 502);
    EXPECT_TRUE(json::parse(res->body)["error"].is_string());
    EXPECT_EQ(res->body.find("disk full"), std::string::npos) << "node details stay in the log";

    // The same device then registers without a pair and succeeds, which it could not do if the
    // failed attempt had been stored.
    node.answer("createwallet", {200, R"({"result":{"name":"x"},"error":null,"id":1})"});
    const json pair = registerDevice();
    EXPECT_EQ(statusOf("/wallet/" + pair["wallet_name"].get<std::string>(), pair), 200);
}

TEST_F(Registering, ARestartedProxyLoadsAWalletWhenFirstUsedAndKeepsNoPlainPassword) {
    const json pair = registerDevice();
    const std::string wallet = pair["wallet_name"];
    proxy.stop();

    std::stringstream bytes;
    // Reads the database file and its "-wal" companion together, so text held only in the
    // companion is searched too.
    for (const std::string suffix : {"", "-wal"})
        bytes << std::ifstream(proxy.config.devicesDb + suffix, std::ios::binary).rdbuf();
    // Finding the wallet name shows the right files were read before the absence of the password
    // is trusted.
    EXPECT_NE(bytes.str().find(wallet), std::string::npos) << "looked in the wrong place";
    EXPECT_EQ(bytes.str().find(pair["rpc_password"].get<std::string>()), std::string::npos);

    node.clear(); // the node, restarted, lists only the built-in wallet
    // A second harness with a no-op adjust on the same node; devicesDb is pointed at the first
    // one's file before start().
    ProxyHarness again{node.port(), [](ProxyConfig&) {}};
    again.config.devicesDb = proxy.config.devicesDb;
    again.start();
    EXPECT_TRUE(nodeCalls("loadwallet").empty()) << "device wallets load when first used";
    const auto res = again.post("/wallet/" + wallet + "/", kInfo,
                                ProxyHarness::basic(pair["rpc_user"], pair["rpc_password"]));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const auto loads = nodeCalls("loadwallet");
    ASSERT_EQ(loads.size(), 1u);
    // The load sends the wallet name and false as positional parameters.
    EXPECT_EQ(json::parse(loads[0].body)["params"], json::array({wallet, false}));
}

// Registrations take turns on the node; devices beyond one running and one waiting are told to
// come back (503, Retry-After) rather than holding threads every other call needs, and keep
// their address's quota for then.
TEST_F(Registering, ABurstBeyondTwoAtOnceIsToldToComeBack) {
    // createwallet answers after 2 seconds so the four concurrent registrations overlap.
    const std::string created = R"({"result":{"name":"x"},"error":null,"id":1})";
    node.answer("createwallet", {200, created, std::chrono::seconds(2)});
    constexpr int kBurst = 4; // the address's whole quota
    auto device = [](int i) {
        return json{{"device_id", "burst-" + std::to_string(i)}, {"app_hash", std::string(64, 'b')}}
            .dump();
    };
    std::vector<int> statuses(kBurst, -1);
    std::vector<std::string> retryAfter(kBurst);
    std::vector<std::thread> burst;
    for (int i = 0; i < kBurst; ++i)
        burst.emplace_back([&, i] {
            const auto res = proxy.client()->Post("/api/register", device(i), "application/json");
            if (!res)
                return;
            statuses[static_cast<size_t>(i)] = res->status;
            retryAfter[static_cast<size_t>(i)] = res->get_header_value("Retry-After");
        });
    for (auto& t : burst)
        t.join();
    // One registration running and one waiting succeed; the other two are turned away.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 2);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 503), 2);
    // Immediate answers for the retries that follow.
    node.answer("createwallet", {200, created});
    for (int i = 0; i < kBurst; ++i) {
        if (statuses[static_cast<size_t>(i)] != 503)
            continue;
        EXPECT_EQ(retryAfter[static_cast<size_t>(i)], "5");
        const auto res = proxy.client()->Post("/api/register", device(i), "application/json");
        ASSERT_TRUE(res);
        // Four requests are already spent, yet the retries succeed, so the 503 replies did not
        // count against the address.
        EXPECT_EQ(res->status, 200) << "the quota was kept: " << res->body;
    }
    // Two wallets came from the burst and two from the retries; the 503 replies created none.
    EXPECT_EQ(nodeCalls("createwallet").size(), static_cast<size_t>(kBurst));
}

} // namespace
} // namespace plr::proxy::testing
