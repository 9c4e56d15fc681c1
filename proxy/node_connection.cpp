/*
 * Speaks just enough HTTP/1.1 over one non-blocking TCP socket to post a JSON-RPC request to the
 * node and read its reply. post builds the request, dials through connect when no socket is open,
 * and hands the socket to exchange, which writes the request and parses the status line, a few
 * headers and a body framed by Content-Length or by the connection's close. Every wait goes
 * through waitFor, which polls against one deadline and may fire the thread's LongWaitNotice once.
 * The socket stays open between posts unless the node asked to close it or an exchange failed.
 */
#include "node_connection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plr::proxy {
namespace {

// Set by the innermost LongWaitScope on this thread; waitFor clears it after notifying, so a scope
// is told at most once, and the scope's destructor restores the outer value.
thread_local LongWaitNotice* longWaitNotice = nullptr;

// A body past 256 MiB, or a header block still unfinished after 64 KiB, makes the reply Malformed.
constexpr size_t kMaxReplyBytes = 256 * 1024 * 1024;
constexpr size_t kMaxHeaderBytes = 64 * 1024;

// Linux does not keep TCP_QUICKACK set for good, so it is asked for again before each read; a
// failure to set it is ignored, as it only affects timing.
void quickAck(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

// The value of a header field in a raw header block, case-insensitively; empty when absent.
std::string headerValue(const std::string& head, const char* name) {
    const size_t length = std::strlen(name);
    // Scanning starts after the first CRLF, so the status line is never taken for a field. A line
    // matches only when the name is followed at once by ':'; leading blanks of the value are
    // dropped and trailing ones kept, so "content-length:  42" asked for as "Content-Length" gives
    // "42". A field with an empty value also gives empty.
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        const size_t start = pos + 2;
        const size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end == std::string::npos ? end : end - start);
        if (line.size() > length && line[length] == ':' &&
            ::strncasecmp(line.c_str(), name, length) == 0) {
            size_t v = length + 1;
            while (v < line.size() && (line[v] == ' ' || line[v] == '\t'))
                ++v;
            return line.substr(v);
        }
        pos = end;
    }
    return {};
}

} // namespace

NodeConnection::~NodeConnection() {
    close();
}

void NodeConnection::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

LongWaitScope::LongWaitScope(LongWaitNotice* notice) : previous_(longWaitNotice) {
    longWaitNotice = notice;
}

LongWaitScope::~LongWaitScope() {
    longWaitNotice = previous_;
}

bool NodeConnection::waitFor(short events, Clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // With a notice pending and shorter than the time left, the poll is cut to its limit: with
        // 60 s left and after = 200 ms, ppoll waits 200 ms, notify runs, and the next pass polls
        // for the rest.
        LongWaitNotice* notice = longWaitNotice;
        if (notice && notice->after < left)
            left = notice->after;
        else
            notice = nullptr;
        pollfd p{fd_, events, 0};
        const timespec limit{static_cast<time_t>(left.count() / 1000000000),
                             static_cast<long>(left.count() % 1000000000)};
        const int n = ::ppoll(&p, 1, &limit, nullptr);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
        // The time left is recomputed on every pass, so EINTR and the notice never stretch the
        // overall deadline.
        if (n == 0 && notice) {
            longWaitNotice = nullptr; // once per scope
            notice->notify(notice->context);
        }
    }
}

ExchangeError NodeConnection::connect(std::chrono::milliseconds timeout) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &found) != 0)
        return ExchangeError::Connect;
    const auto deadline = Clock::now() + timeout;
    ExchangeError result = ExchangeError::Connect;
    // All addresses share one deadline, so a slow first address uses up the time of the others.
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd_ < 0)
            continue;
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The socket is non-blocking, so connect returns EINPROGRESS and the handshake is awaited
        // with poll; SO_ERROR then tells whether it succeeded.
        if (::connect(fd_, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            close();
            continue;
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (!waitFor(POLLOUT, deadline) ||
            getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            close();
            continue;
        }
        // Success leaves fd_ open, which ends the loop; a failed address closes its socket,
        // putting fd_ back to -1 for the next one.
        result = ExchangeError::None;
    }
    ::freeaddrinfo(found);
    return result;
}

