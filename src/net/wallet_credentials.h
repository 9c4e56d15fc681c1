#pragma once

#include <functional>
#include <optional>
#include <string>

namespace plr {

// What the RPC client reads per call: the stored wallet name and the stored RPC pair.
// The device's keychain (DeviceTokenManager) provides it.
class WalletCredentials {
public:
    virtual ~WalletCredentials() = default;
    virtual std::optional<std::string> storedWalletName() const = 0;
    virtual std::optional<std::string> storedRpcUser() const = 0;
    virtual std::optional<std::string> storedRpcPassword() const = 0;
    // Asks the server for a new pair for this device, after it refused the stored one; const
    // because readers of the pair may ask. `done(renewed)` runs at most once, on any thread.
    // Without a way to renew, it reports false at once.
    virtual void renewCredentials(std::function<void(bool)> done) const { done(false); }
};

} // namespace plr
