#include "devnode_fixture.h"

#include "identity/device_token_manager.h"
#include "platform/digest.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>

namespace plr::proxy::testing {
namespace {

using json = nlohmann::json;

StoredCredentials builtIn() {
    const auto& c = Devnode::get().config;
    StoredCredentials s;
    s.walletName = c.walletName;
    s.rpcUser = c.rpcUser;
    s.rpcPassword = c.rpcPassword;
    return s;
}

// Registers like the app does, in a profile of its own; the manager then holds the new pair.
struct RegisteredDevice {
    plr::testing::TempProfile profile;
    ServerKeyPins pins{profile.keychain(), Devnode::get().config.serverPin};
    std::ostringstream log;
    std::shared_ptr<DeviceTokenManager> manager =
        std::make_shared<DeviceTokenManager>(profile.keychain(), Devnode::get().config, pins, log);

    bool registerNow() {
        std::promise<bool> done;
        auto ok = done.get_future();
        manager->registerDevice([&done](bool result) { done.set_value(result); });
        return ok.wait_for(std::chrono::seconds(30)) == std::future_status::ready && ok.get();
    }
};

TEST(Devnode, TheBuiltInWalletShowsTheNodesBalanceAndHistory) {
    const auto credentials = builtIn();
    AppClient app(credentials);
    const auto info = app.call<WalletInfo>("getwalletinfo", json::array(), true);
    ASSERT_TRUE(info.ok()) << info.error().errorDescription();
    const json direct =
        Devnode::get().nodeResult("/wallet/" + *credentials.walletName, "getwalletinfo");
    EXPECT_EQ(info.value().balance, direct["balance"].get<double>());
    EXPECT_GT(info.value().balance, 0);
    EXPECT_GT(info.value().unconfirmedBalance.value_or(0), 0)
        << "the devnode leaves a receive pending";

    std::promise<Result<std::vector<Transaction>>> done;
    app.client.listTransactions(100, [&](auto r) { done.set_value(std::move(r)); });
    const auto history = done.get_future().get();
    ASSERT_TRUE(history.ok()) << history.error().errorDescription();
    EXPECT_EQ(history.value().size(), 100u);
    std::set<std::string> categories;
    bool pending = false;
    for (const auto& t : history.value()) {
        categories.insert(t.category);
        pending = pending || t.confirmations == 0;
    }
    for (const char* category : {"receive", "send", "immature"})
        EXPECT_TRUE(categories.count(category)) << category;
    EXPECT_TRUE(pending);
}

TEST(Devnode, WalletPathsWorkWithAndWithoutTheTrailingSlash) {
    const auto& d = Devnode::get();
    const std::string body = R"({"jsonrpc":"1.0","id":1,"method":"getwalletinfo","params":[]})";
    httplib::Headers auth = {{"Authorization", "Basic cnBjbm9kZXM6cnBjbm9kZXMzMDQ3"}};
    ASSERT_EQ(d.config.rpcUser + ":" + d.config.rpcPassword, "rpcnodes:rpcnodes3047");
    for (const std::string& path :
         {"/wallet/" + d.config.walletName + "/", "/wallet/" + d.config.walletName}) {
        const auto res = d.proxyClient()->Post(path, auth, body, "application/json");
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(json::parse(res->body)["result"]["walletname"], d.config.walletName) << path;
    }
    // What the proxy mends: the node itself refuses the slash.
    const auto direct = d.nodePost("/wallet/" + d.config.walletName + "/", body);
    ASSERT_TRUE(direct);
    EXPECT_EQ(json::parse(direct->body)["error"]["code"], -18);
}

TEST(Devnode, ARegisteredDeviceUsesItsOwnNewWalletAndNotTheBuiltInOne) {
    RegisteredDevice device;
    ASSERT_TRUE(device.registerNow()) << device.log.str();
    const std::string wallet = device.manager->storedWalletName().value_or("");
    ASSERT_NE(wallet, Devnode::get().config.walletName);
    EXPECT_EQ(device.log.str().find(device.manager->storedRpcPassword().value_or("?")),
              std::string::npos)
        << "the app masks the password in its log";

    const json loaded = Devnode::get().nodeResult("/", "listwallets");
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), wallet), loaded.end()) << loaded.dump();

    AppClient app(*device.manager);
    const auto info = app.call<WalletInfo>("getwalletinfo", json::array(), true);
    ASSERT_TRUE(info.ok()) << info.error().errorDescription();
    EXPECT_EQ(info.value().balance, 0);
    EXPECT_EQ(info.value().txCount.value_or(-1), 0);
    const auto address = app.call<std::string>("getnewaddress", json::array(), true);
    ASSERT_TRUE(address.ok()) << address.error().errorDescription();
    const auto chain = app.call<BlockchainInfo>("getblockchaininfo", json::array(), false);
    EXPECT_TRUE(chain.ok()) << "the node path is open to a device's pair";

    // The same pair on the built-in wallet: 401 with an empty body.
    StoredCredentials trespass;
    trespass.walletName = Devnode::get().config.walletName;
    trespass.rpcUser = device.manager->storedRpcUser();
    trespass.rpcPassword = device.manager->storedRpcPassword();
    AppClient intruder(trespass);
    const auto refused = intruder.call<WalletInfo>("getwalletinfo", json::array(), true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), PLRError::Kind::unauthorized);
    const auto raw = Devnode::get().proxyClient()->Post(
        "/wallet/" + *trespass.walletName + "/",
        {{"Authorization",
          "Basic " + base64Encode(*trespass.rpcUser + ":" + *trespass.rpcPassword)}},
        R"({"id":1,"method":"getwalletinfo"})", "application/json");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->status, 401);
    EXPECT_EQ(raw->body, "");
}

