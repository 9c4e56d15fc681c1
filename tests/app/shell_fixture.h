#pragma once

#include "access/local_authentication.h"
#include "app/app_services.h"
#include "app/pelorin_app.h"
#include "platform/virtual_scheduler.h"
#include "state/wallet_core.h"
#include "support/net_helpers.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace plr::testing {

// The app object over a real wallet core on a throw-away profile, in virtual time. The node is
// a closed local port: requests fail fast and their answers wait in the virtual queue.
class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        LoadedProfile loaded;
        loaded.profile.dir = dir_.path();
        loaded.config = sharedWalletConfig();
        loaded.config.proxyHost = "127.0.0.1";
        loaded.config.proxyPort = 1;
        auto owned = std::make_unique<WalletCore>(loaded, scheduler, log_);
        core = owned.get();
        app = std::make_unique<PelorinApp>(std::move(owned));
        services_ = std::make_unique<AppServices>(AppServices{
            scheduler, core->defaults(), core->keychain(), &core->tokens(), core, &localAuth_});
        AppServices::install(services_.get());
    }
    ~ShellTest() override {
        AppServices::install(nullptr);
        app.reset();
    }

    DefaultsStore& defaults() { return core->defaults(); }
    // Screens created after this use `auth` for device-owner and biometric checks.
    void useLocalAuthentication(LocalAuthentication& auth) { services_->localAuth = &auth; }
    bool refreshing() const {
        const auto& timer = core->wallet().refreshTimer();
        return timer && timer->isValid();
    }

    VirtualScheduler scheduler;

private:
    TempDir dir_;
    std::ostringstream log_;
    NoLocalAuthentication localAuth_;
    std::unique_ptr<AppServices> services_;

protected:
    WalletCore* core = nullptr;
    std::unique_ptr<PelorinApp> app;
};

} // namespace plr::testing
