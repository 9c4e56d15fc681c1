#pragma once

#include "registration.h"

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

namespace plr::proxy {

class AccessPolicy;
class DeviceStore;
class NodeClient;
class RateLimiter;
class WalletResidency;

struct Registration {
    std::string rpcUser;
    std::string rpcPassword;
    std::string walletName;
};

// A known device asked for a new password without its current pair.
struct RegistrationRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// More new wallets were asked for than the node is allowed to make just now.
struct RegistrationThrottled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Gives each device its own node wallet and credential pair. A device registering again with
// its current pair keeps its wallet and user and gets a new password; the old one stops working.
class Registrar {
public:
    // `newWallets` bounds the wallets made for new devices, from all addresses together.
    Registrar(NodeClient& node, DeviceStore& store, AccessPolicy& policy,
              WalletResidency& residency, RateLimiter& newWallets);

    // Throws RegistrationRefused, RegistrationThrottled, NodeError or DeviceStoreError; nothing
    // is stored then.
    Registration registerDevice(const RegistrationRequest& request);

    // At start: hands every stored device to the access policy, keeps the built-in wallet
    // loaded and counts the device wallets the node already has loaded; the rest load when a
    // request needs them. Problems with the built-in wallet are reported through `warn`; an
    // unreachable node throws NodeError.
    void restore(const std::string& builtinWallet,
                 const std::function<void(const std::string&)>& warn);

private:
    NodeClient& node_;
    DeviceStore& store_;
    AccessPolicy& policy_;
    WalletResidency& residency_;
    RateLimiter& newWallets_;
    std::mutex mutex_; // one registration at a time: rare, and it keeps a device's rows consistent
};

} // namespace plr::proxy
