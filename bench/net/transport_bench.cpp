/*
 * Measures JSON-RPC calls through the client against an in-process HTTPS server that answers fixed
 * bodies. It times a call on a kept connection, a call that builds its own session each time, and
 * a 100-entry wallet listing. Every benchmark shares one lazily built server and profile, and each
 * reports how many connections its session opened.
 */
#include "net/rpc_client.h"
#include "node_answers.h"
#include "support/capture.h"
#include "support/temp_profile.h"
#include "support/test_https_server.h"

#include <benchmark/benchmark.h>

namespace plr::bench {
namespace {

using testing::Capture;

// Names the wallet "w", matching the server's "/wallet/w/" path, and reports no stored user or
// password.
struct NoStoredCredentials : WalletCredentials {
    std::optional<std::string> storedWalletName() const override { return "w"; }
    std::optional<std::string> storedRpcUser() const override { return std::nullopt; }
    std::optional<std::string> storedRpcPassword() const override { return std::nullopt; }
};

// One in-process TLS proxy stand-in and a profile whose key pin is already stored, as on every
// start after the first.
struct Node {
    testing::TestHttpsServer server;
    testing::TempProfile profile;
    ServerKeyPins pins{profile.keychain(), ""};
    NoStoredCredentials credentials;
    Config config;

    Node() {
        server.respond("/", 200,
                       R"({"result":{"version":210201,"subversion":"/LitecoinCore:0.21.2.1/",)"
                       R"("protocolversion":70015,"connections":8},"error":null,"id":1})");
        server.respond("/wallet/w/", 200, listTransactionsAnswer(100));
        config = builtInConfig();
        config.proxyHost = "127.0.0.1";
        config.proxyPort = server.port();
        // Records the test server's pin as already seen for this host and port, so no session
        // meets an unknown pin.
        pins.recordFirstSeen("127.0.0.1", server.port(), server.pin());
    }
};

// A function-local static builds the server and profile on first use and keeps them for every
// benchmark in the run.
Node& node() {
    static Node shared;
    return shared;
}

// Sends one call with empty params and blocks until the callback fires. It is true only if the
// capture completed and the result is ok.
template <class T> bool callOnce(PLRRPCClient& client, const char* method, bool wallet) {
    Capture<Result<T>> done;
    client.call<T>(method, nlohmann::json::array(), wallet, done.callback());
    return done.wait() && done.value().ok();
}

void BM_CallReusedConnection(benchmark::State& state) {
    Node& n = node();
    HttpSession session(n.pins);
    PLRRPCClient client(n.config, session, n.credentials);
    // A warm-up call outside the timed loop opens the connection, so the loop runs on one that is
    // already open.
    callOnce<NetworkInfo>(client, "getnetworkinfo", false);
    for (auto _ : state)
        if (!callOnce<NetworkInfo>(client, "getnetworkinfo", false))
            state.SkipWithError("call failed");
    state.counters["new_connections"] = static_cast<double>(session.stats().newConnections);
}
BENCHMARK(BM_CallReusedConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CallFreshConnection(benchmark::State& state) {
    Node& n = node();
    uint64_t connections = 0;
    for (auto _ : state) {
        HttpSession session(n.pins);
        PLRRPCClient client(n.config, session, n.credentials);
        if (!callOnce<NetworkInfo>(client, "getnetworkinfo", false))
            state.SkipWithError("call failed");
        connections += session.stats().newConnections;
    }
    // Divides the summed new connections by the iteration count. For example, 500 connections over
    // 500 iterations gives 1.
    state.counters["new_connections_per_call"] =
        static_cast<double>(connections) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CallFreshConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ListTransactions100ReusedConnection(benchmark::State& state) {
    Node& n = node();
    HttpSession session(n.pins);
    PLRRPCClient client(n.config, session, n.credentials);
    callOnce<std::vector<Transaction>>(client, "listtransactions", true);
    for (auto _ : state)
        if (!callOnce<std::vector<Transaction>>(client, "listtransactions", true))
            state.SkipWithError("call failed");
    state.counters["new_connections"] = static_cast<double>(session.stats().newConnections);
}
BENCHMARK(BM_ListTransactions100ReusedConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace plr::bench
