#pragma once

#include "identity/device_token_manager.h"
#include "net/http_session.h"
#include "net/rpc_client.h"
#include "net/server_key_pins.h"
#include "platform/config.h"
#include "platform/defaults_store.h"
#include "platform/keychain.h"
#include "platform/profile_db.h"
#include "platform/scheduler.h"
#include "state/wallet_state.h"

#include <iostream>
#include <memory>

namespace plr {

// Everything one profile needs, wired once: shared by the app and the CLI.
class WalletCore {
public:
    WalletCore(const LoadedProfile& loaded, Scheduler& scheduler, std::ostream& log = std::cout);
    ~WalletCore();

    const Config& config() const { return config_; }
    const Profile& profile() const { return profile_; }
    Scheduler& scheduler() { return scheduler_; }
    DefaultsStore& defaults() { return defaults_; }
    Keychain& keychain() { return keychain_; }
    ServerKeyPins& pins() { return pins_; }
    DeviceTokenManager& tokens() { return *tokens_; }
    PLRRPCClient& rpc() { return rpc_; }
    WalletState& wallet() { return *wallet_; }
    const std::shared_ptr<WalletState>& walletPtr() { return wallet_; }

private:
    Config config_;
    Profile profile_;
    Scheduler& scheduler_;
    ProfileDb db_;
    DefaultsStore defaults_;
    Keychain keychain_;
    ServerKeyPins pins_;
    HttpSession rpcSession_;
    HttpSession priceSession_;
    std::shared_ptr<DeviceTokenManager> tokens_;
    PLRRPCClient rpc_;
    std::shared_ptr<WalletState> wallet_;
};

} // namespace plr
