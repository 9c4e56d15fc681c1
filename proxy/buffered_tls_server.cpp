#include "buffered_tls_server.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace plr::proxy {
namespace {

constexpr size_t kRecordBytes = 16 * 1024; // the most plaintext one TLS record carries

// 1 ready, 0 timed out, -1 failed.
int waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

int millis(time_t sec, time_t usec) {
    return static_cast<int>(std::min<long long>(INT_MAX, sec * 1000LL + usec / 1000));
}

void setBlocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t size = sizeof addr;
    auto* a = reinterpret_cast<sockaddr*>(&addr);
    if ((peer ? ::getpeername(fd, a, &size) : ::getsockname(fd, a, &size)) != 0)
        return;
    if (addr.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    else if (addr.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    else
        return;
    char host[NI_MAXHOST];
    if (::getnameinfo(a, size, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
        ip = host;
}

// Non-blocking so that a silent client cannot hold the thread past the read timeout.
bool handshake(int fd, SSL* ssl, int timeoutMs) {
    setBlocking(fd, false);
    bool done = SSL_set_fd(ssl, fd) == 1;
    while (done) {
        const int r = SSL_accept(ssl);
        if (r == 1)
            break;
        const int error = SSL_get_error(ssl, r);
        done = (error == SSL_ERROR_WANT_READ && waitFor(fd, POLLIN, timeoutMs) > 0) ||
               (error == SSL_ERROR_WANT_WRITE && waitFor(fd, POLLOUT, timeoutMs) > 0);
    }
    setBlocking(fd, true);
    return done;
}

// One connection's TLS stream, kept across its requests so that bytes read ahead of the current
// request are not lost. Writes collect until flush(): a response leaves as one record.
class TlsStream : public httplib::Stream {
public:
    TlsStream(int fd, SSL* ssl, int readTimeoutMs, int writeTimeoutMs)
        : fd_(fd), ssl_(ssl), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs),
          in_(new char[kRecordBytes]) {
        // Returns to our poll after a non-data record instead of blocking inside SSL_read.
        SSL_clear_mode(ssl_, SSL_MODE_AUTO_RETRY);
    }

    bool is_readable() const override {
        return buffered() || waitFor(fd_, POLLIN, readTimeoutMs_) > 0;
    }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, writeTimeoutMs_) > 0; }

    ssize_t read(char* ptr, size_t size) override {
        if (inPos_ == inLength_) {
            // What was written before a wait for the client, such as "100 Continue", must
            // reach it first.
            if (!flush())
                return -1;
            const ssize_t n = fill();
            if (n <= 0)
                return n;
        }
        const size_t n = std::min(size, inLength_ - inPos_);
        std::memcpy(ptr, in_.get() + inPos_, n);
        inPos_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (out_.size() + size > kRecordBytes) {
            if (!flush())
                return -1;
            if (size > kRecordBytes)
                return send(ptr, size) ? static_cast<ssize_t>(size) : -1;
        }
        out_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        addressOf(fd_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        addressOf(fd_, false, ip, port);
    }
    socket_t socket() const override { return fd_; }

    bool flush() {
        const bool sent = out_.empty() || send(out_.data(), out_.size());
        out_.clear();
        return sent;
    }

    // True once the next request has begun to arrive; false when the client closes or stays
    // idle past the timeout, or the server stops.
    bool awaitRequest(time_t idleSeconds, const std::atomic<socket_t>& listening) const {
        if (buffered())
            return true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(idleSeconds);
        while (listening != INVALID_SOCKET) {
            // Short slices, so that a stopped server does not wait for idle connections.
            const int ready = waitFor(fd_, POLLIN, 10);
            if (ready != 0)
                return ready > 0;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
        return false;
    }

private:
    bool buffered() const { return inPos_ < inLength_ || SSL_pending(ssl_) > 0; }

    // The next record's plaintext: 0 when the client closed, -1 on an error or timeout.
    ssize_t fill() {
        inPos_ = inLength_ = 0;
        for (;;) {
            if (SSL_pending(ssl_) <= 0 && waitFor(fd_, POLLIN, readTimeoutMs_) <= 0)
                return -1;
            const int n = SSL_read(ssl_, in_.get(), static_cast<int>(kRecordBytes));
            if (n > 0) {
                inLength_ = static_cast<size_t>(n);
                return n;
            }
            const int error = SSL_get_error(ssl_, n);
            if (error == SSL_ERROR_ZERO_RETURN)
                return 0;
            if (error != SSL_ERROR_WANT_READ)
                return -1;
        }
    }

    bool send(const char* ptr, size_t size) {
        while (size > 0) {
            if (waitFor(fd_, POLLOUT, writeTimeoutMs_) <= 0 || !peerOpen())
                return false;
            const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
            if (n > 0) {
                ptr += n;
                size -= static_cast<size_t>(n);
            } else if (SSL_get_error(ssl_, n) != SSL_ERROR_WANT_WRITE) {
                return false;
            }
        }
        return true;
    }

    // A peer that has closed gets no write, which would raise SIGPIPE in a process that has
    // not ignored it; the library checks the same before its writes.
    bool peerOpen() const {
        if (waitFor(fd_, POLLIN, 0) <= 0)
            return true;
        char byte;
        return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
    }

    int fd_;
    SSL* ssl_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    std::unique_ptr<char[]> in_;
    size_t inPos_ = 0;
    size_t inLength_ = 0;
    std::string out_;
};

} // namespace

bool BufferedTlsServer::process_and_close_socket(socket_t sock) {
    const int readMs = millis(read_timeout_sec_, read_timeout_usec_);
    SSL* ssl = SSL_new(ssl_context());
    bool ok = false;
    if (ssl && handshake(sock, ssl, readMs)) {
        TlsStream stream(sock, ssl, readMs, millis(write_timeout_sec_, write_timeout_usec_));
        for (size_t left = keep_alive_max_count_;
             left > 0 && stream.awaitRequest(keep_alive_timeout_sec_, svr_sock_); --left) {
            bool closed = false;
            ok = process_request(stream, left == 1, closed,
                                 [ssl](httplib::Request& req) { req.ssl = ssl; });
            ok = stream.flush() && ok;
            if (afterResponse)
                afterResponse();
            if (!ok || closed)
                break;
        }
        if (ok)
            SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace plr::proxy
