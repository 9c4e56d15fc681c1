/*
 * Implements RequestHandler around an Impl that owns the node client, device store, access policy,
 * wallet residency, two rate limiters, registrar and price file, all built from one copied config.
 * handle() dispatches by method and path. handleQuickly() runs the same JSON-RPC path with `quick`
 * set and backs out, having changed nothing, before any step that could block, so the caller can
 * hand the request to handle(). Node latency per method is smoothed in `recentMs`, which decides
 * what counts as quick. connectNode() probes the node, restores stored devices and then starts the
 * wallet sweeper.
 */
#include "request_handler.h"

#include "access_policy.h"
#include "basic_auth.h"
#include "device_store.h"
#include "node_client.h"
#include "price_file.h"
#include "rate_limiter.h"
#include "registrar.h"
#include "rpc_envelope.h"
#include "rpc_route.h"
#include "wallet_residency.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace plr::proxy {
namespace {

// A plain `{"error": message}` object, used off the JSON-RPC path, where rpcErrorBody builds the
// errors instead.
void jsonError(HttpResponse& res, int status, const std::string& message) {
    res.status = status;
    res.setContent(nlohmann::json{{"error", message}}.dump(), "application/json");
}

} // namespace

void HttpResponse::setContent(std::string content, std::string contentType) {
    body = std::move(content);
    setHeader("Content-Type", std::move(contentType));
}

// The name comparison is exact and case-sensitive. Replacing the first match keeps a single
// Content-Type when setContent runs twice.
void HttpResponse::setHeader(std::string name, std::string value) {
    for (auto& [n, v] : headers)
        if (n == name) {
            v = std::move(value);
            return;
        }
    headers.emplace_back(std::move(name), std::move(value));
}

struct RequestHandler::Impl {
    // Members are built in declaration order, not the order written here. walletLoader, residency
    // and registrar take references to members declared above them, so reordering those
    // declarations would hand them unbuilt objects. `this->warn` is the member, because the
    // parameter of the same name has already been moved from.
    Impl(const ProxyConfig& config, Log warn, NodeTransport transport)
        : config(config), warn(std::move(warn)),
          node(config.node, std::chrono::seconds(config.nodeConnectTimeoutSeconds),
               std::chrono::seconds(config.nodeTimeoutSeconds),
               static_cast<size_t>(config.workerThreads), std::move(transport)),
          store(config.devicesDb), policy(config.builtinUser, config.builtinPassword,
                                          config.builtinWallet, config.builtinMethods),
          walletLoader(node), residency(walletLoader, static_cast<size_t>(config.walletsLoadedMax),
                                        std::chrono::seconds(config.walletIdleSeconds), this->warn),
          registerLimiter(static_cast<size_t>(config.registerLimit),
                          std::chrono::seconds(config.registerWindowSeconds)),
          newWalletLimiter(static_cast<size_t>(config.registerGlobalLimit),
                           std::chrono::seconds(config.registerGlobalWindowSeconds)),
          registrar(node, store, policy, residency, newWalletLimiter), prices(config.priceFile) {}

    // Only a reply that came back whole with status 500 counts, and only if its JSON body holds an
    // `error` object whose `code` equals -18. A body that fails to parse, or a non-numeric code,
    // gives false, and then the caller does not retry.
    static bool walletNotLoaded(const NodeReply& reply) {
        if (reply.failure != NodeReply::Failure::None || reply.status != 500)
            return false;
        const auto body = nlohmann::json::parse(reply.body, nullptr, false);
        if (!body.is_object())
            return false;
        const auto error = body.find("error");
        if (error == body.end() || !error->is_object())
            return false;
        const auto code = error->find("code");
        return code != error->end() && *code == -18;
    }

    // The status is HTTP 403, but the body carries the JSON-RPC method-not-found code.
    static void methodRefused(HttpResponse& res, const std::string& message,
                              const nlohmann::json& id) {
        res.status = 403;
        res.setContent(rpcErrorBody(kMethodNotFound, message, id), "application/json");
    }

