#include "rpc_envelope.h"

namespace plr::proxy {

bool jsonDepthWithin(std::string_view text, size_t maxDepth) {
    size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::variant<RpcCall, RpcReject> parseRpcCall(std::string_view body) {
    if (!jsonDepthWithin(body))
        return RpcReject{400, kInvalidRequest, "JSON nested too deeply", nullptr};
    nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
    if (request.is_discarded())
        return RpcReject{500, kParseError, "Parse error", nullptr};
    if (!request.is_object())
        return RpcReject{400, kInvalidRequest, "Invalid Request object", nullptr};
    nlohmann::json id = request.contains("id") ? request["id"] : nlohmann::json(nullptr);
    const auto method = request.find("method");
    if (method == request.end() || !method->is_string())
        return RpcReject{400, kInvalidRequest, "Method must be a string", id};

    nlohmann::json forward = nlohmann::json::object();
    for (const char* key : {"jsonrpc", "id", "method", "params"})
        if (const auto it = request.find(key); it != request.end())
            forward[key] = *it;
    return RpcCall{id, method->get<std::string>(), forward.dump()};
}

std::string rpcErrorBody(int code, std::string_view message, const nlohmann::json& id) {
    return nlohmann::json{
        {"result", nullptr}, {"error", {{"code", code}, {"message", message}}}, {"id", id}}
        .dump();
}

} // namespace plr::proxy
