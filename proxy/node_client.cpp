/*
 * Sends JSON-RPC calls to the node over HTTP with Basic auth, taken from either a user and
 * password or the node's cookie file. post() uses a pooled or fresh connection and sends once more
 * after a 401 if the cookie file has changed. call() wraps the request and maps transport, auth,
 * malformed and RPC failures to NodeError kinds. mutex_ guards both the authorization header and
 * the idle pool. A transport, when set, replaces the whole network path.
 */
#include "node_client.h"

#include "platform/digest.h"

#include "node_connection.h"

#include <fstream>

namespace plr::proxy {
namespace {

// Basic auth is base64 of "user:password" after the scheme word.
std::string basic(const std::string& user, const std::string& password) {
    return "Basic " + base64Encode(user + ":" + password);
}

// Only the first line is used, and it must contain a colon; a missing, unreadable or empty file is
// reported as Unauthorized.
std::string readCookie(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line) || line.find(':') == std::string::npos)
        throw NodeError(NodeError::Kind::Unauthorized, 0,
                        "cannot read the node's RPC cookie file " + path);
    return line;
}

} // namespace

// The cookie is read here, so a missing cookie file fails construction rather than the first call.
NodeClient::NodeClient(NodeEndpoint endpoint, std::chrono::milliseconds connectTimeout,
                       std::chrono::milliseconds requestTimeout, size_t maxIdle,
                       NodeTransport transport)
    : endpoint_(std::move(endpoint)), connectTimeout_(connectTimeout),
      requestTimeout_(requestTimeout), maxIdle_(maxIdle), transport_(std::move(transport)) {
    if (endpoint_.cookieFile.empty()) {
        authorization_ = basic(endpoint_.user, endpoint_.password);
    } else {
        const std::string cookie = readCookie(endpoint_.cookieFile);
        authorization_ = "Basic " + base64Encode(cookie);
    }
}

NodeClient::~NodeClient() = default;

std::string NodeClient::describe() const {
    return "http://" + endpoint_.host + ":" + std::to_string(endpoint_.port);
}

// The most recently returned connection is reused first; any other Delivery always dials a new
// one.
std::unique_ptr<NodeConnection> NodeClient::take(Delivery delivery) {
    // A fresh connection is never redialled: what the node may have read is not sent again.
    if (delivery == Delivery::mayRepeat) {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
    }
    return std::make_unique<NodeConnection>(endpoint_.host, endpoint_.port);
}

void NodeClient::giveBack(std::unique_ptr<NodeConnection> connection) {
    std::lock_guard lock(mutex_);
    // A closed connection, or one beyond maxIdle_, is destroyed when the unique_ptr goes out of
    // scope; a maxIdle_ of 0 disables pooling.
    if (connection->open() && idle_.size() < maxIdle_)
        idle_.push_back(std::move(connection));
}

// Reports true only when the header actually changed, so an unchanged cookie gets no second
// identical attempt.
bool NodeClient::reloadCookie() {
    if (endpoint_.cookieFile.empty())
        return false;
    std::string fresh;
    try {
        fresh = "Basic " + base64Encode(readCookie(endpoint_.cookieFile));
    } catch (const NodeError&) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (fresh == authorization_)
        return false;
    authorization_ = fresh;
    return true;
}

NodeReply NodeClient::postOnce(const std::string& path, const std::string& body,
                               Delivery delivery) {
    // The header is copied under the lock, so a concurrent reloadCookie cannot change it
    // mid-request.
    std::string authorization;
    {
        std::lock_guard lock(mutex_);
        authorization = authorization_;
    }
    auto connection = take(delivery);
    HttpReply http;
    const auto error = connection->post(path, authorization, body, connectTimeout_,
                                        NodeConnection::Clock::now() + requestTimeout_, http);
    NodeReply reply;
    switch (error) {
    case ExchangeError::None:
        reply.status = http.status;
        reply.body = std::move(http.body);
        reply.contentType = std::move(http.contentType);
        giveBack(std::move(connection));
        return reply;
    // A timed-out connection is not returned to the pool, since its answer may still be on the
    // way; it is destroyed on return.
    case ExchangeError::Timeout:
        reply.failure = NodeReply::Failure::Timeout;
        reply.error = "no answer in time";
        return reply;
    case ExchangeError::Connect:
        reply.error = "connection refused or timed out";
        break;
    case ExchangeError::Closed:
        reply.error = "connection closed";
        break;
    case ExchangeError::Malformed:
        reply.error = "not an HTTP answer";
        break;
    }
    // All other failures count as unreachable, and their connection is dropped too.
    reply.failure = NodeReply::Failure::Unreachable;
    return reply;
}

NodeReply NodeClient::post(const std::string& path, const std::string& body, Delivery delivery) {
    // With a transport set, neither the pool nor the cookie reload is used.
    if (transport_)
        return transport_(path, body);
    NodeReply reply = postOnce(path, body, delivery);
    // A restarted node writes a new cookie; a refused call ran nothing, so it can be sent again.
    if (reply.status == 401 && reloadCookie())
        reply = postOnce(path, body, delivery);
    return reply;
}

nlohmann::json NodeClient::call(const std::string& path, const std::string& method,
                                const nlohmann::json& params) {
    const nlohmann::json request = {
        {"jsonrpc", "1.0"}, {"id", "pelorin-proxy"}, {"method", method}, {"params", params}};
    const NodeReply reply = post(path, request.dump());
    using Kind = NodeError::Kind;
    if (reply.failure != NodeReply::Failure::None)
        throw NodeError(Kind::Transport, 0,
                        "cannot reach the node at " + describe() + ": " + reply.error);
    if (reply.status == 401)
        throw NodeError(Kind::Unauthorized, 0,
                        "the node at " + describe() + " refused the proxy's RPC credentials");
    // Parsing without exceptions yields a discarded value for invalid JSON, which the object check
    // below rejects.
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    if (!answer.is_object())
        throw NodeError(Kind::BadAnswer, 0,
                        "the node answered " + method + " with HTTP " +
                            std::to_string(reply.status) + " and no JSON-RPC body");
    // A successful answer carries "error": null, so only an object counts as an error; any other
    // value is ignored.
    if (const auto error = answer.find("error"); error != answer.end() && error->is_object()) {
        const int code = error->value("code", 0);
        throw NodeError(Kind::Rpc, code,
                        method + ": " + error->value("message", std::string("unknown error")) +
                            " (" + std::to_string(code) + ")");
    }
    // An answer without "result" gives a null value instead of throwing.
    return answer.value("result", nlohmann::json());
}

} // namespace plr::proxy
