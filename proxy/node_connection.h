#pragma once

#include <chrono>
#include <string>

namespace plr::proxy {

struct HttpReply {
    int status = 0;
    std::string contentType;
    std::string body;
};

enum class ExchangeError { None, Connect, Timeout, Closed, Malformed };

// Told once, on the waiting thread, when a wait for the node on that thread outlasts `after`.
struct LongWaitNotice {
    std::chrono::microseconds after;
    void (*notify)(void* context);
    void* context;
};

// Sets the notice for this thread's waits for the node (nullptr: none) while it lives.
class LongWaitScope {
public:
    explicit LongWaitScope(LongWaitNotice* notice);
    ~LongWaitScope();
    LongWaitScope(const LongWaitScope&) = delete;
    LongWaitScope& operator=(const LongWaitScope&) = delete;

private:
    LongWaitNotice* previous_;
};

// One keep-alive HTTP/1.1 connection to the node's RPC port.
//
// Not cpp-httplib's client, because of how the node answers: it writes the header and the body
// of a larger reply separately, and with Nagle on its side the body waits for our ACK of the
// header, which Linux delays by about 40 ms on a connection in request-response rhythm. Asking
// for an immediate ACK (TCP_QUICKACK) before every read removes that stall; a generic client
// offers no hook between its reads.
class NodeConnection {
public:
    using Clock = std::chrono::steady_clock;

    NodeConnection(std::string host, int port) : host_(std::move(host)), port_(port) {}
    ~NodeConnection();
    NodeConnection(const NodeConnection&) = delete;
    NodeConnection& operator=(const NodeConnection&) = delete;

    // Sends one POST and reads the reply; connects first when needed. A reused connection that
    // turns out closed by the node before any reply byte is redialled once: the node closes
    // idle connections, so the request most likely had not been read. Calls that must not run
    // twice come on a fresh connection, which is never redialled.
    ExchangeError post(const std::string& path, const std::string& authorization,
                       const std::string& body, std::chrono::milliseconds connectTimeout,
                       Clock::time_point deadline, HttpReply& reply);

    bool open() const { return fd_ >= 0; }

private:
    ExchangeError connect(std::chrono::milliseconds timeout);
    ExchangeError exchange(const std::string& request, Clock::time_point deadline, HttpReply& reply,
                           bool& gotAnything, bool& keepOpen);
    bool waitFor(short events, Clock::time_point deadline);
    void close();

    std::string host_;
    int port_;
    int fd_ = -1;
};

} // namespace plr::proxy
