#include "net/rpc_client.h"

#include "net/url.h"
#include "platform/digest.h"

#include <cmath>
#include <type_traits>

namespace plr {
namespace {

using json = nlohmann::json;

constexpr const char* kUserAgent = "/PelorinCore:1.0.0/";
constexpr long kRequestTimeoutSeconds = 60;

bool holdsNonFinite(const json& value) {
    if (value.is_number_float())
        return !std::isfinite(value.get<double>());
    if (value.is_array() || value.is_object())
        for (const auto& item : value)
            if (holdsNonFinite(item))
                return true;
    return false;
}

// Compact JSON-RPC 1.0 envelope. Fails where the platform serializer would: a non-finite number
// or text that is not UTF-8.
std::optional<std::string> envelope(json id, const std::string& method, const json& params) {
    if (!params.is_null() && !params.is_array())
        return std::nullopt;
    json body = {{"jsonrpc", "1.0"},
                 {"id", std::move(id)},
                 {"method", method},
                 {"params", params.is_null() ? json::array() : params}};
    if (holdsNonFinite(body))
        return std::nullopt;
    try {
        return body.dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

template <class T>
Result<T> interpretAnswer(const std::string& method, Result<HttpResponse> answer) {
    if (!answer.ok())
        return answer.error();
    std::optional<RPCResponse<T>> response;
    try {
        response = decodeResponse<T>(answer.value().body);
    } catch (const DecodeError& e) {
        return PLRError::decoding(e.what());
    }
    if (response->result)
        return std::move(*response->result);
    if (response->error)
        return PLRError::rpc(response->error->code, response->error->message);
    // The node reports a successful import with a null result and a null error.
    if constexpr (std::is_same_v<T, std::optional<std::string>>)
        if (method == "importprivkey")
            return T{};
    return PLRError::noData();
}

} // namespace

PLRRPCClient::PLRRPCClient(const Config& config, HttpSession& session,
                           const WalletCredentials& credentials)
    : config_(config), session_(session), credentials_(credentials),
      primaryURL_(config.baseUrl() + "/"), seedPeers_(config.seedPeers) {}

std::string PLRRPCClient::walletURL() const {
    const std::string name = credentials_.storedWalletName().value_or("");
    return config_.baseUrl() + "/wallet/" + (name.empty() ? "" : name + "/");
}

std::string PLRRPCClient::authorization() const {
    const auto user = credentials_.storedRpcUser();
    const auto password = credentials_.storedRpcPassword();
    // Registration hands the device its own pair; until then the built-in one serves.
    const bool stored = user && password && !user->empty() && !password->empty();
    const std::string pair =
        stored ? *user + ":" + *password : config_.rpcUser + ":" + config_.rpcPassword;
    return "Basic " + base64Encode(pair);
}

template <class T>
void PLRRPCClient::call(const std::string& method, nlohmann::json params, bool useWallet,
                        std::function<void(Result<T>)> completion) {
    const std::string url = useWallet ? walletURL() : primaryURL_;
    if (!parseUrl(url)) {
        completion(PLRError::invalidURL());
        return;
    }
    auto body = envelope(1, method, params);
    if (!body) {
        completion(PLRError::serializationFailed());
        return;
    }
    HttpRequest request;
    request.url = url;
    request.headers = {{"Content-Type", "application/json"},
                       {"User-Agent", kUserAgent},
                       {"Authorization", authorization()}};
    request.body = std::move(*body);
    request.timeoutSeconds = kRequestTimeoutSeconds;
    session_.send(std::move(request),
                  [method, completion = std::move(completion)](Result<HttpResponse> answer) {
                      completion(interpretAnswer<T>(method, std::move(answer)));
                  });
}

void PLRRPCClient::listTransactions(
    int count, std::function<void(Result<std::vector<Transaction>>)> completion) {
    call<std::vector<Transaction>>("listtransactions", json::array({"*", count, 0, true}), true,
                                   std::move(completion));
}

void PLRRPCClient::addNode(const std::string& peer) {
    if (!parseUrl(primaryURL_))
        return;
    auto body = envelope("addnode", "addnode", json::array({peer, "add"}));
    if (!body)
        return;
    HttpRequest request;
    request.url = primaryURL_;
    request.headers = {{"Content-Type", "text/plain"}, {"Authorization", authorization()}};
    request.body = std::move(*body);
    request.timeoutSeconds = kRequestTimeoutSeconds;
    session_.send(std::move(request), nullptr);
}

template void PLRRPCClient::call<WalletInfo>(const std::string&, nlohmann::json, bool,
                                             std::function<void(Result<WalletInfo>)>);
template void PLRRPCClient::call<BlockchainInfo>(const std::string&, nlohmann::json, bool,
                                                 std::function<void(Result<BlockchainInfo>)>);
template void PLRRPCClient::call<NetworkInfo>(const std::string&, nlohmann::json, bool,
                                              std::function<void(Result<NetworkInfo>)>);
template void
PLRRPCClient::call<std::vector<Transaction>>(const std::string&, nlohmann::json, bool,
                                             std::function<void(Result<std::vector<Transaction>>)>);
template void PLRRPCClient::call<std::string>(const std::string&, nlohmann::json, bool,
                                              std::function<void(Result<std::string>)>);
template void PLRRPCClient::call<std::optional<std::string>>(
    const std::string&, nlohmann::json, bool,
    std::function<void(Result<std::optional<std::string>>)>);

} // namespace plr