TEST(Devnode, RegisteringAgainKeepsTheWalletAndRetiresTheOldPassword) {
    RegisteredDevice device;
    ASSERT_TRUE(device.registerNow());
    StoredCredentials before;
    before.walletName = device.manager->storedWalletName();
    before.rpcUser = device.manager->storedRpcUser();
    before.rpcPassword = device.manager->storedRpcPassword();
    ASSERT_TRUE(device.registerNow());
    EXPECT_EQ(device.manager->storedWalletName(), before.walletName);
    EXPECT_NE(device.manager->storedRpcPassword(), before.rpcPassword);

    AppClient stale(before);
    EXPECT_FALSE(stale.call<WalletInfo>("getwalletinfo", json::array(), true).ok());
    AppClient fresh(*device.manager);
    EXPECT_TRUE(fresh.call<WalletInfo>("getwalletinfo", json::array(), true).ok());
}

TEST(Devnode, MethodsOutsideTheAppsSetAreRefusedAndNotRun) {
    const auto credentials = builtIn();
    AppClient app(credentials);
    struct Case {
        std::string method;
        json params;
        bool wallet;
    };
    const Case cases[] = {
        {"dumpprivkey", {"mscb7xwY9Jj42RkY1m4RNEnda1zedyeXZz"}, true},
        {"dumpwallet", {"/tmp/plr-proxy-test-dump"}, true},
        {"stop", json::array(), false},
    };
    for (const auto& c : cases) {
        const auto result = app.call<std::string>(c.method, c.params, c.wallet);
        ASSERT_FALSE(result.ok()) << c.method;
        EXPECT_EQ(result.error().kind(), PLRError::Kind::rpc) << c.method;
        EXPECT_EQ(result.error().code(), -32601) << c.method;
        EXPECT_EQ(result.error().errorDescription(), "RPC Error: Method not found");
    }
    EXPECT_TRUE(app.call<BlockchainInfo>("getblockchaininfo", json::array(), false).ok())
        << "the node is still running";
}

