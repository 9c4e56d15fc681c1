#include "proxy_server.h"

#include "node_connection.h"
#include "request_handler.h"
#include "request_log.h"
#include "request_reading.h"
#include "rpc_envelope.h"
#include "tls_identity.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plr::proxy {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr auto kShutdownTimeout = std::chrono::seconds(2);
// How long a call waited for on the running io thread may hold the other connections up before
// another io thread is woken to serve them.
constexpr auto kInlineGrace = std::chrono::milliseconds(1);
// After a refusal, how long and how much of the rest of the request is read and dropped.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr size_t kLingerBytes = 4 * 1024 * 1024;
constexpr size_t kLingerPiece = 16 * 1024;

// TLS 1.2 with forward secrecy and an AEAD only; TLS 1.3 offers nothing else.
constexpr const char* kTls12Ciphers = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                      "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                      "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// Marks a session's handler as the next step of that connection's own chain. An operation that
// completes at once (a write the socket took whole) then runs it on this thread straight after
// the current handler, instead of queueing it for all and waking the other io thread for it.
template <class F> struct Next {
    F f;
    template <class... Args> void operator()(Args&&... args) { f(std::forward<Args>(args)...); }
    friend bool asio_handler_is_continuation(Next*) { return true; }
};
template <class F> Next(F) -> Next<F>;

} // namespace

struct ProxyServer::Impl {
    Impl(const ProxyConfig& config, Log log, Log warn)
        : config(config), log(std::move(log)), warn(std::move(warn)), handler(config, this->warn),
          tls(asio::ssl::context::tls_server),
          ioThreads(std::max(2u, std::thread::hardware_concurrency())),
          io(static_cast<int>(ioThreads)), acceptor(io),
          // Calls served on the reading thread count against the same limit.
          workers(static_cast<size_t>(
              std::max(1, config.workerThreads - static_cast<int>(ioThreads) + 1))) {
        if (!setupTls(tls.native_handle()))
            throw TlsIdentityError("cannot use " + config.tlsCert + " with " + config.tlsKey +
                                   " (is the key the certificate's?)");
    }

    ~Impl() {
        workers.stop();
        workers.join();
    }

    bool setupTls(SSL_CTX* ctx) {
        SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION |
                                     SSL_OP_CIPHER_SERVER_PREFERENCE);
        // Idle keep-alive connections give their read and write buffers back.
        SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
        return SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
               SSL_CTX_set_cipher_list(ctx, kTls12Ciphers) == 1 &&
               SSL_CTX_use_certificate_chain_file(ctx, config.tlsCert.c_str()) == 1 &&
               SSL_CTX_use_PrivateKey_file(ctx, config.tlsKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
               SSL_CTX_check_private_key(ctx) == 1;
    }

    // Counts a new connection from `address`; false when a cap is reached.
    bool admit(const std::string& address) {
        std::lock_guard lock(connectionsMutex);
        int& fromAddress = perAddress[address];
        if (totalConnections >= config.maxConnections ||
            fromAddress >= config.maxConnectionsPerAddress) {
            if (fromAddress == 0)
                perAddress.erase(address);
            return false;
        }
        ++fromAddress;
        ++totalConnections;
        return true;
    }
    void release(const std::string& address) {
        std::lock_guard lock(connectionsMutex);
        --totalConnections;
        if (const auto it = perAddress.find(address); it != perAddress.end() && --it->second <= 0)
            perAddress.erase(it);
    }

    void accept();
    void runIo();

    // One io thread runs the io_context; the others wait aside. With all of them running it,
    // each event woke a second thread to wait for the next one, a thread wake-up per request
    // that cost, on a loaded two-core machine, as much again as the proxy's own work. Another
    // thread is woken only when a call waited for on the running one outlasts kInlineGrace.
    void wakeSpareRunner() {
        {
            std::lock_guard lock(runMutex);
            ++runnersWanted;
        }
        runCv.notify_one();
    }
    static void wakeSpareRunner(void* self) { static_cast<Impl*>(self)->wakeSpareRunner(); }

    const ProxyConfig config;
    Log log;
    Log warn;
    RequestHandler handler;
    asio::ssl::context tls;

    std::mutex connectionsMutex;
    int totalConnections = 0;
    std::unordered_map<std::string, int> perAddress;
    std::atomic<bool> overloadReported{false};

