/*
 * Tests LockModel, the lock screen's logic, through its keypad, its biometric and reset prompts,
 * and its backoff after wrong PINs. Each test first stores the PIN 024680 and the setup flag. It
 * then builds a lock on the virtual scheduler with a FakeLocalAuthentication whose replies wait
 * for answerAll, and runs the scheduler by hand wherever a reply or a timer matters. Parameterised
 * suites vary the stored PIN text, whether biometrics are available and what they answer, and
 * device-owner verification. The backoff tests add a VirtualClock, so waits are kept in wall-clock
 * time that outlasts a rebuilt lock.
 */
#include "screens/access/access_fixture.h"
#include "screens/access/fake_local_authentication.h"

#include "access/pin_backoff.h"
#include "access/pin_store.h"
#include "platform/clock.h"
#include "screens/access/lock_model.h"

#include <QSignalSpy>

#include <thread>

namespace plr::testing {
namespace {

using Policy = LocalAuthentication::Policy;

class LockModelTest : public AccessTest {
protected:
    // The PIN and the flag are written before any lock is built, because a lock reads the stored
    // PIN when it is built, as ReadsTheStoredPinWhenBuilt shows.
    void SetUp() override {
        PinStore(profile.defaults()).save("024680");
        profile.defaults().setBool("wallet_setup_complete", true);
    }
    std::unique_ptr<LockModel> makeLock() {
        // This constructor takes no clock; the backoff tests use the four-argument form in
        // makeTimedLock.
        return std::make_unique<LockModel>(scheduler, profile.defaults(), &auth);
    }

