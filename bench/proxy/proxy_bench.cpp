// Median latency of the app's two heaviest polls through the proxy and straight to the node, each
// over one reused connection, and calls per second with 50 concurrent clients, against a devnode
// this program starts and stops. The paths alternate call by call (round by round for the
// concurrent clients), so that load from elsewhere on the machine falls on all alike.
#include "https_clients.h"
#include "node_connection.h"
#include "platform/digest.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace plr::proxy;
using plr::base64Encode;

// Reads a whole file into a string. A missing file gives an empty string, which json::parse then
// rejects by throwing.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Wraps text in single quotes for the shell, turning each embedded quote into '\'' so that it
// closes, escapes and reopens. For example, it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the devnode script with args and the fixed directory, appending stdout and stderr to a log
// beside that directory. args are passed unquoted, so callers quote their own values. It returns
// system()'s raw status, where 0 means success.
int devnode(const std::string& args) {
    const std::string dir = PLR_BENCH_DEVNODE_DIR;
    const std::string command = shellQuote(PLR_DEVNODE_SCRIPT) + " " + args + " --dir " +
                                shellQuote(dir) + " >>" + shellQuote(dir + ".log") + " 2>&1";
    return std::system(command.c_str());
}

// Everything the benchmarks reach through the global setup pointer: two clients to the node, two
// to the proxy, and the paths, ports and Authorization values each side needs.
struct Setup {
    std::unique_ptr<NodeConnection> node; // the proxy's own node client: no delayed-ACK stall
    std::unique_ptr<httplib::Client> genericNode;
    std::unique_ptr<bench::LeanTlsClient> proxy;
    std::unique_ptr<bench::CurlClient> proxyCurl;
    std::string nodeAuthorization;
    std::string proxyPath; // as the app sends it, with the trailing slash
    std::string nodePath;
    int proxyPort = 0;
    int nodePort = 0;
    std::string appAuthorization;
};
// Points at main's local Setup only while the benchmarks run, and is null otherwise.
Setup* setup = nullptr;

// Reads the app's and the proxy's configs from the devnode directory and takes the node's port
// from the text after the last colon of node_url. It then opens every client up front. The TLS
// clients connect in their constructors, so an unreachable proxy throws here.
Setup connect() {
    const std::string dir = PLR_BENCH_DEVNODE_DIR;
    const json app = json::parse(readFile(dir + "/wallet-config.json"));
    const json proxyConfig = json::parse(readFile(dir + "/proxy/proxy.json"));
    const std::string nodeUrl = proxyConfig["node_url"];
    const int nodePort = std::stoi(nodeUrl.substr(nodeUrl.rfind(':') + 1));
    const std::string cookie = readFile(proxyConfig["node_cookie_file"]);
    const std::string wallet = app["wallet_name"];
    const std::string appAuthorization =
        "Basic " + base64Encode(app["rpc_user"].get<std::string>() + ":" +
                                app["rpc_password"].get<std::string>());
    const int proxyPort = app["proxy_port"];

    Setup s;
    s.node = std::make_unique<NodeConnection>("127.0.0.1", nodePort);
    s.genericNode = std::make_unique<httplib::Client>("127.0.0.1", nodePort);
    s.genericNode->set_keep_alive(true);
    s.genericNode->set_tcp_nodelay(true);
    s.proxy = std::make_unique<bench::LeanTlsClient>(proxyPort, appAuthorization);
    s.proxyCurl = std::make_unique<bench::CurlClient>(proxyPort, appAuthorization);
    // Only the cookie file's first line is encoded, so its trailing newline stays out of the
    // credentials.
    s.nodeAuthorization = "Basic " + base64Encode(cookie.substr(0, cookie.find('\n')));
    s.proxyPath = "/wallet/" + wallet + "/";
    s.nodePath = "/wallet/" + wallet;
    s.proxyPort = proxyPort;
    s.nodePort = nodePort;
    s.appAuthorization = appAuthorization;
    return s;
}

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Takes the upper middle element for even sizes; for example, 1,2,3,9 gives 3. An empty set gives
// 0, and v is a copy, so the caller's order is kept.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One direct call on the proxy's own node client, passing 5 seconds and a deadline 30 seconds from
// now. It counts as success only with no exchange error and status 200.
bool callNode(const std::string& body, HttpReply& reply) {
    return setup->node->post(setup->nodePath, setup->nodeAuthorization, body,
                             std::chrono::seconds(5), Clock::now() + std::chrono::seconds(30),
                             reply) == ExchangeError::None &&
           reply.status == 200;
}

struct Medians {
    double direct = 0;
    double proxy = 0;
    double proxyCurl = 0;
};
// Medians per benchmark name, kept so main can print a summary after all runs, sorted by name.
std::map<std::string, Medians> results;

