/*
 * Checks IntroModel against the profile's defaults. Its two buttons raise the setup and recovery
 * covers, and completing setup writes the setup flag and signals the change. The model keeps
 * following the flag in the store, so it sees a change made elsewhere but ignores other keys.
 */
#include "screens/access/access_fixture.h"

#include "access/setup_flag.h"
#include "screens/access/intro_model.h"

#include <QSignalSpy>

namespace plr::testing {
namespace {

class IntroModelTest : public AccessTest {
protected:
    IntroModel model{profile.defaults()};
};

TEST_F(IntroModelTest, ButtonsRaiseTheirCovers) {
    EXPECT_FALSE(model.goSetup());
    EXPECT_FALSE(model.goRecover());
    model.createWallet();
    EXPECT_TRUE(model.goSetup());
    model.recoverWallet();
    EXPECT_TRUE(model.goRecover());
    model.closeRecovery();
    EXPECT_FALSE(model.goRecover());
    EXPECT_FALSE(model.setupComplete());
}

TEST_F(IntroModelTest, CompletingSetupWritesTheFlagAndFollowsItLive) {
    QSignalSpy changed(&model, &IntroModel::setupCompleteChanged);
    model.completeSetup();
    EXPECT_EQ(profile.defaults().boolValue(SetupFlag::key), true);
    EXPECT_TRUE(model.setupComplete());
    EXPECT_EQ(changed.count(), 1);

    // The key is removed directly from the defaults, not through the model, yet setupComplete
    // flips and the signal fires a second time.
    profile.defaults().remove(SetupFlag::key); // a PIN reset elsewhere
    EXPECT_FALSE(model.setupComplete());
    EXPECT_EQ(changed.count(), 2);
    profile.defaults().setDouble("plrPriceUSD", 1);
    EXPECT_EQ(changed.count(), 2) << "other keys are not this screen's business";
}

} // namespace
} // namespace plr::testing