    FakeLocalAuthentication auth;
};

TEST_F(LockModelTest, RightPinUnlocksOnTheSixthDigit) {
    auto lock = makeLock();
    QSignalSpy unlocked(lock.get(), &LockModel::unlockedChanged);
    // Five digits leave the lock closed; the sixth is checked at once, with no scheduler step
    // between the press and the check.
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
    // A wrong PIN keeps all six dots filled and the shake on, so the screen can show the failed
    // entry before it clears.
    EXPECT_EQ(lock->error(), "Incorrect PIN");
    EXPECT_EQ(lock->filledCount(), 6);

    press(*lock, "9"); // a seventh digit while the entry is being cleared
    // The entry clears between 0.49 and 0.51 s after the sixth digit, and the extra 9 pressed in
    // the meantime is not kept.
    scheduler.advance(0.49);
    EXPECT_EQ(lock->filledCount(), 6);
    EXPECT_TRUE(lock->shake());
    scheduler.advance(0.02);
    EXPECT_EQ(lock->filledCount(), 0);
    EXPECT_FALSE(lock->shake());

    press(*lock, "02");
    EXPECT_EQ(lock->error(), "Incorrect PIN") << "stays while the next attempt is typed";
    // Only digits typed after the clear count, so 02 and then 4680 unlock.
    press(*lock, "4680");
    EXPECT_TRUE(lock->unlocked());
}

struct StoredCase {
    const char* name;
    std::optional<std::string> stored; // raw text under "plr_pin"; nullopt: nothing stored
};

class LockStoredPinTest : public LockModelTest, public ::testing::WithParamInterface<StoredCase> {};

// Whatever is stored, whether nothing, an empty string, or plain digits written under the key
// without PinStore::save, none of three PINs opens the lock, not even the plain text itself.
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
        // Each wrong try gets half a second to clear before the next one.
        scheduler.advance(0.5);
    }
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Stored, LockStoredPinTest,
                         ::testing::Values(StoredCase{"Nothing", std::nullopt},
                                           StoredCase{"PlainDigits", "024680"},
                                           StoredCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockModelTest, ReadsTheStoredPinWhenBuilt) {
    auto lock = makeLock();
    // A PIN saved after the lock is built is not seen: 111111 fails and the PIN from SetUp still
    // unlocks.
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
    // Two calls to appear make one prompt when biometrics are available, and none when they are
    // not.
    ASSERT_EQ(auth.asked.size(), GetParam().available ? 1u : 0u);
    if (GetParam().available) {
        EXPECT_EQ(auth.asked[0].first, Policy::biometrics);
        EXPECT_EQ(auth.asked[0].second, "Unlock PLR Wallet");
    }
    auth.answerAll(GetParam().success);
    EXPECT_FALSE(lock->unlocked()) << "the reply moves to the main queue first";
    // runPending delivers the queued reply; only the accepted case unlocks, and no case sets an
    // error.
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
    // The reply is sent from another thread that is joined before the scheduler runs, so the lock
    // can change only when runUntil works through the queue on the test thread.
    std::thread platform([this] { auth.answerAll(true); });
    platform.join();
    EXPECT_TRUE(scheduler.runUntil([&] { return lock->unlocked(); }));
}

TEST_F(LockModelTest, PinPadStaysUsableWhileBiometricsAsk) {
    auth.biometrics = true;
    auto lock = makeLock();
    lock->appear();
    press(*lock, "024680");
    // The right PIN unlocks even while the biometric prompt is still open; the later approval
    // leaves the lock unlocked.
    EXPECT_TRUE(lock->unlocked());
    auth.answerAll(true);
    scheduler.runPending();
    EXPECT_TRUE(lock->unlocked());
}

TEST_F(LockModelTest, BiometricReplyAfterTheScreenIsGoneIsDropped) {
    auth.biometrics = true;
    auto lock = makeLock();
    lock->biometricAuth();
    // The lock is destroyed while its request is still waiting in the fake.
    lock.reset();
    // A later lock screen must not be opened by the approval meant for the one that is gone,
    // and the reply must not touch the freed screen (the sanitizer build checks that part).
    auto next = makeLock();
    // Only the old request is pending: the new lock makes none because nothing called appear or
    // biometricAuth on it.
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
    // A device token, a wallet name and a price are set first, so the test can show that the reset
    // leaves all three alone.
    tokens->generateAndStoreToken();
    profile.keychain().save(DeviceTokenManager::keychainService, DeviceTokenManager::walletNameKey,
                            "w1");
    profile.defaults().setDouble("plrPriceUSD", 0.25);
    const auto token = keychainItem(DeviceTokenManager::tokenKey);

    auth.deviceOwner = GetParam().deviceOwner;
    auto lock = makeLock();
    // Asks for device-owner verification when the adapter can check it; when it cannot, the reset
    // happens straight away, as the NoDeviceAuthAtAll case shows.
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

    // The values are read back as empty once their keys are removed, so negating them tells
    // whether the reset happened.
    EXPECT_EQ(!profile.defaults().stringValue(PinStore::key), GetParam().resets);
    EXPECT_EQ(!profile.defaults().boolValue("wallet_setup_complete"), GetParam().resets);
    EXPECT_EQ(keychainItem(DeviceTokenManager::tokenKey), token);
    EXPECT_EQ(keychainItem(DeviceTokenManager::walletNameKey), "w1");
    EXPECT_EQ(profile.defaults().doubleValue("plrPriceUSD"), 0.25);
    // Neither path unlocks the screen.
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
    // The desktop adapter reports both policies as unavailable, so appear and biometricAuth prompt
    // nothing and the forgot path resets without waiting.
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

// Wrong PINs in a row, in virtual wall-clock time: what each try meets.
class LockBackoffTest : public LockModelTest {
protected:
    // Builds the lock with the fixture's VirtualClock, so waits are measured against its virtual
    // wall-clock time.
    std::unique_ptr<LockModel> makeTimedLock() {
        return std::make_unique<LockModel>(scheduler, profile.defaults(), &auth, clock);
    }
    // Types six digits and lets the wrong entry clear; says what became of the try.
    static std::string attempt(LockModel& lock, VirtualScheduler& scheduler, const char* pin) {
        press(lock, pin);
        if (lock.unlocked())
            return "unlocked";
        // A try counts as wrong when the lock shakes and as refused when it does not, which is
        // what happens while a wait runs. Either way clearDelay then passes, so the entry is
        // cleared before the function returns.
        const bool refused = !lock.shake();
        scheduler.advance(LockModel::clearDelay);
        return refused ? "refused" : "wrong";
    }

    VirtualClock clock{scheduler, 1.8e9};
};

TEST_F(LockBackoffTest, WaitsGrowAfterFiveWrongPinsAndARightPinResets) {
    struct Step {
        double after; // seconds waited before the try
        const char* pin;
        const char* outcome;
        const char* waitText; // after the try
    };
    // After the fifth, sixth, seventh and eighth wrong PINs the wait is 1, 5, 15 and 60 minutes,
    // and it stays at an hour after that. A try during a wait is refused and adds no failure, as
    // the right PIN at try 6 shows.
    const Step steps[] = {
        {0, "111111", "wrong", ""},
        {0, "111111", "wrong", ""},
        {0, "111111", "wrong", ""},
        {0, "111111", "wrong", ""},
        {0, "111111", "wrong", "Too many attempts. Try again in 1:00"},
        {30, "024680", "refused", "Too many attempts. Try again in 0:30"}, // even the right one
        {30, "111111", "wrong", "Too many attempts. Try again in 5:00"},
        {299, "111111", "refused", "Too many attempts. Try again in 0:01"},
        {1, "111111", "wrong", "Too many attempts. Try again in 15:00"},
        {900, "111111", "wrong", "Too many attempts. Try again in 1:00:00"},
        {3600, "111111", "wrong", "Too many attempts. Try again in 1:00:00"},
        {3600, "024680", "unlocked", ""},
    };
    auto lock = makeTimedLock();
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("try " + std::to_string(++i));
        // attempt has already advanced clearDelay after the previous try, so it is subtracted here
        // to make the gap between tries exactly step.after; the first try has no earlier one.
        scheduler.advance(step.after - (i > 1 ? LockModel::clearDelay : 0));
        EXPECT_EQ(attempt(*lock, scheduler, step.pin), step.outcome);
        EXPECT_EQ(lock->waitText().toStdString(), step.waitText);
        // waiting should be true exactly when a wait text is shown.
        EXPECT_EQ(lock->waiting(), *step.waitText != 0);
    }
    // The unlock at the last step resets the stored failure count to zero.
    EXPECT_EQ(PinBackoff(profile.defaults(), clock).failures(), 0);

    // The count starts afresh: the next four wrong PINs cost nothing.
    auto next = makeTimedLock();
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(attempt(*next, scheduler, "111111"), "wrong");
    EXPECT_FALSE(next->waiting());
}

TEST_F(LockBackoffTest, WaitGoesOnAcrossARestartAndCountsDown) {
    {
        auto lock = makeTimedLock();
        // Six wrong PINs, each followed by its full wait so that none is refused, then a seventh
        // that starts a 15-minute wait.
        for (int n = 0; n < 6; ++n) {
            attempt(*lock, scheduler, "111111");
            scheduler.advance(PinBackoff::waitAfter(n + 1));
        }
        attempt(*lock, scheduler, "111111"); // the seventh: 15 minutes
        // With clearDelay already passed, 600 s into the 15-minute wait leaves five minutes when
        // the lock is destroyed.
        scheduler.advance(600 - LockModel::clearDelay);
    }
    scheduler.runPending();

    auto restarted = makeTimedLock();
    QSignalSpy changed(restarted.get(), &LockModel::waitChanged);
    // The rebuilt lock reads the failures from the defaults and the time from the clock, so the
    // wait resumes with five minutes left.
    EXPECT_TRUE(restarted->waiting());
    EXPECT_EQ(restarted->waitText(), "Too many attempts. Try again in 5:00");
    press(*restarted, "0");
    EXPECT_EQ(restarted->filledCount(), 0) << "no digit is taken while waiting";

    scheduler.advance(1);
    EXPECT_EQ(restarted->waitText(), "Too many attempts. Try again in 4:59");
    scheduler.advance(299);
    EXPECT_FALSE(restarted->waiting());
    // 300 changes: one for each of the 299 one-second ticks, plus one when the wait ends.
    EXPECT_EQ(changed.count(), 300) << "one change a second, then the end";
    EXPECT_EQ(scheduler.activeTimers(), 0) << "the countdown stops with the wait";
    EXPECT_EQ(attempt(*restarted, scheduler, "111111"), "wrong");
    // This wrong PIN is the eighth in a row, so its wait is the full hour.
    EXPECT_EQ(restarted->waitText(), "Too many attempts. Try again in 1:00:00");
}

TEST_F(LockBackoffTest, ClockSetBackNeverLengthensTheWait) {
    profile.defaults().setDouble(PinBackoff::failuresKey, 5);
    // The last failure is stamped a day after now, as after the clock was set back, yet five
    // failures still give only their own 60 s rather than a wait counted from that future stamp.
    profile.defaults().setDouble(PinBackoff::lastFailureKey, clock.now() + 86400);
    EXPECT_EQ(PinBackoff(profile.defaults(), clock).secondsLeft(), 60);
    // A damaged count is read as the longest wait, not as none.
    profile.defaults().setDouble(PinBackoff::failuresKey, -3);
    profile.defaults().setDouble(PinBackoff::lastFailureKey, clock.now());
    // 3600 s is the hour-long longest wait seen in the steps above.
    EXPECT_EQ(PinBackoff(profile.defaults(), clock).secondsLeft(), 3600);
}

TEST_F(LockBackoffTest, BiometricUnlockAndForgotPinClearTheCount) {
    // The same sequence runs once for each path; saving the PIN again, building a new lock and
    // clearing asked keep the second round apart from the first.
    for (const bool biometric : {true, false}) {
        SCOPED_TRACE(biometric ? "biometric" : "reset");
        PinStore(profile.defaults()).save("024680");
        auth.biometrics = auth.deviceOwner = true;
        auto lock = makeTimedLock();
        for (int n = 0; n < 5; ++n)
            attempt(*lock, scheduler, "111111");
        ASSERT_TRUE(lock->waiting());
        if (biometric)
            lock->biometricAuth();
        else
            lock->resetWithDeviceAuth();
        auth.answerAll(true);
        scheduler.runPending();
        // Success on either path leaves no failure count in the defaults and ends the wait.
        EXPECT_FALSE(profile.defaults().doubleValue(PinBackoff::failuresKey));
        EXPECT_FALSE(lock->waiting());
        auth.asked.clear();
    }
}

} // namespace
} // namespace plr::testing