// Times the same body three ways in each iteration: direct, through the proxy with the lean
// client, and through the proxy with libcurl. It records each path's median; entries of 0 turns
// off the size check.
void throughProxyAndDirect(benchmark::State& state, const std::string& name,
                           const std::string& body, size_t entries) {
    HttpReply reply;
    // Connections up, and the answers what this claims to measure.
    for (int i = 0; i < 20; ++i) {
        if (setup->proxy->post(setup->proxyPath, body) != 200 || !callNode(body, reply))
            return state.SkipWithError("a call failed");
        // Both bodies are parsed as JSON. A body that isn't JSON makes parse throw, which ends the
        // run through main's catch.
        const json result = json::parse(setup->proxy->body())["result"];
        if (result != json::parse(reply.body)["result"])
            return state.SkipWithError("the proxy and the node answered differently");
        // Zero entries skips this check, as for getwalletinfo.
        if (entries && result.size() != entries)
            return state.SkipWithError("listtransactions did not answer 100 entries");
    }
    std::vector<double> direct, proxied, proxiedCurl;
    for (auto _ : state) {
        // Four stamps bracket the three calls, so each call's time is the gap between neighbouring
        // stamps. A failure on any path ends the run with that iteration's samples unkept.
        const auto t0 = Clock::now();
        const bool nodeOk = callNode(body, reply);
        const auto t1 = Clock::now();
        const long status = setup->proxy->post(setup->proxyPath, body);
        const auto t2 = Clock::now();
        const long curlStatus = setup->proxyCurl->post(setup->proxyPath, body);
        const auto t3 = Clock::now();
        if (!nodeOk || status != 200 || curlStatus != 200)
            return state.SkipWithError("a call failed");
        direct.push_back(microseconds(t1 - t0));
        proxied.push_back(microseconds(t2 - t1));
        proxiedCurl.push_back(microseconds(t3 - t2));
    }
    const Medians m{median(direct), median(proxied), median(proxiedCurl)};
    // Stored under name for main's summary; a later run with the same name overwrites it.
    results[name] = m;
    state.counters["direct_median_us"] = m.direct;
    state.counters["proxy_median_us"] = m.proxy;
    state.counters["proxy_curl_median_us"] = m.proxyCurl;
    // Overhead relative to the direct median. For example, 100 us direct and 115 us through the
    // proxy give 15.
    state.counters["overhead_pct"] = 100.0 * (m.proxy - m.direct) / m.direct;
}

const std::string kGetWalletInfo =
    R"({"jsonrpc":"1.0","id":1,"method":"getwalletinfo","params":[]})";
// Asks for 100 entries from offset 0 across all labels with watch-only included; the 100-entry
// check above relies on this.
const std::string kListTransactions =
    R"({"jsonrpc":"1.0","id":1,"method":"listtransactions","params":["*",100,0,true]})";

void BM_GetWalletInfo(benchmark::State& state) {
    throughProxyAndDirect(state, "getwalletinfo", kGetWalletInfo, 0);
}
void BM_ListTransactions100(benchmark::State& state) {
    throughProxyAndDirect(state, "listtransactions(100)", kListTransactions, 100);
}
// What a client that leaves ACKs delayed gets from the node itself: the stall the proxy avoids.
void BM_ListTransactions100GenericClient(benchmark::State& state) {
    // The headers are built once, and each sample is kept before its reply is checked.
    const httplib::Headers auth = {{"Authorization", setup->nodeAuthorization}};
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto res =
            setup->genericNode->Post(setup->nodePath, auth, kListTransactions, "application/json");
        samples.push_back(microseconds(Clock::now() - t0));
        if (!res || res->status != 200)
            return state.SkipWithError("node call failed");
    }
    state.counters["direct_median_us"] = median(samples);
}
// A client that writes the head and the body apart with Nagle on, beside one that writes them
// together: the body waits for the proxy to acknowledge the head, which must not take the
// delayed-ACK time.
void BM_GetWalletInfoHeadAndBodyApart(benchmark::State& state) {
    // A second, split-write connection made before the loop, while the shared lean client keeps
    // writing head and body together.
    bench::LeanTlsClient apart(setup->proxyPort, setup->appAuthorization, true);
    std::vector<double> together, split;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const long status = setup->proxy->post(setup->proxyPath, kGetWalletInfo);
        const auto t1 = Clock::now();
        const long apartStatus = apart.post(setup->proxyPath, kGetWalletInfo);
        const auto t2 = Clock::now();
        if (status != 200 || apartStatus != 200)
            return state.SkipWithError("a call failed");
        together.push_back(microseconds(t1 - t0));
        split.push_back(microseconds(t2 - t1));
    }
    state.counters["together_median_us"] = median(together);
    state.counters["apart_median_us"] = median(split);
    // The ratio is split over together, so x2.00 means writing apart took twice as long.
    std::printf("getwalletinfo, head and body apart: %8.1f us, together %8.1f us (x%.2f)\n",
                median(split), median(together), median(split) / median(together));
}