    // An empty optional means nothing has been published yet. `no-cache` makes clients revalidate
    // rather than reuse an old price.
    void handlePrice(HttpResponse& res) {
        const auto content = prices.content();
        if (!content)
            return jsonError(res, 503, "no price file has been published");
        res.setHeader("Cache-Control", "no-cache");
        res.setContent(*content, "application/json");
    }

    // Whether the node has lately answered `method` fast enough to wait for it on a thread that
    // other connections share. A method not yet seen counts as slow.
    bool answersQuickly(const std::string& method) {
        std::lock_guard lock(latencyMutex);
        const auto it = recentMs.find(method);
        return it != recentMs.end() && it->second < kQuickCallMs;
    }
    void noteLatency(const std::string& method, double ms) {
        std::lock_guard lock(latencyMutex);
        // Only allowed methods get here, so the map stays as small as the allow-list.
        auto [it, added] = recentMs.try_emplace(method, ms);
        // This is a moving average with weight 1/4. From 40 ms, replies of 8 ms give 32, 26, 21.5
        // and then 18.1, so the method turns quick on the fourth.
        if (!added)
            it->second += (ms - it->second) / 4;
    }

    // `quick`: serve only what needs no password hash, no wallet load and no slow node call;
    // false means nothing was done and the request should come again without `quick`.
    bool handleRpc(const HttpRequest& req, HttpResponse& res, bool quick) {
        // An unknown path gets a bare 404 before any credential is looked at.
        const auto route = parseRpcRoute(req.path);
        if (!route) {
            res.status = 404;
            return true;
        }
        const auto credentials = parseBasicAuth(req.authorization);
        std::optional<Grant> grant;
        if (credentials) {
            // Only the cache is tried first, because a full authorize may hash the password, which
            // the quick path must not do.
            grant = policy.authorizeFromCache(*credentials);
            if (!grant && quick)
                return false;
            if (!grant)
                grant = policy.authorize(*credentials);
        }
        // A missing or unparsable header and a refused pair all end here. On a wallet route, the
        // grant's wallet must also equal the wallet named in the path.
        if (!grant || (route->wallet && grant->wallet != route->walletName)) {
            res.status = 401;
            res.setHeader("WWW-Authenticate", "Basic realm=\"jsonrpc\"");
            return true;
        }

        auto parsed = parseRpcCall(req.body);
        if (const auto* reject = std::get_if<RpcReject>(&parsed)) {
            res.status = reject->httpStatus;
            res.setContent(rpcErrorBody(reject->code, reject->message, reject->id),
                           "application/json");
            return true;
        }
        const auto& call = std::get<RpcCall>(parsed);
        // Set before the checks below, so even a refused method appears in the log line.
        res.rpcMethod = call.method;
        // A wallet route serves only wallet methods and "/" serves only node methods; the other
        // set gets a JSON-RPC 404.
        const bool served = route->wallet ? isWalletMethod(call.method) : isNodeMethod(call.method);
        if (!served) {
            res.status = 404;
            res.setContent(rpcErrorBody(kMethodNotFound, "Method not found", call.id),
                           "application/json");
            return true;
        }
        if (!policy.allows(*grant, call.method)) {
            methodRefused(res, "Method not allowed for the shared wallet's pair", call.id);
            return true;
        }
        // The params are read from the body that would be forwarded, missing params count as null,
        // and only the peers in `config.seedPeers` are accepted.
        if (call.method == "addnode" &&
            !addnodeAllowed(nlohmann::json::parse(call.forwardBody, nullptr, false)
                                .value("params", nlohmann::json()),
                            config.seedPeers)) {
            methodRefused(res, "Only \"addnode\" PEER \"onetry\" to a seed peer is served",
                          call.id);
            return true;
        }

        // A method whose smoothed latency is 20 ms or more, or has never been measured, goes to
        // handle().
        if (quick && !answersQuickly(call.method))
            return false;
        // Held until the node has answered, so the wallet is not unloaded under the call.
        WalletResidency::Lease lease;
        // On the quick path the lease is taken only if tryAcquire yields one. Otherwise nothing is
        // loaded here, and handle() calls acquire, which may load the wallet.
        if (route->wallet && quick) {
            auto held = residency.tryAcquire(route->walletName);
            if (!held)
                return false;
            lease = std::move(*held);
        } else if (route->wallet) {
            // A failed load is logged with the wallet name and answered as a 502 JSON-RPC internal
            // error.
            try {
                lease = residency.acquire(route->walletName);
            } catch (const NodeError& e) {
                warn("cannot load wallet " + route->walletName + ": " + e.what());
                res.status = 502;
                res.setContent(
                    rpcErrorBody(kInternalError, "the node could not load the wallet", call.id),
                    "application/json");
                return true;
            }
        }

        // Only calls that change no wallet are marked mayRepeat, so a node client may resend those
        // but not payments or similar changes.
        const auto delivery = changesWallet(call.method) ? NodeClient::Delivery::atMostOnce
                                                         : NodeClient::Delivery::mayRepeat;
        const auto sent = std::chrono::steady_clock::now();
        NodeReply reply = node.post(route->nodePath(), call.forwardBody, delivery);
        // Only the first attempt is timed, including failures and timeouts, so a method that times
        // out climbs out of the quick set. The retry below is not timed.
        noteLatency(call.method, std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - sent)
                                     .count());
        if (route->wallet && walletNotLoaded(reply)) {
            // The node dropped the wallet behind the proxy's back (a restart, an operator): it
            // ran nothing, so loading the wallet and sending once more is safe.
            try {
                // There is a single retry with the same delivery rule. If the reload fails, it is
                // logged and the first reply goes on to the checks below.
                residency.reload(route->walletName);
                reply = node.post(route->nodePath(), call.forwardBody, delivery);
            } catch (const NodeError& e) {
                warn("cannot load wallet " + route->walletName + ": " + e.what());
            }
        }
        // Transport failures and a 401 from the node become 502, or 504 on a timeout. Any other
        // status, JSON-RPC errors included, is passed through with the node's body.
        if (reply.failure != NodeReply::Failure::None || reply.status == 401) {
            const bool timeout = reply.failure == NodeReply::Failure::Timeout;
            const std::string problem = reply.status == 401 ? "the node refused the proxy"
                                        : timeout           ? "the node did not answer in time"
                                                            : "the node is unreachable";
            warn(call.method + ": " + problem +
                 (reply.error.empty() ? "" : " (" + reply.error + ")"));
            res.status = timeout ? 504 : 502;
            res.setContent(rpcErrorBody(kInternalError, problem, call.id), "application/json");
            return true;
        }
        res.status = reply.status;
        res.setContent(std::move(reply.body),
                       reply.contentType.empty() ? "application/json" : reply.contentType);
        return true;
    }

    // The success body carries a password, so nothing along the way may keep it.
    void handleRegister(const HttpRequest& req, HttpResponse& res) {
        res.setHeader("Cache-Control", "no-store");
        // Before the address's quota: a device told to come back has used none of it.
        if (registrations.fetch_add(1) >= kRegistrationsAtOnce) {
            --registrations;
            res.setHeader("Retry-After", "5");
            return jsonError(res, 503, "registrations are busy; try again shortly");
        }
        // The destructor gives the slot back on every return below and on any exception thrown
        // past this point.
        struct Leave {
            std::atomic<int>& count;
            ~Leave() { --count; }
        } leave{registrations};
        // The per-address quota is spent before the body is checked, so malformed bodies use it up
        // too.
        if (!registerLimiter.allow(req.remoteAddress))
            return jsonError(res, 429, "too many registrations from this address; try later");
        auto parsed = parseRegistration(req.body);
        if (const auto* message = std::get_if<std::string>(&parsed))
            return jsonError(res, 400, *message);
        auto& request = std::get<RegistrationRequest>(parsed);
        // A header that does not parse leaves `credentials` empty, the same as no header.
        if (!req.authorization.empty())
            request.credentials = parseBasicAuth(req.authorization);
        // Registrar stores nothing when it throws. Exceptions not caught here reach handle(),
        // which answers 500.
        try {
            const Registration done = registrar.registerDevice(request);
            res.setContent(nlohmann::json{{"rpc_user", done.rpcUser},
                                          {"rpc_password", done.rpcPassword},
                                          {"wallet_name", done.walletName}}
                               .dump(),
                           "application/json");
        } catch (const RegistrationThrottled& e) {
            jsonError(res, 429, e.what());
        } catch (const RegistrationRefused& e) {
            res.setHeader("WWW-Authenticate", "Basic realm=\"jsonrpc\"");
            jsonError(res, 401, e.what());
        } catch (const NodeError& e) {
            warn(std::string("registration: ") + e.what());
            jsonError(res, 502, "the node could not set up a wallet; try again later");
        } catch (const DeviceStoreError& e) {
            warn(std::string("registration: ") + e.what());
            jsonError(res, 500, "the device could not be stored; try again later");
        }
    }

    // A copy, so the caller's ProxyConfig need not outlive the handler.
    const ProxyConfig config;
    Log warn;
    NodeClient node;
    SqliteDeviceStore store;
    AccessPolicy policy;
    NodeWalletLoader walletLoader;
    WalletResidency residency;
    RateLimiter registerLimiter;
    RateLimiter newWalletLimiter;
    Registrar registrar;
    PriceFile prices;

    // Registrations take turns on the node (each may make a wallet), and one waiting for its
    // turn holds a worker every other call needs: beyond one running and one waiting, a device
    // is told to come back.
    static constexpr int kRegistrationsAtOnce = 2;
    // Counts the calls inside handleRegister, including one waiting on the registrar's mutex.
    std::atomic<int> registrations{0};

    // A call the node answers within this is waited for on the thread that read it.
    static constexpr double kQuickCallMs = 20.0;
    std::mutex latencyMutex;
    std::unordered_map<std::string, double> recentMs; // per method, smoothed
};