ExchangeError NodeConnection::exchange(const std::string& request, Clock::time_point deadline,
                                       HttpReply& reply, bool& gotAnything, bool& keepOpen) {
    for (size_t sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE.
        const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(POLLOUT, deadline))
                return ExchangeError::Timeout;
            continue;
        }
        return ExchangeError::Closed;
    }

    std::string data;
    size_t headerEnd = std::string::npos;
    size_t expected = 0;
    bool untilClose = false;
    char buffer[64 * 1024];
    for (;;) {
        // Waiting first saves the failed read a reply is never there for yet.
        if (!waitFor(POLLIN, deadline))
            return ExchangeError::Timeout;
        quickAck(fd_);
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // End of stream completes a reply only when its body is framed by the close and the header
        // has arrived; otherwise it is Closed, which post may redial.
        if (n <= 0) {
            if (untilClose && n == 0 && headerEnd != std::string::npos) {
                keepOpen = false;
                break;
            }
            return ExchangeError::Closed;
        }
        // Once any byte has come, post no longer redials, since the node has begun answering.
        gotAnything = true;
        data.append(buffer, static_cast<size_t>(n));
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd == std::string::npos) {
                if (data.size() > kMaxHeaderBytes)
                    return ExchangeError::Malformed;
                continue;
            }
            const std::string head = data.substr(0, headerEnd);
            if (head.compare(0, 5, "HTTP/") != 0 || head.size() < 12)
                return ExchangeError::Malformed;
            // The status is the number after the first space: "HTTP/1.1 200 OK" gives 200.
            reply.status = std::atoi(head.c_str() + head.find(' ') + 1);
            reply.contentType = headerValue(head, "Content-Type");
            if (!headerValue(head, "Transfer-Encoding").empty())
                return ExchangeError::Malformed; // the node always sends a length
            const std::string length = headerValue(head, "Content-Length");
            untilClose = length.empty();
            expected = untilClose ? 0 : std::strtoull(length.c_str(), nullptr, 10);
            if (expected > kMaxReplyBytes)
                return ExchangeError::Malformed;
            keepOpen = ::strcasecmp(headerValue(head, "Connection").c_str(), "close") != 0;
            // From here data holds only body bytes, so its size is compared with expected
            // directly.
            data.erase(0, headerEnd + 4);
        }
        if (!untilClose && data.size() >= expected)
            break;
        if (data.size() > kMaxReplyBytes)
            return ExchangeError::Malformed;
    }
    if (!untilClose && data.size() > expected)
        return ExchangeError::Malformed; // more than one reply: the stream is out of step
    reply.body = std::move(data);
    return ExchangeError::None;
}

ExchangeError NodeConnection::post(const std::string& path, const std::string& authorization,
                                   const std::string& body,
                                   std::chrono::milliseconds connectTimeout,
                                   Clock::time_point deadline, HttpReply& reply) {
    const std::string request =
        "POST " + path + " HTTP/1.1\r\nHost: " + host_ + "\r\nAuthorization: " + authorization +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool reused = fd_ >= 0;
        if (!reused) {
            if (const auto e = connect(connectTimeout); e != ExchangeError::None)
                return e;
        }
        bool gotAnything = false;
        bool keepOpen = true;
        reply = HttpReply{};
        const ExchangeError e = exchange(request, deadline, reply, gotAnything, keepOpen);
        // keepOpen is false after Connection: close or a close-framed body; closing here makes the
        // next post dial afresh.
        if (e == ExchangeError::None) {
            if (!keepOpen)
                close();
            return e;
        }
        close();
        // The second pass dials a new socket, which is not reused, so any failure there returns.
        if (!(reused && !gotAnything && e == ExchangeError::Closed))
            return e;
    }
    return ExchangeError::Closed;
}

} // namespace plr::proxy
