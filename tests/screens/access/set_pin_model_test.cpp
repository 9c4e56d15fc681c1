/*
 * Tests the set-PIN keypad model, driven by press() and by a virtual scheduler that each test
 * advances by hand. A PIN is six digits entered twice. After the sixth digit the model waits
 * briefly, then moves from Enter to Confirm. A matching second entry stores a salted PBKDF2
 * verifier, creates the device token when a token manager is given, and emits finished once. A
 * mismatch shakes for about half a second and restarts from the first entry. A refused disk write
 * shows an error and restarts without finishing.
 */
#include "screens/access/access_fixture.h"

#include "access/pin_store.h"
#include "access/pin_verifier.h"
#include "screens/access/set_pin_model.h"

#include <QSignalSpy>
#include <sqlite3.h>

namespace plr::testing {
namespace {

using Stage = SetPinModel::Stage;

class SetPinModelTest : public AccessTest {
protected:
    // Declared before the spy, because members are initialised in declaration order and the spy
    // needs a constructed model to connect to.
    SetPinModel model{scheduler, profile.defaults(), tokens.get()};
    QSignalSpy finished{&model, &SetPinModel::finished};

    // Reads back the PIN value held in the profile's defaults; an empty string means nothing was
    // saved, which the mismatch, destruction and disk-failure tests check.
    std::string storedPin() { return PinStore(profile.defaults()).load(); }
};

// Nothing has been pressed yet, so all six dots are empty and there is no shake.
TEST_F(SetPinModelTest, StartsAtFirstEntry) {
    EXPECT_EQ(model.stage(), Stage::Enter);
    EXPECT_EQ(model.message(), "Set your PIN");
    EXPECT_EQ(model.dotCount(), 6);
    EXPECT_EQ(model.filledCount(), 0);
    EXPECT_FALSE(model.shake());
}

// One PIN that must round-trip through both entries; name becomes the suffix of the generated test
// name.
struct MatchCase {
    const char* name;
    std::string pin;
};

class SetPinMatchTest : public SetPinModelTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(SetPinMatchTest, SameSixDigitsTwiceStoreAVerifierAndFinishOnce) {
    const std::string pin = GetParam().pin;
    press(model, pin);
    EXPECT_EQ(model.filledCount(), 6);
    EXPECT_EQ(model.stage(), Stage::Enter) << "the sixth dot shows before moving on";
    // The move to Confirm lands after more than 0.14 s and by 0.15 s, since the other tests
    // advance exactly 0.15 s to reach it.
    scheduler.advance(0.14);
    EXPECT_EQ(model.stage(), Stage::Enter);
    scheduler.advance(0.02);
    EXPECT_EQ(model.stage(), Stage::Confirm);
    EXPECT_EQ(model.message(), "Re-enter your PIN");
    EXPECT_EQ(model.filledCount(), 0);

    press(model, pin);
    scheduler.advance(0.15);
    EXPECT_EQ(finished.count(), 1);
    const std::string stored = storedPin();
    // The stored text carries the scheme tag but not the digits, and matches() recomputes the
    // verifier from the given digits to compare.
    EXPECT_NE(stored.find("pbkdf2-sha256$"), std::string::npos);
    EXPECT_EQ(stored.find(pin), std::string::npos) << "the digits are never stored";
    EXPECT_TRUE(pin_verifier::matches(stored, pin));
    // A token appears in the keychain once the PIN is set, because a token manager was passed to
    // the model.
    EXPECT_TRUE(keychainItem(DeviceTokenManager::tokenKey).has_value());

