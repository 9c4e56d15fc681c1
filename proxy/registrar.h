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

struct Registration {
    std::string rpcUser;
    std::string rpcPassword;
    std::string walletName;
};

// Gives each device its own node wallet and credential pair. A device registering again keeps
// its wallet and user and gets a new password; the old one stops working.
class Registrar {
public:
    Registrar(NodeClient& node, DeviceStore& store, AccessPolicy& policy);

    // Throws NodeError or DeviceStoreError; nothing is stored then.
    Registration registerDevice(const RegistrationRequest& request);

    // At start: hands every stored device to the access policy and loads its wallet (and the
    // built-in one) on the node, which forgets loaded wallets when it restarts. Problems with
    // single wallets are reported through `warn`; an unreachable node throws NodeError.
    void restore(const std::string& builtinWallet,
                 const std::function<void(const std::string&)>& warn);

private:
    void ensureLoaded(const std::string& wallet);

    NodeClient& node_;
    DeviceStore& store_;
    AccessPolicy& policy_;
    std::mutex mutex_; // one registration at a time: rare, and it keeps a device's rows consistent
};

} // namespace plr::proxy
