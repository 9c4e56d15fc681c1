#include "proxy_server.h"

#include "buffered_tls_server.h"
#include "request_handler.h"
#include "request_log.h"
#include "tls_identity.h"

#include <httplib.h>
#include <openssl/ssl.h>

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

} // namespace

struct ProxyServer::Impl {
    Impl(const ProxyConfig& config, Log log, Log warn)
        : config(config), log(std::move(log)), warn(std::move(warn)), handler(config, this->warn),
          server([this](SSL_CTX& ctx) { return setupTls(ctx); }) {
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

        const auto serve = [this](const httplib::Request& req, httplib::Response& res) {
            HttpResponse out =
                handler.handle({req.method, req.path, req.get_header_value("Authorization"),
                                req.body, req.remote_addr});
            currentRequest.rpcMethod = std::move(out.rpcMethod);
            res.status = out.status;
            std::string contentType;
            for (auto& [name, value] : out.headers) {
                if (name == "Content-Type")
                    contentType = std::move(value);
                else
                    res.set_header(name, value);
            }
            if (!contentType.empty())
                res.set_content(std::move(out.body), contentType);
        };
        server.Get("/gbp.json", serve);
        // One pattern for every POST: the library tries each pattern as a regular expression.
        server.Post(".*", serve);
    }

    const ProxyConfig config;
    Log log;
    Log warn;
    RequestHandler handler;
    BufferedTlsServer server;
    int boundPort = 0;
};

ProxyServer::ProxyServer(const ProxyConfig& config, Log log, Log warn)
    : impl_(std::make_unique<Impl>(config, std::move(log), std::move(warn))) {}

ProxyServer::~ProxyServer() = default;

void ProxyServer::connectNode() {
    impl_->handler.connectNode();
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
