#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>

namespace plr::proxy {

// JSON-RPC error codes and the HTTP status the node answers them with.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInternalError = -32603;

struct RpcCall {
    nlohmann::json id; // null when the client sent none
    std::string method;
    // What goes to the node: the client's envelope rebuilt from the members the proxy checked,
    // so a duplicate "method" key or a batch cannot slip another method past the check.
    std::string forwardBody;
};

struct RpcReject {
    int httpStatus;
    int code;
    std::string message;
    nlohmann::json id;
};

// Deeper JSON is refused before it is parsed: copying or writing out a value recurses once per
// level, so a deep enough body would overflow the stack.
constexpr size_t kMaxJsonDepth = 64;

// Whether no array or object in `text` lies deeper than `maxDepth`; brackets inside strings do
// not count. Says nothing about whether `text` is valid JSON.
bool jsonDepthWithin(std::string_view text, size_t maxDepth = kMaxJsonDepth);

std::variant<RpcCall, RpcReject> parseRpcCall(std::string_view body);

// {"result":null,"error":{"code":..,"message":..},"id":..}, as the node writes its errors.
std::string rpcErrorBody(int code, std::string_view message, const nlohmann::json& id);

} // namespace plr::proxy
