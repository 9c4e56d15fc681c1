/*
 * Gives the proxy integration tests two ways into a running devnode. Devnode loads, once, the app
 * config and the proxy's JSON config from the directory named by PLR_DEVNODE_DIR. It offers raw
 * calls straight to the node and an HTTPS client to the proxy that skips certificate checks.
 * AppClient builds the app's own stack of temporary profile, key pins, HTTP session and
 * PLRRPCClient on the same config, and StoredCredentials supplies whatever credentials a test
 * sets.
 */
#pragma once

#include "net/http_session.h"
#include "net/rpc_client.h"
#include "net/server_key_pins.h"
#include "net/wallet_credentials.h"
#include "platform/config.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

namespace plr::proxy::testing {

// If the file cannot be opened, nothing is copied and the result is an empty string.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The devnode the ctest fixture started: its directory, the app config it wrote, and a direct
// line to the node behind the proxy for comparison.
struct Devnode {
    std::string dir;
    Config config; // as the app loads DIR/wallet-config.json
    nlohmann::json proxyConfig;

    static const Devnode& get() {
        // A function-local static is built on first use and shared by every test. If the variable
        // is missing, that first call throws, and because initialization never finished a later
        // call tries again.
        static const Devnode devnode = [] {
            const char* dir = std::getenv("PLR_DEVNODE_DIR");
            if (!dir)
                throw std::runtime_error("PLR_DEVNODE_DIR is not set (run through ctest)");
            Devnode d;
            d.dir = dir;
            d.config = builtInConfig();
            // Values in the file override the built-in defaults.
            applyConfigFile(d.config, d.dir + "/wallet-config.json");
            d.proxyConfig = nlohmann::json::parse(readFile(d.dir + "/proxy/proxy.json"));
            return d;
        }();
        return devnode;
    }

    // Straight to the node's RPC, with the node's own cookie.
    httplib::Result nodePost(const std::string& path, const std::string& body) const {
        const std::string url = proxyConfig["node_url"];
        // The port is whatever follows the last colon of node_url, so a URL ending in :18443 gives
        // 18443. The host is always loopback.
        const int port = std::stoi(url.substr(url.rfind(':') + 1));
        std::string cookie = readFile(proxyConfig["node_cookie_file"]);
        httplib::Client node("127.0.0.1", port);
        // The cookie is split at its first colon into user and password, so a colon inside the
        // password survives.
        node.set_basic_auth(cookie.substr(0, cookie.find(':')),
                            cookie.substr(cookie.find(':') + 1));
        return node.Post(path, body, "application/json");
    }
    nlohmann::json nodeResult(const std::string& path, const std::string& method,
                              const nlohmann::json& params = nlohmann::json::array()) const {
        const auto res = nodePost(
            path, nlohmann::json{{"id", 1}, {"method", method}, {"params", params}}.dump());
        if (!res)
            throw std::runtime_error("node unreachable");
        // Only the result member is returned. A reply without one yields null, because operator[]
        // on the parsed object adds the missing key.
        return nlohmann::json::parse(res->body)["result"];
    }

    // Straight to the proxy over HTTPS, for what the app's client does not show (statuses).
    std::unique_ptr<httplib::SSLClient> proxyClient() const {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", config.proxyPort);
        // With certificate verification off, this client does not depend on the proxy's
        // certificate. With decompression off, bodies arrive exactly as the proxy sent them.
        c->enable_server_certificate_verification(false);
        c->set_decompress(false);
        return c;
    }
};

// Each stored value is whatever the test assigns, and an empty optional means nothing is stored.
struct StoredCredentials : WalletCredentials {
    std::optional<std::string> walletName, rpcUser, rpcPassword;
    std::optional<std::string> storedWalletName() const override { return walletName; }
    std::optional<std::string> storedRpcUser() const override { return rpcUser; }
    std::optional<std::string> storedRpcPassword() const override { return rpcPassword; }
};

// The app's own client stack pointed at the devnode: profile, pinned session, RPC client.
class AppClient {
public:
    // Members are initialized in declaration order, profile, pins, session, client, which lets
    // pins use profile's keychain and lets client take the session.
    explicit AppClient(const WalletCredentials& credentials)
        : pins(profile.keychain(), Devnode::get().config.serverPin),
          client(Devnode::get().config, session, credentials) {}

    template <class T>
    Result<T> call(const std::string& method, nlohmann::json params, bool useWallet) {
        // The callback fills a promise so the asynchronous call can be waited on here. If the call
        // has not completed after 30 seconds, a transport error is returned instead.
        std::promise<Result<T>> done;
        auto answer = done.get_future();
        client.call<T>(method, std::move(params), useWallet,
                       [&done](Result<T> result) { done.set_value(std::move(result)); });
        if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return PLRError::transport("no completion within 30 s");
        return answer.get();
    }

    plr::testing::TempProfile profile;
    ServerKeyPins pins;
    HttpSession session{pins};
    PLRRPCClient client;
};

} // namespace plr::proxy::testing
