// The proxy's request handling behind the transport: route, credentials, JSON depth, the
// envelope's method and params, the allow-lists and the addnode rule. A stand-in node answers
// from memory, so no socket is opened. Whatever the request, nothing the rules forbid reaches
// the node, and the handler never fails with an unexpected exception.
//
// Input: one byte of choices (credentials, HTTP method, how the node behaves), the path up to
// the first newline, then the body.
#include "device_store.h"
#include "request_handler.h"
#include "rpc_route.h"
#include "secrets.h"

#include "platform/digest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::json;
using namespace plr::proxy;

constexpr const char* kSharedWallet = "shared_wallet";
constexpr const char* kDeviceWallet = "device_wallet";
constexpr const char* kOtherWallet = "other_wallet";
const std::vector<std::string> kSeeds = {"node.pelorin.me:70015", "203.0.113.17"};

struct Pair {
    std::string authorization;
    std::string wallet; // empty: no wallet may be reached
    bool shared = false;
};

std::string basic(const std::string& user, const std::string& password) {
    return "Basic " + plr::base64Encode(user + ":" + password);
}

// Every refusal of an unknown user pays the full password hash; the pairs below keep each run
// cheap by refusing only known users, whose verifiers take one round.
const std::array<Pair, 8> kPairs = {{
    {basic("shared_user", "shared-password"), kSharedWallet, true},
    {basic("device_user", "device-password"), kDeviceWallet},
    {basic("device_user", "not-the-password"), ""},
    {"", ""},
    {"Basic !!!not base64", ""},
    {"Bearer device-password", ""},
    {basic("other_user", "other-password"), kOtherWallet},
    {"basic " + plr::base64Encode("device_user:device-password"), kDeviceWallet},
}};

// How the node behaves for one request.
enum class NodeMode { normal, walletDropped, refusesProxy, unreachable, timeout, html };

struct NodeCall {
    std::string path;
    std::string body;
};

struct StandInNode {
    std::mutex mutex; // the residency's sweeper may call in from its own thread
    NodeMode mode = NodeMode::normal;
    bool droppedOnce = false;
    std::vector<NodeCall> calls;

    static json resultFor(const std::string& method, const json& params) {
        if (method == "getblockchaininfo")
            return {{"chain", "regtest"},
                    {"blocks", 106},
                    {"headers", 106},
                    {"initialblockdownload", false},
                    {"verificationprogress", 1}};
        if (method == "getnetworkinfo")
            return {{"version", 210201},
                    {"subversion", "/LitecoinCore:0.21.2.1/"},
                    {"connections", 0},
                    {"networkactive", true}};
        if (method == "getwalletinfo")
            return {{"walletname", "w"},
                    {"balance", 299.9999577},
                    {"txcount", 109},
                    {"unconfirmed_balance", 0},
                    {"immature_balance", 5000.0000282}};
        if (method == "listtransactions")
            return json::array({{{"address", "rltc1q6qqdrh9rwm369r4en7hp9nw39kgvqstngp83qu"},
                                 {"category", "send"},
                                 {"amount", -0.25},
                                 {"confirmations", 1},
                                 {"txid", std::string(64, 'a')},
                                 {"time", 1797145186}}});
        if (method == "getnewaddress")
            return "rltc1qclpz9xcr2d39p6en3jg72w0klmrmfn6604enft";
        if (method == "sendtoaddress")
            return std::string(64, 'f');
        if (method == "listwallets")
            return json::array({kSharedWallet});
        if (method == "loadwallet" || method == "createwallet")
            return {{"name", params.is_array() && !params.empty() ? params[0] : json()},
                    {"warning", ""}};
        return nullptr;
    }

    NodeReply answer(const std::string& path, const std::string& body) {
        std::lock_guard lock(mutex);
        calls.push_back({path, body});
        NodeReply reply;
        switch (mode) {
        case NodeMode::unreachable:
            reply.failure = NodeReply::Failure::Unreachable;
            reply.error = "connection refused or timed out";
            return reply;
        case NodeMode::timeout:
            reply.failure = NodeReply::Failure::Timeout;
            reply.error = "no answer in time";
            return reply;
        case NodeMode::refusesProxy:
            reply.status = 401;
            return reply;
        case NodeMode::html:
            reply.status = 502;
            reply.contentType = "text/html";
            reply.body = "<html><body><h1>502 Bad Gateway</h1></body></html>";
            return reply;
        case NodeMode::walletDropped:
            if (path != "/" && !droppedOnce) {
                droppedOnce = true;
                reply.status = 500;
                reply.contentType = "application/json";
                reply.body = R"({"result":null,"error":{"code":-18,"message":"Requested wallet)"
                             R"( does not exist or is not loaded"},"id":1})";
                return reply;
            }
            break;
        case NodeMode::normal:
            break;
        }
        const auto request = json::parse(body, nullptr, false);
        const std::string method = request.value("method", std::string());
        reply.status = 200;
        reply.contentType = "application/json";
        reply.body = json{{"result", resultFor(method, request.value("params", json()))},
                          {"error", nullptr},
                          {"id", request.value("id", json())}}
                         .dump();
        return reply;
    }
};

struct Rig {
    std::filesystem::path dir;
    StandInNode node;
    std::unique_ptr<RequestHandler> handler;
    std::vector<std::string> failures;

