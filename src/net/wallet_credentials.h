#pragma once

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
};

} // namespace plr
