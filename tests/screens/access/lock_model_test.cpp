#include "screens/access/access_fixture.h"
#include "screens/access/fake_local_authentication.h"

#include "access/pin_store.h"
#include "screens/access/lock_model.h"

#include <QSignalSpy>

#include <thread>

namespace plr::testing {
namespace {

using Policy = LocalAuthentication::Policy;

class LockModelTest : public AccessTest {
protected:
    void SetUp() override {
        PinStore(profile.defaults()).save("024680");
        profile.defaults().setBool("wallet_setup_complete", true);
    }
    std::unique_ptr<LockModel> makeLock() {
        return std::make_unique<LockModel>(scheduler, profile.defaults(), &auth);
    }

    FakeLocalAuthentication auth;
};

TEST_F(LockModelTest, RightPinUnlocksOnTheSixthDigit) {
    auto lock = makeLock();
    QSignalSpy unlocked(lock.get(), &LockModel::unlockedChanged);
    press(*lock, "02468");
    EXPECT_FALSE(lock->unlocked());
    press(*lock, "0");
    EXPECT_TRUE(lock->unlocked()) << "no pause before checking";
    EXPECT_EQ(unlocked.count(), 1);
    EXPECT_EQ(lock->error(), "");
}

TEST_F(LockModelTest, WrongPinShakesAndClearsAfterHalfASecondKeepingTheMessage) {
    auto lock = makeLock();
    press(*lock, "024681");
    EXPECT_FALSE(lock->unlocked());
    EXPECT_TRUE(lock->shake());
    EXPECT_EQ(lock->error(), "Incorrect PIN");
    EXPECT_EQ(lock->filledCount(), 6);

    press(*lock, "9"); // a seventh digit while the entry is being cleared
    scheduler.advance(0.49);
    EXPECT_EQ(lock->filledCount(), 6);
    EXPECT_TRUE(lock->shake());
    scheduler.advance(0.02);
    EXPECT_EQ(lock->filledCount(), 0);
    EXPECT_FALSE(lock->shake());

    press(*lock, "02");
    EXPECT_EQ(lock->error(), "Incorrect PIN") << "stays while the next attempt is typed";
    press(*lock, "4680");
    EXPECT_TRUE(lock->unlocked());
}

struct StoredCase {
    const char* name;
    std::optional<std::string> stored; // raw text under "plr_pin"; nullopt: nothing stored
};

class LockStoredPinTest : public LockModelTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(LockStoredPinTest, NoSixDigitsOpenAnUnusableStoredPin) {
    if (GetParam().stored)
        profile.defaults().setString(PinStore::key, *GetParam().stored);
    else
        profile.defaults().remove(PinStore::key);
    auto lock = makeLock();
    for (const std::string attempt : {"024680", "000000", "123456"}) {
        press(*lock, attempt);
        EXPECT_FALSE(lock->unlocked()) << attempt;
        EXPECT_EQ(lock->error(), "Incorrect PIN");
        scheduler.advance(0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, LockStoredPinTest,
                         ::testing::Values(StoredCase{"Nothing", std::nullopt},
                                           StoredCase{"PlainDigits", "024680"},
                                           StoredCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockModelTest, ReadsTheStoredPinWhenBuilt) {
    auto lock = makeLock();
    PinStore(profile.defaults()).save("111111");
    press(*lock, "111111");
    EXPECT_FALSE(lock->unlocked());
    scheduler.advance(0.5);
    press(*lock, "024680");
    EXPECT_TRUE(lock->unlocked());
}

struct BiometricCase {
    const char* name;
    bool available;
    bool success;
    bool unlocks;
};

class LockBiometricTest : public LockModelTest,
                          public ::testing::WithParamInterface<BiometricCase> {};

TEST_P(LockBiometricTest, AppearingOffersBiometricsOnce) {
    auth.biometrics = GetParam().available;
    auto lock = makeLock();
    lock->appear();
    lock->appear();
    ASSERT_EQ(auth.asked.size(), GetParam().available ? 1u : 0u);
    if (GetParam().available) {
        EXPECT_EQ(auth.asked[0].first, Policy::biometrics);
        EXPECT_EQ(auth.asked[0].second, "Unlock PLR Wallet");
    }
    auth.answerAll(GetParam().success);
    EXPECT_FALSE(lock->unlocked()) << "the reply moves to the main queue first";
    scheduler.runPending();
    EXPECT_EQ(lock->unlocked(), GetParam().unlocks);
    EXPECT_EQ(lock->error(), "");
}

INSTANTIATE_TEST_SUITE_P(Biometrics, LockBiometricTest,
                         ::testing::Values(BiometricCase{"Unavailable", false, true, false},
                                           BiometricCase{"Accepted", true, true, true},
                                           BiometricCase{"Refused", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockModelTest, BiometricReplyFromAnotherThreadUnlocksOnTheMainQueue) {
    auth.biometrics = true;
    auto lock = makeLock();
    lock->biometricAuth();
    std::thread platform([this] { auth.answerAll(true); });
    platform.join();
    EXPECT_TRUE(scheduler.runUntil([&] { return lock->unlocked(); }));
}

TEST_F(LockModelTest, PinPadStaysUsableWhileBiometricsAsk) {
    auth.biometrics = true;
    auto lock = makeLock();
    lock->appear();
    press(*lock, "024680");
    EXPECT_TRUE(lock->unlocked());
    auth.answerAll(true);
    scheduler.runPending();
    EXPECT_TRUE(lock->unlocked());
}

TEST_F(LockModelTest, BiometricReplyAfterTheScreenIsGoneIsDropped) {
    auth.biometrics = true;
    auto lock = makeLock();
    lock->biometricAuth();
    lock.reset();
    // A later lock screen must not be opened by the approval meant for the one that is gone,
    // and the reply must not touch the freed screen (the sanitizer build checks that part).
    auto next = makeLock();
    ASSERT_EQ(auth.pending.size(), 1u);
    auth.answerAll(true);
    scheduler.runPending();
    EXPECT_FALSE(next->unlocked());
}

struct ResetCase {
    const char* name;
    bool deviceOwner;
    std::optional<bool> reply; // nullopt: no prompt expected
    bool resets;
};

class LockResetTest : public LockModelTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(LockResetTest, ForgotPinRemovesPinAndSetupFlagOnly) {
    tokens->generateAndStoreToken();
    profile.keychain().save(DeviceTokenManager::keychainService, DeviceTokenManager::walletNameKey,
                            "w1");
    profile.defaults().setDouble("plrPriceUSD", 0.25);
    const auto token = keychainItem(DeviceTokenManager::tokenKey);

    auth.deviceOwner = GetParam().deviceOwner;
    auto lock = makeLock();
    lock->resetWithDeviceAuth();
    if (GetParam().reply) {
        ASSERT_EQ(auth.asked.size(), 1u);
        EXPECT_EQ(auth.asked[0].first, Policy::deviceOwner);
        EXPECT_EQ(auth.asked[0].second, "Verify identity to reset your PLR PIN");
        EXPECT_TRUE(profile.defaults().stringValue(PinStore::key)) << "nothing before the reply";
        auth.answerAll(*GetParam().reply);
        scheduler.runPending();
    } else {
        EXPECT_TRUE(auth.asked.empty());
    }

    EXPECT_EQ(!profile.defaults().stringValue(PinStore::key), GetParam().resets);
    EXPECT_EQ(!profile.defaults().boolValue("wallet_setup_complete"), GetParam().resets);
    EXPECT_EQ(keychainItem(DeviceTokenManager::tokenKey), token);
    EXPECT_EQ(keychainItem(DeviceTokenManager::walletNameKey), "w1");
    EXPECT_EQ(profile.defaults().doubleValue("plrPriceUSD"), 0.25);
    EXPECT_FALSE(lock->unlocked());
}

INSTANTIATE_TEST_SUITE_P(Reset, LockResetTest,
                         ::testing::Values(ResetCase{"NoDeviceAuthAtAll", false, std::nullopt,
                                                     true},
                                           ResetCase{"OwnerVerified", true, true, true},
                                           ResetCase{"OwnerNotVerified", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockModelTest, LinuxAdapterOffersNothingSoForgotPinResetsAtOnce) {
    NoLocalAuthentication desktop;
    EXPECT_FALSE(desktop.canEvaluate(Policy::biometrics));
    EXPECT_FALSE(desktop.canEvaluate(Policy::deviceOwner));
    LockModel lock(scheduler, profile.defaults(), &desktop);
    lock.appear();
    lock.biometricAuth();
    scheduler.runPending();
    EXPECT_FALSE(lock.unlocked());
    lock.resetWithDeviceAuth();
    EXPECT_FALSE(profile.defaults().stringValue(PinStore::key));
    EXPECT_FALSE(profile.defaults().boolValue("wallet_setup_complete"));
}

} // namespace
} // namespace plr::testing