    unsigned ioThreads;
    std::atomic<int> inlineCalls{0};
    std::atomic<int> queuedCalls{0}; // posted to the workers, not yet started
    std::atomic<int> nodeCalls{0};   // waiting for the node, on any thread
    std::mutex runMutex;
    std::condition_variable runCv;
    int runners = 0;       // threads in the io_context
    int runnersWanted = 0; // more asked for while a call holds one up
    bool ioStopped = false;
    LongWaitNotice inlineNotice{kInlineGrace, &Impl::wakeSpareRunner, this};
    asio::io_context io;
    tcp::acceptor acceptor;
    // Requests wait for the node here, never on the threads that move bytes.
    asio::thread_pool workers;
    int boundPort = 0;
};

namespace {

// One client connection: TLS handshake, then requests one after another (pipelined ones
// included) until the client closes, a deadline passes or a request is refused.
class Session : public std::enable_shared_from_this<Session> {
public:
    using Server = ProxyServer::Impl;

    Session(tcp::socket socket, Server& server, std::string address)
        : stream_(std::move(socket), server.tls), server_(server), address_(std::move(address)),
          buffer_(kReadBufferLimit), timer_(stream_.get_executor()),
          tick_(std::chrono::seconds(
              std::min({server.config.keepAliveTimeoutSeconds, server.config.headTimeoutSeconds,
                        server.config.bodyTimeoutSeconds}))) {}
    ~Session() { server_.release(address_); }

    void start() {
        // One deadline for the handshake and the first request head together.
        expiresAfter(std::chrono::seconds(server_.config.headTimeoutSeconds));
        stream_.async_handshake(asio::ssl::stream_base::server,
                                Next{[self = shared_from_this()](beast::error_code ec) {
                                    if (!ec)
                                        self->readHead();
                                }});
    }

private:
    tcp::socket& lowest() { return beast::get_lowest_layer(stream_); }

    // Deadlines. Setting one only stores it: a timer armed per read and write (as
    // beast::tcp_stream does) is cancelled after each, and every cancellation queues a handler
    // that wakes the other io thread. One timer per session checks instead, at least every
    // `tick_`, so that a later deadline set meanwhile needs no re-arming.
    void expiresAfter(Clock::duration timeout) {
        deadline_ = Clock::now() + timeout;
        if (!armed_ || deadline_ < armedAt_)
            arm(deadline_);
    }
    void expiresNever() { deadline_ = Clock::time_point::max(); }

    void arm(Clock::time_point at) {
        armed_ = true;
        armedAt_ = at;
        timer_.expires_at(at);
        // Weak: a session that nothing reads or writes for any more ends at once, as before.
        timer_.async_wait([weak = weak_from_this(), generation = ++generation_](beast::error_code) {
            const auto self = weak.lock();
            if (self && generation == self->generation_)
                self->onTimer();
        });
    }

    void onTimer() {
        armed_ = false;
        if (deadline_ == Clock::time_point::max())
            return;
        const auto now = Clock::now();
        if (now >= deadline_)
            return close();
        arm(std::min(deadline_, now + tick_));
    }

    void readHead() {
        resetRequestParser(parser_, server_.config.maxBodyBytes);
        http::async_read_header(
            stream_, buffer_, *parser_,
            Next{[self = shared_from_this()](beast::error_code ec, size_t) { self->onHead(ec); }});
    }

    // Ends the connection, with an answer when the outcome has one; false to go on.
    bool stopsHere(const ReadOutcome& outcome) {
        if (outcome.next == ReadOutcome::Next::close)
            close();
        else if (outcome.next == ReadOutcome::Next::refuse)
            refuse(outcome.status);
        return outcome.next != ReadOutcome::Next::proceed;
    }

    void onHead(beast::error_code ec) {
        if (stopsHere(judgeHead(ec, *parser_)))
            return;
        const auto& head = parser_->get();
        expiresAfter(std::chrono::seconds(server_.config.bodyTimeoutSeconds));
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            auto interim = std::make_shared<http::response<http::empty_body>>(
                http::status::continue_, head.version());
            http::async_write(
                stream_, *interim,
                Next{[self = shared_from_this(), interim](beast::error_code ec, size_t) {
                    if (ec)
                        return self->close();
                    self->readBody();
                }});
            return;
        }
        readBody();
    }

