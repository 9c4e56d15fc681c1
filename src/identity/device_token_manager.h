#pragma once

#include "net/http_session.h"
#include "net/wallet_credentials.h"
#include "platform/config.h"
#include "platform/keychain.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plr {

// Who this installation is and which node-side wallet it uses: the keychain items, the device
// identifier, the application hash, the device token and the registration exchange.
// Create with std::make_shared: completions hold it weakly.
class DeviceTokenManager : public WalletCredentials,
                           public std::enable_shared_from_this<DeviceTokenManager> {
public:
    static constexpr const char* keychainService = "me.pelorin.wallet";
    static constexpr const char* bundleIdentifier = "me.pelorin.wallet";
    static constexpr const char* tokenKey = "plr_device_token";
    static constexpr const char* rpcUserKey = "plr_rpc_user";
    static constexpr const char* rpcPassKey = "plr_rpc_pass";
    static constexpr const char* receiveAddrKey = "plr_receive_address";
    static constexpr const char* walletNameKey = "plr_wallet_name";
    // This platform's per-install identifier, created once per profile.
    static constexpr const char* deviceIdKey = "plr_device_id";

    // Seeds the built-in credentials, wallet name and receive address where absent (a stored
    // value is never overwritten; an empty built-in value is not written). `log` receives the
    // "[PLR] " lines of the registration exchange.
    DeviceTokenManager(Keychain& keychain, const Config& config, ServerKeyPins& pins,
                       std::ostream& log);
    ~DeviceTokenManager() override; // as shutdown()

    std::optional<std::string> keychainLoad(const std::string& key) const;
    void keychainSave(const std::string& key, const std::string& value);

    // Stores each built-in value only where nothing is stored yet.
    void seedBuiltInValues();
    bool isRegistered() const;
    // Empty when the keychain cannot keep one; registration then fails.
    std::string deviceId() const;
    std::string appHash() const;
    void generateAndStoreToken();

    // The registration exchange with "/api/register". `completion(ok)` runs once, on the
    // registration session's worker thread (or synchronously for a bad URL or after shutdown),
    // true only when new credentials were received and stored; storing them removes the stored
    // receive address, which belonged to the wallet before. A call while an exchange is in
    // flight shares its outcome rather than sending another. A completion that has not started
    // when the manager shuts down never runs.
    void registerDevice(std::function<void(bool)> completion);
    std::string registerURL() const;

    // Ends the registration session and joins its worker: an exchange in flight is abandoned, one
    // whose completion is running finishes first. Later registrations fail at once.
    void shutdown();

    // WalletCredentials
    std::optional<std::string> storedWalletName() const override;
    std::optional<std::string> storedRpcUser() const override;
    std::optional<std::string> storedRpcPassword() const override;
    // Registers again under the same device identifier.
    void renewCredentials(std::function<void(bool)> done) const override;

private:
    // Logs the answer and stores the credentials it carries. True when they were stored.
    bool acceptAnswer(const Result<HttpResponse>& answer);

    Keychain& keychain_;
    const Config config_;
    ServerKeyPins& pins_;
    std::ostream& log_;
    mutable std::mutex idMutex_; // one device identifier even when first asked concurrently
    std::mutex regMutex_;
    bool stopped_ = false;
    // Made on first use and kept: its worker is joined by shutdown(), so no completion outlives
    // the manager.
    std::unique_ptr<HttpSession> regSession_;
    // Completions of the exchange in flight; empty when none is.
    std::vector<std::function<void(bool)>> waiting_;
};

} // namespace plr
