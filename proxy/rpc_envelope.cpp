#include "rpc_envelope.h"

namespace plr::proxy {

namespace {

struct Shape {
    bool depthWithin = true;
    size_t outerCommas = 0; // commas directly inside the outermost array or object
};

Shape scan(std::string_view text, size_t maxDepth) {
    Shape shape;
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
            if (++depth > maxDepth) {
                shape.depthWithin = false;
                return shape;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 1) {
            ++shape.outerCommas;
        }
    }
    return shape;
}

constexpr const char* kForwarded[] = {"jsonrpc", "id", "method", "params"};

bool forwarded(const std::string& key) {
    for (const char* name : kForwarded)
        if (key == name)
            return true;
    return false;
}

} // namespace

bool jsonDepthWithin(std::string_view text, size_t maxDepth) {
    return scan(text, maxDepth).depthWithin;
}

std::variant<RpcCall, RpcReject> parseRpcCall(std::string_view body) {
    const Shape shape = scan(body, kMaxJsonDepth);
    if (!shape.depthWithin)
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

    // The body goes as it came when the parsed object is all of it: only members that are
    // forwarded, each once (as many members as outer commas allow; a duplicate key would have
    // been merged by the parser). Else it is rebuilt from what was checked.
    bool asSent = request.size() == shape.outerCommas + 1;
    for (auto it = request.begin(); asSent && it != request.end(); ++it)
        asSent = forwarded(it.key());
    if (asSent)
        return RpcCall{std::move(id), method->get<std::string>(), std::string(body)};
    nlohmann::json forward = nlohmann::json::object();
    for (const char* key : kForwarded)
        if (const auto it = request.find(key); it != request.end())
            forward[key] = *it;
    return RpcCall{std::move(id), method->get<std::string>(), forward.dump()};
}

std::string rpcErrorBody(int code, std::string_view message, const nlohmann::json& id) {
    return nlohmann::json{
        {"result", nullptr}, {"error", {{"code", code}, {"message", message}}}, {"id", id}}
        .dump();
}

} // namespace plr::proxy