    // Keys after the end change nothing and finish nothing again.
    press(model, "<" + pin.substr(5));
    // The keys above delete one dot and retype the last digit after the model has finished; a
    // whole second covers any step they could schedule, yet finished stays at one.
    scheduler.advance(1);
    EXPECT_EQ(finished.count(), 1);
}

// LeadingZero and AllZeros check that all six characters survive, zeros included, both in storage
// and in matching.
INSTANTIATE_TEST_SUITE_P(Pins, SetPinMatchTest,
                         ::testing::Values(MatchCase{"Plain", "482915"},
                                           MatchCase{"LeadingZero", "012345"},
                                           MatchCase{"AllZeros", "000000"},
                                           MatchCase{"OneDigitRepeated", "777777"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Timeline: 123456 reaches Confirm after 0.15 s. 123457 differs only in its last digit, so after
// its own pause the model shakes with all six dots still filled. The shake is still on 0.49 s
// later and gone by 0.51 s, when stage, message and dots are back at the start.
TEST_F(SetPinModelTest, MismatchShakesThenStartsOverAfterHalfASecond) {
    press(model, "123456");
    scheduler.advance(0.15);
    press(model, "123457");
    scheduler.advance(0.15);
    EXPECT_TRUE(model.shake());
    EXPECT_EQ(model.message(), QStringLiteral("PINs don't match \u2014 try again"));
    EXPECT_EQ(model.filledCount(), 6);

    scheduler.advance(0.49);
    EXPECT_TRUE(model.shake());
    scheduler.advance(0.02);
    EXPECT_FALSE(model.shake());
    EXPECT_EQ(model.stage(), Stage::Enter);
    EXPECT_EQ(model.message(), "Set your PIN");
    EXPECT_EQ(model.filledCount(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(storedPin(), "");

    // The first entry was forgotten too: a new pair of entries decides.
    press(model, "654321");
    // A fresh pair decides. Had 123456 been kept as the first entry, these entries would be
    // compared against it and fail.
    scheduler.advance(0.15);
    press(model, "654321");
    scheduler.advance(0.15);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(pin_verifier::matches(storedPin(), "654321"));
}

// keys uses '<' for delete and '_' for a blank keypad cell that adds nothing; filled is the
// expected dot count.
struct KeysCase {
    const char* name;
    std::string keys;
    int filled;
};

class SetPinKeysTest : public SetPinModelTest, public ::testing::WithParamInterface<KeysCase> {};

// The scheduler is never advanced here, so even a full entry is still at Enter.
TEST_P(SetPinKeysTest, KeypadEditsTheEntry) {
    press(model, GetParam().keys);
    EXPECT_EQ(model.filledCount(), GetParam().filled);
    EXPECT_EQ(model.stage(), Stage::Enter);
}

// DeleteAll trace: 1 and 2 give two dots, then three deletes give one, zero, zero, because
// deleting on empty stays at zero.
INSTANTIATE_TEST_SUITE_P(Keys, SetPinKeysTest,
                         ::testing::Values(KeysCase{"DeleteOnEmpty", "<", 0},
                                           KeysCase{"DeleteAfterThree", "123<", 2},
                                           KeysCase{"DeleteAll", "12<<<", 0},
                                           KeysCase{"BlankCell", "1_2", 2},
                                           KeysCase{"SeventhDigitIgnored", "1234567", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// The seventh digit '9' arrives during the pause after the sixth and is dropped, so both entries
// are 111111 and that is the PIN stored.
TEST_F(SetPinModelTest, SeventhDigitInThePauseIsNotPartOfThePin) {
    press(model, "1111119");
    scheduler.advance(0.15);
    press(model, "1111119");
    scheduler.advance(0.15);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(pin_verifier::matches(storedPin(), "111111"));
}

// '<' during the pause removes the sixth dot and cancels the move, so a full second later the
// entry is still five dots. Typing 7 makes it 123457, which then moves on, and the confirmation
// must equal that edited value.
TEST_F(SetPinModelTest, DeleteInThePauseKeepsTheShortEntryFromMovingOn) {
    press(model, "123456<");
    scheduler.advance(1);
    EXPECT_EQ(model.stage(), Stage::Enter);
    EXPECT_EQ(model.filledCount(), 5);
    press(model, "7");
    scheduler.advance(0.15);
    EXPECT_EQ(model.stage(), Stage::Confirm);
    press(model, "123457");
    scheduler.advance(0.15);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(SetPinModelTest, SettingAgainReplacesThePinAndKeepsTheDeviceToken) {
    press(model, "111111");
    scheduler.advance(0.15);
    press(model, "111111");
    scheduler.advance(0.15);
    const auto token = keychainItem(DeviceTokenManager::tokenKey);
    ASSERT_TRUE(token);

    // A second model on the same profile replaces the verifier. The token from the first setting
    // is compared unchanged, so no new one is made.
    SetPinModel again(scheduler, profile.defaults(), tokens.get());
    press(again, "222222");
    scheduler.advance(0.15);
    press(again, "222222");
    scheduler.advance(0.15);
    EXPECT_TRUE(pin_verifier::matches(storedPin(), "222222"));
    EXPECT_FALSE(pin_verifier::matches(storedPin(), "111111"));
    EXPECT_EQ(keychainItem(DeviceTokenManager::tokenKey), token);
}

TEST_F(SetPinModelTest, WorksWithoutDeviceIdentity) {
    // With nullptr in place of the token manager, the PIN still finishes and no token item is
    // written.
    SetPinModel bare(scheduler, profile.defaults(), nullptr);
    QSignalSpy done(&bare, &SetPinModel::finished);
    press(bare, "135790");
    scheduler.advance(0.15);
    press(bare, "135790");
    scheduler.advance(0.15);
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(keychainItem(DeviceTokenManager::tokenKey));
}

// The model is destroyed while its move to Confirm is still queued; advancing past that step must
// not touch it, and nothing is stored.
TEST_F(SetPinModelTest, PendingStepsOfADestroyedScreenDoNothing) {
    auto shortLived = std::make_unique<SetPinModel>(scheduler, profile.defaults(), tokens.get());
    press(*shortLived, "123456");
    shortLived.reset();
    scheduler.advance(1);
    EXPECT_EQ(storedPin(), "");
}

} // namespace
} // namespace plr::testing

namespace plr::testing {
namespace {

// The disk refuses the PIN's row, as a full or read-only disk would.
void refusePinWrites(const std::string& dbPath) {
    // Opens its own connection to the profile's database file. It adds a trigger that aborts any
    // insert into defaults whose key reads as plr_pin; the CAST lets the match hold whether the
    // key is stored as text or blob.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db,
                                "CREATE TRIGGER refuse_pin BEFORE INSERT ON defaults "
                                "WHEN CAST(NEW.key AS TEXT) = 'plr_pin' "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                                nullptr, nullptr, &error);
    // Prints the SQLite error text if the trigger could not be created; sqlite3_free accepts a
    // null pointer.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST_F(SetPinModelTest, APinThatCannotBeStoredSaysSoAndStaysOnTheScreen) {
    // Every PIN write now fails, so the confirmation below cannot be saved.
    refusePinWrites(profile.dbPath());
    press(model, "135790");
    scheduler.advance(0.15);
    press(model, "135790");
    scheduler.advance(0.15);

    // Failure neither finishes nor keeps the entries: the model reports an error and resets to an
    // empty first entry.
    EXPECT_EQ(finished.count(), 0) << "no wallet without a PIN that unlocks it";
    EXPECT_EQ(storedPin(), "");
    EXPECT_FALSE(model.error().isEmpty());
    EXPECT_EQ(model.stage(), Stage::Enter);
    EXPECT_EQ(model.filledCount(), 0);

    // Once the disk takes it, the same screen finishes and the message goes.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(profile.dbPath().c_str(), &db), SQLITE_OK);
    // Dropping the trigger lets later inserts through on the same database the model writes to.
    sqlite3_exec(db, "DROP TRIGGER refuse_pin", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    press(model, "135790");
    scheduler.advance(0.15);
    // The error clears as soon as a new first entry completes, before the confirmation.
    EXPECT_EQ(model.error(), "");
    press(model, "135790");
    scheduler.advance(0.15);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(pin_verifier::matches(storedPin(), "135790"));
}

} // namespace
} // namespace plr::testing
