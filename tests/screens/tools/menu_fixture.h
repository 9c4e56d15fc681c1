#pragma once

#include "app/app_services.h"
#include "platform/clock.h"
#include "screens/access/fake_local_authentication.h"
#include "screens/wallet/wallet_node_fixture.h"

namespace plr::testing {

// The app over a real wallet core and a node in miniature, with a local authentication whose
// answers the test decides.
class MenuTest : public WalletNodeTest {
protected:
    MenuTest() { AppServices::install(&services_); }

    // Waits until every figure of one refresh is applied.
    void refreshAll() {
        fetch([](WalletState& s) { s.refresh(); });
    }

    FakeLocalAuthentication localAuth;
    // The PIN back-off's wall clock, moved by the scheduler.
    VirtualClock clock{scheduler, 1'800'000'000};

private:
    AppServices services_{
        scheduler, core->defaults(), core->keychain(), &core->tokens(), core, &localAuth, &clock};
};

} // namespace plr::testing
