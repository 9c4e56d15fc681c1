#pragma once

#include "net/http_session.h"
#include "net/plr_error.h"
#include "net/records.h"
#include "net/wallet_credentials.h"
#include "platform/config.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace plr {

// The one client through which the wallet reaches the node: JSON-RPC 1.0 over the shared HTTPS
// session, one POST per call. The one retry: a call refused with HTTP 401 under the device's own
// pair is sent once more after the pair is renewed. The session must end before the client.
class PLRRPCClient {
public:
    PLRRPCClient(const Config& config, HttpSession& session, const WalletCredentials& credentials);

    const std::string& primaryURL() const { return primaryURL_; }
    // "/wallet/" + stored name + "/", or "/wallet/" when none is stored; recomputed per call.
    std::string walletURL() const;
    const std::vector<std::string>& seedPeers() const { return seedPeers_; }

    // `params` is a JSON array. The completion runs exactly once: synchronously on the calling
    // thread for invalidURL / serializationFailed, otherwise on the session's worker thread.
    // T: WalletInfo, BlockchainInfo, NetworkInfo, std::vector<Transaction>, std::string, or
    // std::optional<std::string>. A null result with no error is noData, except for
    // "importprivkey", whose success the node reports that way (value: std::nullopt). HTTP 401
    // is unauthorized: under the device's own pair, the client first renews the pair (shared by
    // every call refused meanwhile) and sends the call once more; the built-in pair is not
    // renewed.
    template <class T>
    void call(const std::string& method, nlohmann::json params, bool useWallet,
              std::function<void(Result<T>)> completion);

    void listTransactions(int count,
                          std::function<void(Result<std::vector<Transaction>>)> completion);

    // Fire and forget: the answer is never read and nothing is reported.
    void addNode(const std::string& peer);

    // The Authorization header value of every call.
    std::string authorization() const;

private:
    template <class T> struct PendingCall;
    template <class T> void send(std::shared_ptr<const PendingCall<T>> call, bool renewed);
    template <class T>
    void renewAndResend(std::shared_ptr<const PendingCall<T>> call, const std::string& refused);
    std::string builtInAuthorization() const;

    const Config config_;
    HttpSession& session_;
    const WalletCredentials& credentials_;
    std::string primaryURL_;
    std::vector<std::string> seedPeers_;
};

} // namespace plr
