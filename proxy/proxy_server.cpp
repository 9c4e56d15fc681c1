#include "proxy_server.h"

#include "access_policy.h"
#include "basic_auth.h"
#include "buffered_tls_server.h"
#include "device_store.h"
#include "node_client.h"
#include "price_file.h"
#include "rate_limiter.h"
#include "registrar.h"
#include "request_log.h"
#include "rpc_envelope.h"
#include "rpc_route.h"
#include "tls_identity.h"
#include "wallet_residency.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace plr::proxy {
namespace {

using Clock = std::chrono::steady_clock;

// What the request logger needs from a handler; the logger runs right after the handler on
// the same worker thread.
struct RequestContext {
    std::optional<Clock::time_point> start;
    std::string rpcMethod;
};
thread_local RequestContext currentRequest;
// Written once the response has left, so that the log costs the client no time.
thread_local std::string pendingLogLine;

void jsonError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
}

} // namespace

struct ProxyServer::Impl {
    Impl(const ProxyConfig& config, Log log, Log warn)
        : config(config), log(std::move(log)), warn(std::move(warn)),
          node(config.node, std::chrono::seconds(config.nodeConnectTimeoutSeconds),
               std::chrono::seconds(config.nodeTimeoutSeconds),
               static_cast<size_t>(config.workerThreads)),
          store(config.devicesDb), policy(config.builtinUser, config.builtinPassword,
                                          config.builtinWallet, config.builtinMethods),
          walletLoader(node), residency(walletLoader, static_cast<size_t>(config.walletsLoadedMax),
                                        std::chrono::seconds(config.walletIdleSeconds), this->warn),
          registrar(node, store, policy, residency),
          registerLimiter(static_cast<size_t>(config.registerLimit),
                          std::chrono::seconds(config.registerWindowSeconds)),
          prices(config.priceFile), server([this](SSL_CTX& ctx) { return setupTls(ctx); }) {
        if (!server.is_valid())
            throw TlsIdentityError("cannot use " + config.tlsCert + " with " + config.tlsKey +
                                   " (is the key the certificate's?)");
        configure();
    }

    bool setupTls(SSL_CTX& ctx) {
        return SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) == 1 &&
               SSL_CTX_use_certificate_chain_file(&ctx, config.tlsCert.c_str()) == 1 &&
               SSL_CTX_use_PrivateKey_file(&ctx, config.tlsKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
               SSL_CTX_check_private_key(&ctx) == 1;
    }

