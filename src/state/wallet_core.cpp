#include "state/wallet_core.h"

#include "platform/secret_service_keychain.h"

namespace plr {

WalletCore::WalletCore(const LoadedProfile& loaded, Scheduler& scheduler, std::ostream& log)
    : config_(loaded.config), profile_(loaded.profile), scheduler_(scheduler),
      db_(profile_.dbPath()), defaults_(db_), keychain_(openKeychainStore(db_, loaded.keychain)),
      pins_(keychain_, config_.serverPin), rpcSession_(std::make_unique<HttpSession>(pins_)),
      priceSession_(std::make_unique<HttpSession>(pins_)),
      tokens_(std::make_shared<DeviceTokenManager>(keychain_, config_, pins_, log)),
      rpc_(std::make_unique<PLRRPCClient>(config_, *rpcSession_, *tokens_)),
      wallet_(std::make_shared<WalletState>(WalletState::Dependencies{
          scheduler_, *rpc_, *tokens_, defaults_, *priceSession_, config_})),
      outbox_(std::make_shared<SendOutbox>(wallet_)) {}

WalletCore::~WalletCore() {
    // Every session ends and joins its worker before any part goes, so no completion runs once
    // the core is gone. Registration first: its completions send calls and post to the
    // scheduler; a call answered 401 meanwhile finds registration stopped and fails at once.
    tokens_->shutdown();
    rpcSession_.reset();
    priceSession_.reset();
    outbox_.reset();
    wallet_.reset();
    rpc_.reset();
    tokens_.reset();
}

} // namespace plr