TEST(Devnode, TheNodesErrorsComeBackAsTheNodeSentThem) {
    const auto& d = Devnode::get();
    const std::string path = "/wallet/" + d.config.walletName;
    const httplib::Headers auth = {{"Authorization", "Basic cnBjbm9kZXM6cnBjbm9kZXMzMDQ3"}};
    for (
        const std::string body :
        {R"({"jsonrpc":"1.0","id":"abc","method":"sendtoaddress","params":["nope",1]})",
         R"({"jsonrpc":"1.0","id":1,"method":"sendtoaddress","params":["mscb7xwY9Jj42RkY1m4RNEnda1zedyeXZz",0]})",
         R"({"jsonrpc":"1.0","id":1,"method":"sendtoaddress","params":["mscb7xwY9Jj42RkY1m4RNEnda1zedyeXZz",0.123456789]})",
         R"({"jsonrpc":"1.0","id":[2],"method":"importprivkey","params":["bad key"]})"}) {
        const auto viaProxy = d.proxyClient()->Post(path + "/", auth, body, "application/json");
        const auto direct = d.nodePost(path, body);
        ASSERT_TRUE(viaProxy && direct) << body;
        EXPECT_EQ(viaProxy->status, direct->status) << body;
        EXPECT_EQ(viaProxy->body, direct->body) << body;
        EXPECT_GE(direct->status, 400) << direct->body;
    }
}

TEST(Devnode, ThePriceFileIsServedAndFollowsItsChanges) {
    const auto& d = Devnode::get();
    const std::string path = d.dir + "/gbp.json";
    const std::string original = readFile(path);
    const auto served = d.proxyClient()->Get("/gbp.json");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, original);
    const json prices = json::parse(served->body);
    EXPECT_GT(prices["usdPrice"].get<double>(), 0);
    for (const char* code :
         {"gbp", "eur", "jpy", "mxn", "nok", "inr", "krw", "ils", "egp", "php", "aud"})
        EXPECT_TRUE(prices["usd_to_" + std::string(code)].is_number()) << code;

    std::ofstream(path + ".new") << R"({"usdPrice":0.5})";
    std::rename((path + ".new").c_str(), path.c_str());
    EXPECT_EQ(d.proxyClient()->Get("/gbp.json")->body, R"({"usdPrice":0.5})");
    std::ofstream(path + ".new") << original;
    std::rename((path + ".new").c_str(), path.c_str());
    EXPECT_EQ(d.proxyClient()->Get("/gbp.json")->body, original);
}

TEST(Devnode, OneConnectionCarriesOverAThousandCalls) {
    const auto credentials = builtIn();
    AppClient app(credentials);
    for (int i = 0; i < 1100; ++i)
        ASSERT_TRUE(app.call<BlockchainInfo>("getblockchaininfo", json::array(), false).ok()) << i;
    EXPECT_EQ(app.session.stats().newConnections, 1u);
}

TEST(Devnode, OnlyAOneTryToASeedPeerReachesTheNode) {
    const auto& d = Devnode::get();
    ASSERT_FALSE(d.config.seedPeers.empty());
    const std::string peer = d.config.seedPeers[0];
    const auto& c = d.config;
    auto proxy = d.proxyClient();
    const httplib::Headers auth = {
        {"Authorization", "Basic " + base64Encode(c.rpcUser + ":" + c.rpcPassword)}};
    auto addnode = [&](const json& params) {
        const auto res = proxy->Post(
            "/", auth, json{{"id", "addnode"}, {"method", "addnode"}, {"params", params}}.dump(),
            "application/json");
        return res ? res->status : -1;
    };
    EXPECT_EQ(addnode({peer, "onetry"}), 200);
    EXPECT_EQ(addnode({peer, "add"}), 403);
    EXPECT_EQ(addnode({"127.0.0.1:1", "onetry"}), 403);
    for (const auto& node : d.nodeResult("/", "getaddednodeinfo"))
        EXPECT_NE(node["addednode"], peer) << "nothing was added for good";
}

TEST(Devnode, AWalletTheNodeDroppedIsLoadedAgainOnItsNextCall) {
    RegisteredDevice device;
    ASSERT_TRUE(device.registerNow());
    const std::string wallet = *device.manager->storedWalletName();
    const auto& d = Devnode::get();
    AppClient app(*device.manager);
    ASSERT_TRUE(app.call<WalletInfo>("getwalletinfo", json::array(), true).ok());
    ASSERT_TRUE(d.nodeResult("/", "unloadwallet", {wallet}).is_object());

    const auto info = app.call<WalletInfo>("getwalletinfo", json::array(), true);
    EXPECT_TRUE(info.ok()) << info.error().errorDescription();
    const json loaded = d.nodeResult("/", "listwallets");
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), wallet), loaded.end()) << loaded.dump();
}

} // namespace
} // namespace plr::proxy::testing
