#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace plr::proxy {

struct NodeEndpoint {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string user; // with password, or
    std::string password;
    std::string cookieFile; // "user:password" written by the node, re-read when refused
};

struct NodeReply {
    enum class Failure { None, Unreachable, Timeout };
    Failure failure = Failure::None;
    std::string error; // transport error text when failure != None
    int status = 0;
    std::string body;
    std::string contentType;
};

// The node's answer to one of the proxy's own calls, as an exception when it is not a result.
struct NodeError : std::runtime_error {
    enum class Kind { Transport, Unauthorized, Rpc, BadAnswer };
    NodeError(Kind kind, int code, const std::string& what)
        : std::runtime_error(what), kind(kind), code(code) {}
    Kind kind;
    int code; // JSON-RPC error code for Kind::Rpc
};

class NodeConnection;

// Carries one call to the node's RPC port and back. Empty: HTTP to the configured endpoint;
// another one stands in where no node runs, with no socket opened.
using NodeTransport = std::function<NodeReply(const std::string& path, const std::string& body)>;

// Keeps persistent connections to the node's RPC port (TCP_NODELAY, keep-alive), one per
// concurrent request: a connection is taken from the idle set for one request and put back
// after it, so requests never wait for each other here. Safe from any thread.
class NodeClient {
public:
    NodeClient(NodeEndpoint endpoint, std::chrono::milliseconds connectTimeout,
               std::chrono::milliseconds requestTimeout, size_t maxIdle = 64,
               NodeTransport transport = {});
    ~NodeClient();
    NodeClient(const NodeClient&) = delete;
    NodeClient& operator=(const NodeClient&) = delete;

    // Whether a call may reach the node twice. A reused connection that the node closed is
    // dialled again, which is safe only where running the call twice changes nothing.
    enum class Delivery { mayRepeat, atMostOnce };

    // Posts a JSON-RPC body to `path` and hands back the node's status and body as they came.
    NodeReply post(const std::string& path, const std::string& body,
                   Delivery delivery = Delivery::mayRepeat);

    // The proxy's own calls: the "result", or NodeError.
    nlohmann::json call(const std::string& path, const std::string& method,
                        const nlohmann::json& params = nlohmann::json::array());

    std::string describe() const; // "http://host:port", for messages

private:
    std::unique_ptr<NodeConnection> take(Delivery delivery);
    void giveBack(std::unique_ptr<NodeConnection> connection);
    bool reloadCookie();
    NodeReply postOnce(const std::string& path, const std::string& body, Delivery delivery);

    NodeEndpoint endpoint_;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds requestTimeout_;
    size_t maxIdle_;
    NodeTransport transport_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<NodeConnection>> idle_;
    std::string authorization_; // "Basic ..." for the current credentials
};

} // namespace plr::proxy