// Calls answered per second when `clients` keep-alive clients call "getwalletinfo" at once, each
// on its own connection, made before the clock starts. Failed calls are counted, not timed out.
struct Rate {
    double perSecond = 0;
    int failed = 0;
};
// Opens every connection first, then starts one thread per client that spins until go is set, so
// connection and thread creation fall before the clock. The rate counts only calls answered with
// 200, over the wall time until the last thread joins.
Rate concurrentRate(bool viaProxy, int clients, int callsEach) {
    std::vector<std::unique_ptr<bench::LeanTlsClient>> proxies;
    std::vector<std::unique_ptr<NodeConnection>> nodes;
    for (int i = 0; i < clients; ++i) {
        if (viaProxy)
            proxies.push_back(
                std::make_unique<bench::LeanTlsClient>(setup->proxyPort, setup->appAuthorization));
        else
            nodes.push_back(std::make_unique<NodeConnection>("127.0.0.1", setup->nodePort));
    }
    std::atomic<bool> go{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            for (int n = 0; n < callsEach; ++n) {
                bool ok;
                if (viaProxy) {
                    ok = proxies[i]->post(setup->proxyPath, kGetWalletInfo) == 200;
                } else {
                    HttpReply reply;
                    ok = nodes[i]->post(setup->nodePath, setup->nodeAuthorization, kGetWalletInfo,
                                        std::chrono::seconds(5),
                                        Clock::now() + std::chrono::seconds(30),
                                        reply) == ExchangeError::None &&
                         reply.status == 200;
                }
                // failed is atomic because every thread adds to it.
                failed += !ok;
            }
        });
    const auto start = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // For example, 50 clients of 40 calls with 10 failed over 0.5 s gives 3980 calls per second.
    return {(clients * callsEach - failed) / seconds, failed};
}

void BM_Concurrent50KeepAliveClients(benchmark::State& state) {
    constexpr int kClients = 50;
    constexpr int kCallsEach = 40;
    std::vector<double> direct, proxied;
    int directFailed = 0, proxyFailed = 0;
    for (auto _ : state) {
        // Alternating rounds, so that load from elsewhere falls on both alike.
        const Rate d = concurrentRate(false, kClients, kCallsEach);
        const Rate p = concurrentRate(true, kClients, kCallsEach);
        direct.push_back(d.perSecond);
        proxied.push_back(p.perSecond);
        directFailed += d.failed;
        proxyFailed += p.failed;
    }
    state.counters["direct_calls_per_s"] = median(direct);
    state.counters["proxy_calls_per_s"] = median(proxied);
    // A ratio of the two medians, not a median of per-round ratios.
    state.counters["proxy_vs_direct"] = median(proxied) / median(direct);
    state.counters["direct_failed"] = directFailed;
    state.counters["proxy_failed"] = proxyFailed;
    std::printf("50 keep-alive clients:  direct median %8.0f calls/s (%d failed), through the "
                "proxy %8.0f calls/s (%d failed), proxy/direct %.2f\n",
                median(direct), directFailed, median(proxied), proxyFailed,
                median(proxied) / median(direct));
}

BENCHMARK(BM_GetWalletInfo)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListTransactions100)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListTransactions100GenericClient)->Iterations(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetWalletInfoHeadAndBodyApart)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Concurrent50KeepAliveClients)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

// Stops any devnode left running, then starts a fresh one with the chosen proxy program. It runs
// the benchmarks with setup pointing at a local Setup and prints the per-name summary. Once start
// has succeeded, it stops the devnode on the way out, error or not.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    devnode("stop");
    // PLR_PROXY_UNDER_TEST=PROGRAM measures another build of the proxy, such as an older one.
    const char* other = std::getenv("PLR_PROXY_UNDER_TEST");
    // An empty PLR_PROXY_UNDER_TEST counts as unset and falls back to the built-in program.
    const std::string program = other && *other ? other : PELORIN_PROXY_BIN;
    if (devnode("start --proxy-bin " + shellQuote(program)) != 0) {
        std::cerr << "bench_proxy: the devnode did not start; see " << PLR_BENCH_DEVNODE_DIR
                  << ".log\n";
        return 1;
    }
    int status = 0;
    try {
        Setup s = connect();
        // setup points at s for the whole run and is cleared before s goes out of scope.
        setup = &s;
        benchmark::RunSpecifiedBenchmarks();
        setup = nullptr;
        for (const auto& [name, m] : results)
            std::printf("%-22s direct median %8.1f us, through the proxy %8.1f us (%+.1f%%; goal "
                        "at most +20%%), with libcurl %8.1f us\n",
                        name.c_str(), m.direct, m.proxy, 100.0 * (m.proxy - m.direct) / m.direct,
                        m.proxyCurl);
    } catch (const std::exception& e) {
        std::cerr << "bench_proxy: " << e.what() << "\n";
        status = 1;
    }
    benchmark::Shutdown();
    devnode("stop");
    return status;
}
