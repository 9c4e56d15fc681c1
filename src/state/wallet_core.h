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
#include "state/send_outbox.h"
#include "state/wallet_state.h"

#include <iostream>
#include <memory>

namespace plr {

// Everything one profile needs, wired once: shared by the app and the CLI. The scheduler must
// outlive the core; once the destructor returns, nothing the core started touches it again.
class WalletCore {
public:
    WalletCore(const LoadedProfile& loaded, Scheduler& scheduler, std::ostream& log = std::cout);
    ~WalletCore();
    WalletCore(const WalletCore&) = delete;
    WalletCore& operator=(const WalletCore&) = delete;

    const Config& config() const { return config_; }
    const Profile& profile() const { return profile_; }
    Scheduler& scheduler() { return scheduler_; }
    DefaultsStore& defaults() { return defaults_; }
    Keychain& keychain() { return keychain_; }
    ServerKeyPins& pins() { return pins_; }
    HttpSession& rpcSession() { return *rpcSession_; }
    HttpSession& priceSession() { return *priceSession_; }
    DeviceTokenManager& tokens() { return *tokens_; }
    PLRRPCClient& rpc() { return *rpc_; }
    WalletState& wallet() { return *wallet_; }
    const std::shared_ptr<WalletState>& walletPtr() { return wallet_; }
    // The last send, which outlives the screens that start and show it.
    SendOutbox& outbox() { return *outbox_; }

private:
    Config config_;
    Profile profile_;
    Scheduler& scheduler_;
    ProfileDb db_;
    DefaultsStore defaults_;
    Keychain keychain_;
    ServerKeyPins pins_;
    // Held by pointer so the destructor can stop their workers before what completions touch.
    std::unique_ptr<HttpSession> rpcSession_;
    std::unique_ptr<HttpSession> priceSession_;
    std::shared_ptr<DeviceTokenManager> tokens_;
    std::unique_ptr<PLRRPCClient> rpc_;
    std::shared_ptr<WalletState> wallet_;
    std::shared_ptr<SendOutbox> outbox_;
};

} // namespace plr
