#pragma once

#include "net/plr_error.h"
#include "net/server_key_pins.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plr {

struct HttpRequest {
    std::string method = "POST"; // "POST" or "GET"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers; // sent in this order
    std::string body;
    long timeoutSeconds = 60; // whole request
    // Sent at most once: libcurl silently sends a request again when a reused connection closes
    // before any answer, though the server may have acted on the first. Such a request gets a
    // connection of its own, which libcurl never retries.
    bool sendOnce = false;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

struct HttpSessionStats {
    uint64_t requests = 0;
    uint64_t newConnections = 0; // each one a TLS handshake
};

// One HTTPS session: a worker thread runs every transfer (libcurl multi, connections reused,
// TCP_NODELAY) and delivers completions one at a time on that thread. Certificate chain, host
// name and expiry are not verified (the proxy is self-signed); the server key is pinned instead.
// Bodies above kMaxBodyBytes fail as a transport error.
class HttpSession {
public:
    static constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr long kLowSpeedSeconds = 30; // no progress for this long fails the request
    // Connections kept per host: a burst beyond it queues instead of handshaking.
    static constexpr long kMaxConnectionsPerHost = 6;

    explicit HttpSession(ServerKeyPins& pins);
    ~HttpSession(); // stops the worker; completions not yet delivered are dropped
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    using Completion = std::function<void(Result<HttpResponse>)>;
    // Safe from any thread. The completion runs on the worker thread exactly once, unless the
    // session is destroyed first.
    void send(HttpRequest request, Completion completion);

    HttpSessionStats stats() const;

private:
    struct Impl;
    // Shared with the worker, which may outlive the session when destroyed from its own thread.
    std::shared_ptr<Impl> impl_;
};

} // namespace plr
