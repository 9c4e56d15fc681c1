/*
 * Exercises loadProxyConfig on JSON files written into a temporary directory. It covers defaults,
 * relative paths resolved against the file's own directory, and explicit values that override
 * defaults. It also checks that bad files are refused with a ProxyConfigError whose message names
 * the problem key, and that timeouts and connection caps are range-checked. Almost every file
 * carries kNode because a config without node_url or without a credential source is refused.
 */
#include "proxy_config.h"

#include "support/temp_profile.h"

#include <gtest/gtest.h>

namespace plr::proxy {
namespace {

// Minimal node section; the cookie path is relative, so the defaults test expects it under the
// temporary directory.
const std::string kNode =
    R"("node_url":"http://127.0.0.1:19443","node_cookie_file":"node/.cookie")";

TEST(ProxyConfig, DefaultsAndPathsTakenFromTheFilesDirectory) {
    plr::testing::TempDir dir;
    const auto config = loadProxyConfig(dir.writeFile("proxy.json", "{" + kNode + "}"));
    // Unspecified values give port 8444 and listening on all IPv4 addresses; TLS, price and device
    // files default to fixed names beside the config file.
    EXPECT_EQ(config.port, 8444);
    EXPECT_EQ(config.listenAddress, "0.0.0.0");
    EXPECT_EQ(config.node.host, "127.0.0.1");
    EXPECT_EQ(config.node.port, 19443);
    EXPECT_EQ(config.node.cookieFile, dir.path() + "/node/.cookie");
    EXPECT_EQ(config.tlsCert, dir.path() + "/cert.pem");
    EXPECT_EQ(config.tlsKey, dir.path() + "/key.pem");
    EXPECT_EQ(config.priceFile, dir.path() + "/gbp.json");
    EXPECT_EQ(config.devicesDb, dir.path() + "/devices.db");
    // No shared pair unless the operator names one, whatever the build's own defaults are.
    EXPECT_TRUE(config.builtinUser.empty());
    EXPECT_TRUE(config.builtinPassword.empty());
    EXPECT_TRUE(config.builtinWallet.empty());
    EXPECT_TRUE(config.builtinMethods.empty());
    EXPECT_TRUE(config.seedPeers.empty());
    // serverName gets a non-empty default even when listen_address is not given.
    EXPECT_FALSE(config.serverName.empty());
}

TEST(ProxyConfig, GivenValuesWin) {
    plr::testing::TempDir dir;
    const auto config = loadProxyConfig(dir.writeFile("proxy.json", R"({
        "listen_address":"127.0.0.1", "port":18444, "tls_cert":"/etc/p/c.pem",
        "node_url":"http://[::1]:9332/", "node_user":"u", "node_password":"p",
        "builtin_user":"", "builtin_password":"", "builtin_wallet":"",
        "max_body_bytes":2048, "register_limit":3, "register_window_seconds":60,
        "builtin_methods":["getwalletinfo","sendtoaddress"], "seed_peers":["10.0.0.1:9333"],
        "register_global_limit":20, "wallets_loaded_max":7, "wallet_idle_seconds":30})"));
    EXPECT_EQ(config.port, 18444);
    // No server_name is given, so serverName follows listen_address.
    EXPECT_EQ(config.serverName, "127.0.0.1");
    EXPECT_EQ(config.tlsCert, "/etc/p/c.pem");
    // Brackets around the IPv6 literal are stripped and a trailing slash on node_url is accepted.
    EXPECT_EQ(config.node.host, "::1");
    EXPECT_EQ(config.node.port, 9332);
    EXPECT_EQ(config.node.user, "u");
    // With node_user and node_password given, no default cookie path is filled in; the last bad
    // case shows that naming a cookie as well is refused.
    EXPECT_TRUE(config.node.cookieFile.empty());
    // Explicit empty strings for the builtin fields are accepted and keep the pair off.
    EXPECT_TRUE(config.builtinWallet.empty());
    EXPECT_EQ(config.maxBodyBytes, 2048u);
    EXPECT_EQ(config.registerLimit, 3);
    EXPECT_EQ(config.builtinMethods, (std::vector<std::string>{"getwalletinfo", "sendtoaddress"}));
    EXPECT_EQ(config.seedPeers, std::vector<std::string>{"10.0.0.1:9333"});
    EXPECT_EQ(config.registerGlobalLimit, 20);
    EXPECT_EQ(config.walletsLoadedMax, 7);
    EXPECT_EQ(config.walletIdleSeconds, 30);
}

TEST(ProxyConfig, BadFilesAreRefusedNamingTheProblem) {
    struct Case {
        std::string text;
        std::string mentions;
    };
    // Each case only requires the message to contain a substring, so wording may change as long as
    // the key is named. The cases cover non-objects, a misspelled key, a string port, port 70000,
    // a 10-byte body limit, a wallet name with a slash, an empty listen address, a refused method,
    // a non-list method field, an empty seed peer, zero wallets, and missing or malformed node
    // settings and credentials.
    const Case cases[] = {
        {"not json", "JSON object"},
        {"[]", "JSON object"},
        {"{" + kNode + R"(,"prot":8444})", "unknown key \"prot\""},
        {"{" + kNode + R"(,"port":"8444"})", "\"port\""},
        {"{" + kNode + R"(,"port":70000})", "\"port\""},
        {"{" + kNode + R"(,"max_body_bytes":10})", "\"max_body_bytes\""},
        {"{" + kNode + R"(,"builtin_wallet":"a/b"})", "\"builtin_wallet\""},
        {"{" + kNode + R"(,"listen_address":""})", "\"listen_address\""},
        {"{" + kNode + R"(,"builtin_methods":["dumpprivkey"]})", "\"builtin_methods\""},
        {"{" + kNode + R"(,"builtin_methods":"getwalletinfo"})", "\"builtin_methods\""},
        {"{" + kNode + R"(,"seed_peers":[""]})", "\"seed_peers\""},
        {"{" + kNode + R"(,"wallets_loaded_max":0})", "\"wallets_loaded_max\""},
        {R"({"node_cookie_file":"c"})", "\"node_url\""},
        {R"({"node_url":"https://127.0.0.1:9332","node_cookie_file":"c"})", "node_url"},
        {R"({"node_url":"http://127.0.0.1","node_cookie_file":"c"})", "node_url"},
        {R"({"node_url":"http://127.0.0.1:9332"})", "node_cookie_file"},
        {R"({"node_url":"http://127.0.0.1:9332","node_user":"u"})", "node_password"},
        {R"({"node_url":"http://127.0.0.1:9332","node_user":"u","node_password":"p",)"
         R"("node_cookie_file":"c"})",
         "node_cookie_file"},
    };
    plr::testing::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.writeFile("proxy.json", c.text);
        // ADD_FAILURE runs only when loading succeeds; any exception other than ProxyConfigError
        // escapes and fails the test.
        try {
            loadProxyConfig(path);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ProxyConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos)
                << c.text << " -> " << e.what();
        }
    }
    // A file that cannot be read is refused with the same error type.
    EXPECT_THROW(loadProxyConfig(dir.path() + "/missing.json"), ProxyConfigError);
}

// Reads the two deadlines and two caps, then rewrites zero.json once per key with that key set to
// 0. Each must be refused, so zero is not accepted for any of them.
TEST(ProxyConfig, DeadlinesAndConnectionCapsAreReadAndBounded) {
    plr::testing::TempDir dir;
    const auto config = loadProxyConfig(dir.writeFile(
        "proxy.json", "{" + kNode + R"(,"head_timeout_seconds":3,"body_timeout_seconds":4,)" +
                          R"("max_connections":100,"max_connections_per_address":5})"));
    EXPECT_EQ(config.headTimeoutSeconds, 3);
    EXPECT_EQ(config.bodyTimeoutSeconds, 4);
    EXPECT_EQ(config.maxConnections, 100);
    EXPECT_EQ(config.maxConnectionsPerAddress, 5);
    for (const char* key : {"head_timeout_seconds", "body_timeout_seconds", "max_connections",
                            "max_connections_per_address"})
        EXPECT_THROW(
            loadProxyConfig(dir.writeFile("zero.json", "{" + kNode + ",\"" + key + "\":0}")),
            ProxyConfigError)
            << key;
}

} // namespace
} // namespace plr::proxy
