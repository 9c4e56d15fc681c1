#pragma once

#include "platform/digest.h"
#include "proxy_server.h"
#include "tls_identity.h"

#include "support/temp_profile.h"

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plr::proxy::testing {

// The real proxy server in-process on a free port, with its own certificate, price file and
// devices database in a temporary directory.
class ProxyHarness {
public:
    static constexpr const char* kSeedPeer = "127.0.0.1:18444";

    // adjust is a plain function pointer, so only captureless lambdas convert to it. It runs after
    // the defaults and before the certificate is made, so a changed serverName or certificate path
    // is used for it.
    explicit ProxyHarness(int nodePort, void (*adjust)(ProxyConfig&) = nullptr) {
        config.listenAddress = "127.0.0.1";
        // Port 0 lets the system choose; client() asks server->port() for the one actually bound.
        config.port = 0;
        config.serverName = "127.0.0.1";
        config.tlsCert = dir.path() + "/cert.pem";
        config.tlsKey = dir.path() + "/key.pem";
        config.node.host = "127.0.0.1";
        config.node.port = nodePort;
        config.node.user = "nodeuser";
        config.node.password = "nodepass";
        config.builtinUser = "rpcnodes";
        config.builtinPassword = "rpcnodes3047";
        config.builtinWallet = "plr_builtin";
        // A development node's shared wallet: turned on with every method, as the devnode does.
        config.builtinMethods = {"getwalletinfo",  "listtransactions", "getnewaddress",
                                 "sendtoaddress",  "importprivkey",    "getblockchaininfo",
                                 "getnetworkinfo", "addnode"};
        config.seedPeers = {kSeedPeer};
        config.priceFile = dir.path() + "/gbp.json";
        config.devicesDb = dir.path() + "/devices.db";
        config.workerThreads = 8;
        if (adjust)
            adjust(config);
        ensureCertificate(config.tlsCert, config.tlsKey, config.serverName);
    }
    ~ProxyHarness() { stop(); }

    // Connects to the node as the program does at start, then serves.
    void start() {
        // Built from config at start, so callers that change config after construction, such as
        // devicesDb, must do so before calling this.
        server = std::make_unique<ProxyServer>(
            config, [this](const std::string& line) { record(logLines, line); },
            [this](const std::string& line) { record(warnings, line); });
        // The node connection is set up before binding; a failed bind throws so the test stops
        // instead of talking to nothing.
        server->connectNode();
        if (!server->bind())
            throw std::runtime_error("cannot bind");
        thread = std::thread([this] { server->run(); });
    }
    void stop() {
        // The thread is joinable only after start(), so stopping a harness that never started, or
        // stopping twice, does nothing.
        if (thread.joinable()) {
            server->stop();
            thread.join();
        }
    }

    // Each call makes a new client, so keep-alive applies only within that client. Certificate
    // checks are off because the certificate is made by ensureCertificate for this harness.
    std::unique_ptr<httplib::SSLClient> client() const {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server->port());
        c->enable_server_certificate_verification(false);
        c->set_keep_alive(true);
        c->set_read_timeout(std::chrono::seconds(10));
        return c;
    }
    // Basic credentials as base64 of "user:password"; an empty password still gives "user:".
    static httplib::Headers basic(const std::string& user, const std::string& password) {
        return {{"Authorization", "Basic " + base64Encode(user + ":" + password)}};
    }
    httplib::Result post(const std::string& path, const std::string& body,
                         const httplib::Headers& headers = basic("rpcnodes", "rpcnodes3047")) {
        return client()->Post(path, headers, body, "application/json");
    }
    // Returns a copy taken under the lock, since the server thread may still be appending.
    std::vector<std::string> logged() {
        std::lock_guard lock(mutex);
        return logLines;
    }

    plr::testing::TempDir dir;
    ProxyConfig config;
    std::unique_ptr<ProxyServer> server;

private:
    // Shared by both server callbacks; the mutex guards logLines and warnings alike.
    void record(std::vector<std::string>& to, const std::string& line) {
        std::lock_guard lock(mutex);
        to.push_back(line);
    }
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> logLines;
    std::vector<std::string> warnings;
};

} // namespace plr::proxy::testing