    void readBody() {
        // A body that came with the head is parsed here: http::async_read would find it whole
        // and hand its completion to the queue, waking the other io thread for it.
        if (!parser_->chunked()) {
            beast::error_code ec;
            while (!parser_->is_done() && buffer_.size() > 0 && !ec) {
                const size_t used = parser_->put(buffer_.data(), ec);
                buffer_.consume(used);
                if (used == 0)
                    break;
            }
            if (ec == http::error::need_more)
                ec = {};
            if (ec || parser_->is_done())
                return onBody(ec);
        }
        // A client that writes the head and the body apart, with Nagle on, holds the body back
        // until the head is acknowledged, and Linux delays that acknowledgement by 40 ms or more
        // while it has nothing to send. Acknowledging at once removes the stall.
        const auto length = parser_->content_length();
        if (!length || buffer_.size() < *length) {
            int one = 1;
            ::setsockopt(lowest().native_handle(), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        }
        http::async_read(
            stream_, buffer_, *parser_,
            Next{[self = shared_from_this()](beast::error_code ec, size_t) { self->onBody(ec); }});
    }

    void onBody(beast::error_code ec) {
        if (stopsHere(judgeBody(ec)))
            return;
        start_ = Clock::now();
        expiresNever(); // the node's own time-out bounds the wait
        HttpRequest request = takeRequest(*parser_, address_);
        keepAlive_ = parser_->get().keep_alive();
        // What the node has no part in is answered here at once, never queued behind calls
        // that wait for it (a wallet load can hold every worker for seconds).
        if (!RequestHandler::waitsForNode(request))
            return respond(server_.handler.handle(request));
        // A quick call is served on this thread while another one stays free for every other
        // connection: no hand-over to a worker and back, which costs two thread wake-ups. More
        // calls at once, and any that may wait long, wait for the node on the workers.
        if (server_.inlineCalls.fetch_add(1) < static_cast<int>(server_.ioThreads) - 1) {
            std::optional<HttpResponse> response;
            {
                // With other calls under way more are likely coming: no grace then.
                const bool busy = server_.nodeCalls.fetch_add(1) > 0;
                if (busy)
                    server_.wakeSpareRunner();
                LongWaitScope scope(busy ? nullptr : &server_.inlineNotice);
                response = server_.handler.handleQuickly(request);
                --server_.nodeCalls;
            }
            --server_.inlineCalls;
            if (response)
                return respond(std::move(*response));
        } else {
            --server_.inlineCalls;
        }
        if (server_.queuedCalls.fetch_add(1) >= server_.config.maxQueuedCalls) {
            --server_.queuedCalls;
            return respond(busy());
        }
        ++server_.nodeCalls;
        asio::post(server_.workers, [self = shared_from_this(), request = std::move(request)] {
            --self->server_.queuedCalls;
            HttpResponse response = self->server_.handler.handle(request);
            --self->server_.nodeCalls;
            asio::post(self->lowest().get_executor(),
                       [self, response = std::move(response)]() mutable {
                           self->respond(std::move(response));
                       });
        });
    }

    void respond(HttpResponse&& out) {
        ++served_;
        const bool again =
            keepAlive_ && served_ < static_cast<size_t>(server_.config.keepAliveMaxRequests);
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(parser_->get().version());
        res->result(static_cast<unsigned>(out.status));
        for (auto& [name, value] : out.headers)
            res->set(name, value);
        res->body() = std::move(out.body);
        res->keep_alive(again);
        res->prepare_payload();
        rpcMethod_ = std::move(out.rpcMethod);
        write(res, again);
    }

    // The node is the bottleneck: a client told at once can keep what it has and try later.
    static HttpResponse busy() {
        HttpResponse res;
        res.status = 503;
        res.setHeader("Retry-After", "5");
        res.setContent(
            rpcErrorBody(kInternalError, "the server is busy; try again shortly", nullptr),
            "application/json");
        return res;
    }

    // Answers a request that is not read further, and ends the connection.
    void refuse(int status) {
        start_ = Clock::now();
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(11);
        res->result(static_cast<unsigned>(status));
        res->keep_alive(false);
        res->prepare_payload();
        rpcMethod_.clear();
        write(res, false, true);
    }

    // `linger`: the client may still be sending what was refused.
    void write(const std::shared_ptr<http::response<http::string_body>>& res, bool again,
               bool linger = false) {
        expiresAfter(std::chrono::seconds(server_.config.bodyTimeoutSeconds));
        http::async_write(
            stream_, *res,
            Next{[self = shared_from_this(), res, again, linger](beast::error_code ec, size_t) {
                self->logRequest(res->result_int());
                if (ec)
                    return self->close();
                if (linger)
                    return self->lingerClose();
                if (!again)
                    return self->shutdown();
                self->expiresAfter(
                    std::chrono::seconds(self->server_.config.keepAliveTimeoutSeconds));
                self->readHead();
            }});
    }

    void logRequest(unsigned status) {
        const auto& head = parser_->get();
        const std::string_view target = head.target();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
        server_.log(formatRequestLog({head.method_string(), target.substr(0, target.find('?')),
                                      rpcMethod_, static_cast<int>(status), ms}));
    }

    // Closing a socket with unread input resets the connection, and a reset can destroy the
    // answer before the client has read it: a client still writing a refused body would see
    // only the reset. So the write side is closed first and the input is read and dropped,
    // within bounds, until the client is done.
    void lingerClose() {
        beast::error_code ignored;
        lowest().shutdown(tcp::socket::shutdown_send, ignored);
        expiresAfter(kLingerTime);
        buffer_.clear();
        drain();
    }
    void drain() {
        lowest().async_read_some(buffer_.prepare(kLingerPiece),
                                 Next{[self = shared_from_this()](beast::error_code ec, size_t n) {
                                     self->drained_ += n;
                                     if (ec || self->drained_ >= kLingerBytes)
                                         return self->close();
                                     self->drain();
                                 }});
    }

    void shutdown() {
        expiresAfter(kShutdownTimeout);
        stream_.async_shutdown(
            Next{[self = shared_from_this()](beast::error_code) { self->close(); }});
    }

    void close() {
        beast::error_code ignored;
        lowest().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close(ignored);
        expiresNever();
        timer_.cancel();
    }

    beast::ssl_stream<tcp::socket> stream_;
    Server& server_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keepAlive_ = false;
    size_t served_ = 0;
    size_t drained_ = 0;
    Clock::time_point start_;
    std::string rpcMethod_;
    asio::steady_timer timer_;
    Clock::duration tick_;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::time_point armedAt_;
    bool armed_ = false;
    unsigned generation_ = 0;
};

} // namespace

