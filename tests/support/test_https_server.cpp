#include "support/test_https_server.h"

#include <httplib.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plr::testing {
namespace {

// Each poll in is_readable and is_writable waits this long; a peer that stays silent longer makes
// read return -1 and ends the request.
constexpr int kIoTimeoutMs = 5000;
// An idle kept-alive connection waits this long for its next request, checked in 50 ms slices by
// awaitNextRequest: 5000 / 50 = 100 checks.
constexpr int kKeepAliveMs = 5000;
// Size of the ThreadPool handed to httplib; each connection holds the thread running
// process_and_close_socket for as long as its request loop runs.
constexpr size_t kWorkerThreads = 32;

// The bytes of the request being handled on this thread, so that handlers see the header fields
// in the order they arrived (httplib's own header map is sorted by name).
thread_local const std::string* tlRawRequest = nullptr;
// The socket of the connection this thread is serving, or -1 outside a connection; the handler
// uses it to drop a connection without answering.
thread_local int tlSocket = -1;

// True only when poll reports the event in time; a timeout (0) and a poll error (-1) both give
// false.
bool waitFor(int sock, short events, int timeoutMs) {
    pollfd fd{sock, events, 0};
    return ::poll(&fd, 1, timeoutMs) > 0;
}

// An httplib stream over one OpenSSL session that also appends every decrypted chunk it reads to
// raw, which is how the handler sees the request bytes in arrival order.
class TlsStream final : public httplib::Stream {
public:
    TlsStream(SSL* ssl, int sock) : ssl_(ssl), sock_(sock) {}

    bool is_readable() const override {
        // SSL_pending comes first because bytes already decrypted inside OpenSSL leave nothing on
        // the socket to poll, and the wait would stall until the timeout.
        return SSL_pending(ssl_) > 0 || waitFor(sock_, POLLIN, kIoTimeoutMs);
    }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, kIoTimeoutMs); }
    ssize_t read(char* ptr, size_t size) override {
        if (!is_readable())
            return -1;
        // size is narrowed to int for SSL_read; any error or TLS close (n <= 0) is reported to
        // httplib as -1.
        const int n = SSL_read(ssl_, ptr, static_cast<int>(size));
        if (n <= 0)
            return -1;
        // raw can hold body bytes as well; headerFields stops at the blank line.
        raw.append(ptr, static_cast<size_t>(n));
        return n;
    }
    ssize_t write(const char* ptr, size_t size) override {
        // A short write returns the count actually sent; only errors become -1.
        const int n = SSL_write(ssl_, ptr, static_cast<int>(size));
        return n > 0 ? n : -1;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        // The peer address is reported as loopback, port 0, without querying the socket; the same
        // holds for the local address below.
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    socket_t socket() const override { return sock_; }

    std::string raw;

private:
    SSL* ssl_;
    int sock_;
};

// Splits the header block of raw into name/value pairs in arrival order, keeping duplicates and
// skipping lines with no colon.
std::vector<std::pair<std::string, std::string>> headerFields(const std::string& raw) {
    std::vector<std::pair<std::string, std::string>> fields;
    const size_t end = raw.find("\r\n\r\n");
    size_t pos = raw.find("\r\n");
    // For "GET / HTTP/1.1\r\nHost: a\r\nX:  b\r\n\r\n", pos starts at the end of the request line
    // and gives ("Host","a"), then ("X","b"); pos then lands on the blank line's start, which
    // equals end, and the loop stops.
    while (pos != std::string::npos && pos < end) {
        const size_t next = raw.find("\r\n", pos + 2);
        const std::string line = raw.substr(pos + 2, next - pos - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            // Only leading spaces and tabs are skipped; trailing whitespace stays in the value.
            size_t valueStart = colon + 1;
            while (valueStart < line.size() &&
                   (line[valueStart] == ' ' || line[valueStart] == '\t'))
                ++valueStart;
            fields.emplace_back(line.substr(0, colon), line.substr(valueStart));
        }
        pos = next;
    }
    return fields;
}

} // namespace