    void configure() {
        const int threads = config.workerThreads;
        server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        // The library's default adds SO_REUSEPORT, which lets a second proxy bind the same port
        // and silently take half the connections; a taken port must fail the start instead.
        server.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(static_cast<size_t>(config.keepAliveMaxRequests));
        server.set_keep_alive_timeout(config.keepAliveTimeoutSeconds);
        server.set_read_timeout(30);
        server.set_write_timeout(30);
        server.set_payload_max_length(config.maxBodyBytes);

        server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            currentRequest = RequestContext{Clock::now(), {}};
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            double ms = 0;
            if (currentRequest.start)
                ms = std::chrono::duration<double, std::milli>(Clock::now() - *currentRequest.start)
                         .count();
            pendingLogLine =
                formatRequestLog({req.method, req.path, currentRequest.rpcMethod, res.status, ms});
            currentRequest = {};
        });
        server.afterResponse = [this] {
            if (!pendingLogLine.empty())
                log(std::exchange(pendingLogLine, {}));
        };
        server.set_exception_handler(
            [this](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    warn(std::string("request failed: ") + e.what());
                } catch (...) {
                    warn("request failed");
                }
                jsonError(res, 500, "internal error");
            });

        server.Get("/gbp.json", [this](const httplib::Request&, httplib::Response& res) {
            const auto content = prices.content();
            if (!content)
                return jsonError(res, 503, "no price file has been published");
            res.set_header("Cache-Control", "no-cache");
            res.set_content(*content, "application/json");
        });
        // One pattern for every POST: the library tries each pattern as a regular expression.
        server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/api/register")
                handleRegister(req, res);
            else
                handleRpc(req, res);
        });
    }

    void handleRpc(const httplib::Request& req, httplib::Response& res) {
        const auto route = parseRpcRoute(req.path);
        if (!route) {
            res.status = 404;
            return;
        }
        const auto credentials = parseBasicAuth(req.get_header_value("Authorization"));
        const auto wallet = credentials ? policy.walletFor(*credentials) : std::nullopt;
        if (!wallet || (route->wallet && *wallet != route->walletName)) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"jsonrpc\"");
            return;
        }

        auto parsed = parseRpcCall(req.body);
        if (const auto* reject = std::get_if<RpcReject>(&parsed)) {
            res.status = reject->httpStatus;
            res.set_content(rpcErrorBody(reject->code, reject->message, reject->id),
                            "application/json");
            return;
        }
        const auto& call = std::get<RpcCall>(parsed);
        currentRequest.rpcMethod = call.method;
        const bool served = route->wallet ? isWalletMethod(call.method) : isNodeMethod(call.method);
        if (!served) {
            res.status = 404;
            res.set_content(rpcErrorBody(kMethodNotFound, "Method not found", call.id),
                            "application/json");
            return;
        }

        NodeReply reply = node.post(route->nodePath(), call.forwardBody,
                                    changesWallet(call.method) ? NodeClient::Delivery::atMostOnce
                                                               : NodeClient::Delivery::mayRepeat);
        if (reply.failure != NodeReply::Failure::None || reply.status == 401) {
            const bool timeout = reply.failure == NodeReply::Failure::Timeout;
            const std::string problem = reply.status == 401 ? "the node refused the proxy"
                                        : timeout           ? "the node did not answer in time"
                                                            : "the node is unreachable";
            warn(call.method + ": " + problem +
                 (reply.error.empty() ? "" : " (" + reply.error + ")"));
            res.status = timeout ? 504 : 502;
            res.set_content(rpcErrorBody(kInternalError, problem, call.id), "application/json");
            return;
        }
        res.status = reply.status;
        res.set_content(std::move(reply.body),
                        reply.contentType.empty() ? "application/json" : reply.contentType);
    }

    void handleRegister(const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        if (!registerLimiter.allow(req.remote_addr))
            return jsonError(res, 429, "too many registrations from this address; try later");
        auto parsed = parseRegistration(req.body);
        if (const auto* message = std::get_if<std::string>(&parsed))
            return jsonError(res, 400, *message);
        try {
            const Registration done =
                registrar.registerDevice(std::get<RegistrationRequest>(parsed));
            res.set_content(nlohmann::json{{"rpc_user", done.rpcUser},
                                           {"rpc_password", done.rpcPassword},
                                           {"wallet_name", done.walletName}}
                                .dump(),
                            "application/json");
        } catch (const NodeError& e) {
            warn(std::string("registration: ") + e.what());
            jsonError(res, 502, "the node could not set up a wallet; try again later");
        } catch (const DeviceStoreError& e) {
            warn(std::string("registration: ") + e.what());
            jsonError(res, 500, "the device could not be stored; try again later");
        }
    }

    const ProxyConfig config;
    Log log;
    Log warn;
    NodeClient node;
    SqliteDeviceStore store;
    AccessPolicy policy;
    NodeWalletLoader walletLoader;
    WalletResidency residency;
    Registrar registrar;
    RateLimiter registerLimiter;
    PriceFile prices;
    BufferedTlsServer server;
    int boundPort = 0;
};

ProxyServer::ProxyServer(const ProxyConfig& config, Log log, Log warn)
    : impl_(std::make_unique<Impl>(config, std::move(log), std::move(warn))) {}

ProxyServer::~ProxyServer() = default;

void ProxyServer::connectNode() {
    impl_->node.call("/", "getblockchaininfo");
    const auto& config = impl_->config;
    const bool builtinOn = !config.builtinUser.empty() && !config.builtinPassword.empty() &&
                           !config.builtinWallet.empty();
    impl_->registrar.restore(builtinOn ? config.builtinWallet : std::string(), impl_->warn);
    // Often enough that a wallet is unloaded within a tenth of the idle time after it.
    impl_->residency.startSweeper(
        std::chrono::milliseconds(std::max(100, config.walletIdleSeconds * 100)));
}

bool ProxyServer::bind() {
    if (impl_->config.port == 0) {
        impl_->boundPort = impl_->server.bind_to_any_port(impl_->config.listenAddress);
        return impl_->boundPort > 0;
    }
    if (!impl_->server.bind_to_port(impl_->config.listenAddress, impl_->config.port))
        return false;
    impl_->boundPort = impl_->config.port;
    return true;
}

int ProxyServer::port() const {
    return impl_->boundPort;
}

bool ProxyServer::run() {
    return impl_->server.listen_after_bind();
}

void ProxyServer::stop() {
    impl_->server.stop();
}

} // namespace plr::proxy