    Rig() {
        char pattern[] = "/tmp/plr-envelope-fuzz-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        dir = pattern;
        ProxyConfig config;
        config.devicesDb = (dir / "devices.db").string();
        config.priceFile = (dir / "gbp.json").string();
        config.builtinUser = "shared_user";
        config.builtinPassword = "shared-password";
        config.builtinWallet = kSharedWallet;
        config.seedPeers = kSeeds;
        // No wallet goes idle within a run: the sweeper would only add calls from its thread.
        config.walletIdleSeconds = 86400;
        std::ofstream(config.priceFile) << R"({"gbp":0.0123,"usd":1,"eur":0.92})";
        {
            SqliteDeviceStore store(config.devicesDb);
            store.insert({std::string(64, '1'), "device_user", kDeviceWallet,
                          makePasswordVerifier("device-password", 1)});
            store.insert({std::string(64, '2'), "other_user", kOtherWallet,
                          makePasswordVerifier("other-password", 1)});
        }
        handler = std::make_unique<RequestHandler>(
            config,
            [this](const std::string& message) {
                if (message.rfind("request failed:", 0) == 0)
                    failures.push_back(message);
            },
            [this](const std::string& path, const std::string& body) {
                return node.answer(path, body);
            });
        handler->connectNode();
    }

    ~Rig() {
        handler.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Rig& rig() {
    // Built once: opening the store and the policy's start-up hash would dominate every run.
    static Rig instance;
    return instance;
}

bool isProxyOwnCall(const std::string& method) {
    return method == "listwallets" || method == "loadwallet" || method == "unloadwallet" ||
           method == "createwallet";
}

// What the node may see from one request, whatever the proxy's code says.
void checkReachedNode(const NodeCall& call, const Pair& pair, const std::string& requestPath) {
    const auto body = json::parse(call.body, nullptr, false);
    if (!body.is_object() || !body.contains("method") || !body["method"].is_string())
        std::abort();
    for (const auto& [key, value] : body.items())
        if (key != "jsonrpc" && key != "id" && key != "method" && key != "params")
            std::abort();
    const std::string method = body["method"];
    if (isProxyOwnCall(method)) {
        // The proxy manages wallets on the node only at the path of the node itself, and only
        // for wallets it knows or, while registering, one it makes.
        if (call.path != "/" || body.value("id", json()) != "pelorin-proxy")
            std::abort();
        const auto params = body.value("params", json());
        if (!params.is_array() || params.empty() || !params[0].is_string())
            std::abort();
        const std::string wallet = params[0];
        if (requestPath != "/api/register" && wallet != kSharedWallet && wallet != kDeviceWallet &&
            wallet != kOtherWallet)
            std::abort();
        return;
    }
    if (requestPath == "/api/register")
        return; // the registrar's own calls, not the caller's
    if (pair.wallet.empty())
        std::abort(); // refused credentials reached the node
    if (call.path == "/") {
        if (method != "getblockchaininfo" && method != "getnetworkinfo" && method != "addnode")
            std::abort();
        if (method == "addnode") {
            const auto params = body.value("params", json());
            if (!params.is_array() || params.size() != 2 || params[1] != "onetry" ||
                !params[0].is_string() ||
                std::find(kSeeds.begin(), kSeeds.end(), params[0].get<std::string>()) ==
                    kSeeds.end())
                std::abort();
        }
    } else {
        if (call.path != "/wallet/" + pair.wallet)
            std::abort(); // another pair's wallet
        if (method != "getwalletinfo" && method != "listtransactions" &&
            method != "getnewaddress" && method != "sendtoaddress" && method != "importprivkey")
            std::abort();
    }
    if (pair.shared && method != "getwalletinfo" && method != "listtransactions" &&
        method != "getblockchaininfo" && method != "getnetworkinfo")
        std::abort(); // the shared pair is read-only
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    Rig& r = rig();
    const uint8_t choice = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t newline = rest.find('\n');
    if (newline == std::string_view::npos)
        return 0;

    const Pair& pair = kPairs[choice & 7];
    HttpRequest request;
    request.method = (choice >> 3 & 3) == 3 ? "GET" : "POST";
    request.path = std::string(rest.substr(0, newline));
    request.authorization = pair.authorization;
    request.body = std::string(rest.substr(newline + 1));
    request.remoteAddress = "127.0.0.1";
    static constexpr std::array<NodeMode, 8> modes = {
        NodeMode::normal,       NodeMode::normal,      NodeMode::normal,  NodeMode::walletDropped,
        NodeMode::refusesProxy, NodeMode::unreachable, NodeMode::timeout, NodeMode::html};
    r.node.mode = modes[choice >> 5];
    r.node.droppedOnce = false;
    r.node.calls.clear();

    const HttpResponse response = r.handler->handle(request);

    if (!r.failures.empty())
        std::abort(); // an exception escaped the rules
    if (response.status < 100 || response.status > 599)
        std::abort();
    size_t forwarded = 0;
    for (const auto& call : r.node.calls) {
        checkReachedNode(call, pair, request.path);
        forwarded += !isProxyOwnCall(json::parse(call.body)["method"].get<std::string>());
    }
    // Sent again only after the node said it had dropped the wallet.
    if (request.path != "/api/register" && forwarded > (r.node.droppedOnce ? 2u : 1u))
        std::abort();
    // What the proxy writes itself is JSON; the node's own answers pass as they came.
    if (forwarded == 0 && !response.body.empty() && request.path != "/gbp.json" &&
        json::parse(response.body, nullptr, false).is_discarded())
        std::abort();
    return 0;
}