class TestHttpsServer::Server final : public httplib::SSLServer {
public:
    Server(TestHttpsServer& owner, X509* cert, EVP_PKEY* key)
        : httplib::SSLServer(cert, key), owner_(owner) {}

    // httplib listens with a backlog of 5: a burst of parallel connections would see dropped
    // SYNs and a one-second retransmit.
    void widenBacklog() { ::listen(svr_sock_, 256); }

private:
    // Our own TLS loop around httplib's request processing, to see the raw request bytes.
    bool process_and_close_socket(socket_t sock) override {
        // Turns off Nagle on the accepted socket so small responses go out without delay.
        int one = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A new SSL for each connection, from the server's context; it is freed on both the
        // success and the failure path.
        SSL* ssl = SSL_new(ssl_context());
        SSL_set_fd(ssl, sock);
        if (SSL_accept(ssl) == 1) {
            // Counted once per successful handshake, not per request, so a test can tell a reused
            // connection from a new one.
            ++owner_.handshakes_;
            TlsStream stream(ssl, sock);
            // The handler runs on this thread inside process_request, so these thread_locals reach
            // it; both are reset before the stream goes out of scope.
            tlRawRequest = &stream.raw;
            tlSocket = sock;
            while (awaitNextRequest(ssl, sock)) {
                // Cleared before each request so headerFields reads this request's header block.
                stream.raw.clear();
                bool closed = false;
                // The loop ends when a request fails or closed comes back true; the callback puts
                // the SSL session on each Request.
                const bool ok = process_request(stream, false, closed,
                                                [ssl](httplib::Request& req) { req.ssl = ssl; });
                if (!ok || closed)
                    break;
            }
            tlRawRequest = nullptr;
            tlSocket = -1;
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        // Clears this thread's OpenSSL error queue so errors from this connection do not surface
        // on a later connection handled by the same worker.
        ERR_clear_error();
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }

    // Waits in 50 ms slices instead of one long poll so that a stop, which invalidates svr_sock_,
    // ends idle connections within about 50 ms.
    bool awaitNextRequest(SSL* ssl, int sock) const {
        for (int waited = 0; waited < kKeepAliveMs; waited += 50) {
            if (svr_sock_ == INVALID_SOCKET)
                return false;
            if (SSL_pending(ssl) > 0 || waitFor(sock, POLLIN, 50))
                return true;
        }
        return false;
    }

    TestHttpsServer& owner_;
};

// First match in arrival order, compared case-insensitively; an empty result cannot tell a missing
// header from an empty one, which is what hasHeader is for.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (::strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const {
    for (const auto& field : headers)
        if (::strcasecmp(field.first.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// dir_ is built before cert_ by declaration order, so the certificate files have a directory; port
// 0 lets the system choose.
TestHttpsServer::TestHttpsServer(KeyType keyType) : keyType_(keyType), dir_("plr-tls") {
    cert_ = std::make_unique<TestCertificate>(keyType_, dir_.path());
    start(0);
}

TestHttpsServer::~TestHttpsServer() {
    stop();
}

std::string TestHttpsServer::baseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

std::string TestHttpsServer::pin() const {
    std::lock_guard lock(mutex_);
    return cert_->pin();
}

std::string TestHttpsServer::certPath() const {
    std::lock_guard lock(mutex_);
    return cert_->certPath();
}

void TestHttpsServer::start(int port) {
    // The Server is given pointers owned by cert_, so cert_ is replaced only after stop has
    // destroyed the Server.
    auto server = std::make_unique<Server>(*this, cert_->cert(), cert_->key());
    if (!server->is_valid())
        throw std::runtime_error("Test HTTPS server: invalid TLS setup");
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server->set_tcp_nodelay(true);
    server->set_keep_alive_max_count(1000000);
    // Every request is recorded before dispatch, so dropped and 404 requests also appear in
    // requests().
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest request;
        request.method = req.method;
        request.target = req.target;
        request.path = req.path;
        request.body = req.body;
        if (tlRawRequest)
            request.headers = headerFields(*tlRawRequest);
        record(request);
        const TestResponse answer = dispatch(request);
        // Cuts the TCP connection with no TLS close_notify and leaves res untouched, so the client
        // sees the connection end mid-call.
        if (answer.drop && tlSocket >= 0) {
            // As a server that dies under the call: no status line, no TLS close.
            ::shutdown(tlSocket, SHUT_RDWR);
            return;
        }
        res.status = answer.status;
        if (answer.chunked)
            res.set_chunked_content_provider(
                answer.contentType, [body = answer.body](size_t offset, httplib::DataSink& sink) {
                    // A 150000-byte body goes out as 65536, 65536 and 18928 bytes; at offset
                    // 131072 the sum reaches the size and done is sent. An empty body calls done
                    // at once.
                    const size_t length = std::min<size_t>(64 * 1024, body.size() - offset);
                    if (length > 0 && !sink.write(body.data() + offset, length))
                        return false;
                    if (offset + length == body.size())
                        sink.done();
                    return true;
                });
        else
            res.set_content(answer.body, answer.contentType.c_str());
    };
    // The ".*" pattern routes every GET and POST path to the one handler; dispatch then picks the
    // handler by exact path.
    server->Get(".*", handler);
    server->Post(".*", handler);

    if (port == 0) {
        port_ = server->bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("Test HTTPS server: cannot bind 127.0.0.1");
    } else {
        // On a restart the old listener's port may not be free at once, so binding is retried 100
        // times, 20 ms apart, about 2 s in all.
        bool bound = false;
        for (int attempt = 0; attempt < 100 && !bound; ++attempt) {
            bound = server->bind_to_port("127.0.0.1", port);
            if (!bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!bound)
            throw std::runtime_error("Test HTTPS server: cannot bind port " + std::to_string(port));
    }
    server->widenBacklog();
    Server* raw = server.get();
    server_ = std::move(server);
    thread_ = std::thread([raw] { raw->listen_after_bind(); });
    // Spins until listening so a client can connect as soon as start returns.
    while (!raw->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TestHttpsServer::stop() {
    // A no-op once stopped, so the destructor is harmless after an explicit stop.
    if (!server_)
        return;
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
}

void TestHttpsServer::restartWithNewKey() {
    stop();
    {
        // pin() and certPath() may read cert_ from other threads, so the swap happens under the
        // mutex.
        std::lock_guard lock(mutex_);
        cert_ = std::make_unique<TestCertificate>(keyType_, dir_.path());
    }
    start(port_);
}

void TestHttpsServer::handle(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier handler for the same exact path.
    handlers_[path] = std::move(handler);
}

void TestHttpsServer::respond(const std::string& path, int status, std::string body) {
    handle(path, [status, body = std::move(body)](const RecordedRequest&) {
        // Each answer is a copy of the captured body with the default status fields, so its
        // content type is application/json.
        return TestResponse{status, body};
    });
}

void TestHttpsServer::setDefaultHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    defaultHandler_ = std::move(handler);
}

std::vector<RecordedRequest> TestHttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t TestHttpsServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void TestHttpsServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void TestHttpsServer::record(RecordedRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

TestResponse TestHttpsServer::dispatch(const RecordedRequest& request) {
    Handler handler;
    {
        // The handler is copied out under the lock and called without it, so a slow handler blocks
        // neither other requests nor calls to handle or record.
        std::lock_guard lock(mutex_);
        if (auto it = handlers_.find(request.path); it != handlers_.end())
            handler = it->second;
        else
            handler = defaultHandler_;
    }
    // With no handler for the path and no default handler, the answer is 404 with an empty
    // text/plain body.
    if (!handler)
        return TestResponse{404, "", "text/plain"};
    return handler(request);
}

} // namespace plr::testing