void ProxyServer::Impl::accept() {
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (!ec) {
            beast::error_code ignored;
            const auto remote = socket.remote_endpoint(ignored);
            std::string address = remote.address().to_string();
            if (!ignored && admit(address)) {
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Session>(std::move(socket), *this, std::move(address))->start();
                overloadReported = false;
            } else if (!overloadReported.exchange(true)) {
                warn("refusing connections over the caps, first from " + address);
            }
        } else if (ec == asio::error::no_descriptors) {
            // Out of file descriptors: pause shortly instead of spinning on the error.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        accept();
    });
}

void ProxyServer::Impl::runIo() {
    for (;;) {
        {
            std::unique_lock lock(runMutex);
            // While calls wait for the node, more are likely under way: all threads run then.
            runCv.wait(lock, [this] {
                return ioStopped || runners == 0 || runnersWanted > 0 || nodeCalls > 0;
            });
            if (ioStopped)
                return;
            if (runnersWanted > 0)
                --runnersWanted;
            ++runners;
        }
        io.run_one();
        bool alone;
        {
            std::lock_guard lock(runMutex);
            alone = runners == 1;
        }
        // What that handler finished at once waits in the queue with no thread woken for it:
        // this thread runs it before it may step aside.
        if (!alone)
            io.poll();
        bool stopped = io.stopped();
        {
            std::lock_guard lock(runMutex);
            --runners;
            if (stopped)
                ioStopped = true;
            stopped = ioStopped;
        }
        if (stopped) {
            runCv.notify_all();
            return;
        }
    }
}

ProxyServer::ProxyServer(const ProxyConfig& config, Log log, Log warn)
    : impl_(std::make_unique<Impl>(config, std::move(log), std::move(warn))) {}

ProxyServer::~ProxyServer() = default;

void ProxyServer::connectNode() {
    impl_->handler.connectNode();
}

bool ProxyServer::bind() {
    beast::error_code ec;
    const auto address = asio::ip::make_address(impl_->config.listenAddress, ec);
    if (ec) {
        errno = EINVAL;
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl_->config.port));
    auto& acceptor = impl_->acceptor;
    // SO_REUSEADDR only: SO_REUSEPORT would let a second proxy take half the connections of a
    // running one; a taken port must fail the start instead.
    if (!acceptor.open(endpoint.protocol(), ec) &&
        !acceptor.set_option(tcp::acceptor::reuse_address(true), ec) &&
        !acceptor.bind(endpoint, ec) &&
        !acceptor.listen(asio::socket_base::max_listen_connections, ec)) {
        impl_->boundPort = acceptor.local_endpoint().port();
        return true;
    }
    errno = ec.value();
    acceptor.close(ec);
    return false;
}

int ProxyServer::port() const {
    return impl_->boundPort;
}

bool ProxyServer::run() {
    if (!impl_->acceptor.is_open())
        return false;
    impl_->accept();
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < impl_->ioThreads; ++i)
        threads.emplace_back([this] { impl_->runIo(); });
    impl_->runIo();
    for (auto& thread : threads)
        thread.join();
    return true;
}

void ProxyServer::stop() {
    asio::post(impl_->io, [impl = impl_.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        impl->io.stop();
    });
}

} // namespace plr::proxy
