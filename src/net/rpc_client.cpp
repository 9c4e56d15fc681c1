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
constexpr long kUnauthorized = 401;
// The proxy's word that the node failed under the call: 504 when it did not answer in time, 502
// when it was unreachable or dropped the connection (the proxy's answer does not say which).
constexpr long kBadGateway = 502;
constexpr long kGatewayTimeout = 504;

// Calls that spend or change the wallet: one that reached the node must not run twice.
bool changesWallet(const std::string& method) {
    return method == "sendtoaddress" || method == "importprivkey" || method == "getnewaddress";
}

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

template <class T> Result<T> interpretBody(const std::string& method, const HttpResponse& answer) {
    if (answer.status == kUnauthorized)
        return PLRError::unauthorized();
    std::optional<RPCResponse<T>> response;
    try {
        response = decodeResponse<T>(answer.body);
    } catch (const DecodeError& e) {
        // An error page of a proxy or load balancer says more by its status than by its body.
        if (answer.status >= 300)
            return PLRError::decoding("The server answered HTTP " + std::to_string(answer.status) +
                                      " instead of a node answer");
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

template <class T>
Result<T> interpretAnswer(const std::string& method, Result<HttpResponse> answer) {
    if (!answer.ok())
        return answer.error();
    Result<T> result = interpretBody<T>(method, answer.value());
    const long status = answer.value().status;
    if (!result && (status == kBadGateway || status == kGatewayTimeout))
        return result.error().withUnknownOutcome();
    return result;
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
    return stored ? "Basic " + base64Encode(*user + ":" + *password) : builtInAuthorization();
}

std::string PLRRPCClient::builtInAuthorization() const {
    return "Basic " + base64Encode(config_.rpcUser + ":" + config_.rpcPassword);
}

template <class T> struct PLRRPCClient::PendingCall {
    std::string method;
    std::string body;
    bool useWallet;
    std::function<void(Result<T>)> completion;
};

template <class T>
void PLRRPCClient::call(const std::string& method, nlohmann::json params, bool useWallet,
                        std::function<void(Result<T>)> completion) {
    if (!parseUrl(useWallet ? walletURL() : primaryURL_)) {
        completion(PLRError::invalidURL());
        return;
    }
    auto body = envelope(1, method, params);
    if (!body) {
        completion(PLRError::serializationFailed());
        return;
    }
    send<T>(std::make_shared<const PendingCall<T>>(
                PendingCall<T>{method, std::move(*body), useWallet, std::move(completion)}),
            false);
}

template <class T>
void PLRRPCClient::send(std::shared_ptr<const PendingCall<T>> call, bool renewed) {
    // Wallet path and pair are read per attempt: a renewal may have replaced both.
    const std::string url = call->useWallet ? walletURL() : primaryURL_;
    if (!parseUrl(url)) {
        call->completion(PLRError::invalidURL());
        return;
    }
    std::string auth = authorization();
    HttpRequest request;
    request.url = url;
    request.headers = {
        {"Content-Type", "application/json"}, {"User-Agent", kUserAgent}, {"Authorization", auth}};
    request.body = call->body;
    request.timeoutSeconds = kRequestTimeoutSeconds;
    request.sendOnce = changesWallet(call->method);
    session_.send(std::move(request),
                  [this, call, renewed, auth = std::move(auth)](Result<HttpResponse> answer) {
                      // A refused request never reached the node, so sending it again spends
                      // nothing twice.
                      if (!renewed && answer.ok() && answer.value().status == kUnauthorized &&
                          auth != builtInAuthorization()) {
                          renewAndResend(call, auth);
                          return;
                      }
                      call->completion(interpretAnswer<T>(call->method, std::move(answer)));
                  });
}

template <class T>
void PLRRPCClient::renewAndResend(std::shared_ptr<const PendingCall<T>> call,
                                  const std::string& refused) {
    // Renewed since this call went out: the new pair has not been refused yet.
    if (authorization() != refused) {
        send(std::move(call), true);
        return;
    }
    credentials_.renewCredentials([this, call](bool renewed) {
        if (renewed)
            send(call, true);
        else
            call->completion(PLRError::unauthorized());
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
    // One attempt, not a permanent entry in the node's peer list: the proxy forwards no other.
    auto body = envelope("addnode", "addnode", json::array({peer, "onetry"}));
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