RequestHandler::RequestHandler(const ProxyConfig& config, Log warn, NodeTransport transport)
    : impl_(std::make_unique<Impl>(config, std::move(warn), std::move(transport))) {}

// Defined here, where Impl is complete, as the unique_ptr destructor requires.
RequestHandler::~RequestHandler() = default;

void RequestHandler::connectNode() {
    // Throws NodeError before anything is restored if the node does not answer.
    impl_->node.call("/", "getblockchaininfo");
    const auto& config = impl_->config;
    // The built-in wallet is kept only when the user, password and wallet are all set; otherwise
    // an empty name is passed.
    const bool builtinOn = !config.builtinUser.empty() && !config.builtinPassword.empty() &&
                           !config.builtinWallet.empty();
    impl_->registrar.restore(builtinOn ? config.builtinWallet : std::string(), impl_->warn);
    // Often enough that a wallet goes within a tenth of the idle time after it.
    impl_->residency.startSweeper(
        std::chrono::milliseconds(std::max(100, config.walletIdleSeconds * 100)));
}

std::optional<HttpResponse> RequestHandler::handleQuickly(const HttpRequest& request) {
    if (request.method == "POST" && request.path == "/api/register")
        return std::nullopt; // a password hash, the database and often a new wallet
    // A non-POST request needs no node, so it is served at once.
    if (request.method != "POST")
        return handle(request);
    HttpResponse res;
    try {
        if (!impl_->handleRpc(request, res, true))
            return std::nullopt;
    } catch (const std::exception& e) {
        impl_->warn(std::string("request failed: ") + e.what());
        res = {};
        jsonError(res, 500, "internal error");
    }
    return res;
}

HttpResponse RequestHandler::handle(const HttpRequest& request) {
    HttpResponse res;
    try {
        // Only registration bodies are depth-checked here; RPC bodies are checked inside
        // parseRpcCall.
        if (request.method == "GET" && request.path == "/gbp.json")
            impl_->handlePrice(res);
        else if (request.method == "POST" && request.path == "/api/register" &&
                 !jsonDepthWithin(request.body))
            jsonError(res, 400, "the body is nested too deeply");
        else if (request.method == "POST" && request.path == "/api/register")
            impl_->handleRegister(request, res);
        else if (request.method == "POST")
            impl_->handleRpc(request, res, false);
        else
            res.status = 404;
    } catch (const std::exception& e) {
        impl_->warn(std::string("request failed: ") + e.what());
        res = {};
        jsonError(res, 500, "internal error");
    }
    return res;
}

} // namespace plr::proxy
