/*
 * Tests RecoverWalletModel, which gathers twelve recovery words and, on submit, stores them as one
 * phrase in the profile's keychain after a half-second loading period on the virtual scheduler.
 * Parameterised cases fix how each typed word becomes the stored text. The other tests cover the
 * submit guard, the timing of loading and the setPin cover, how long the error message lasts, and
 * cells outside the range.
 */
#include "screens/access/access_fixture.h"

#include "screens/access/recover_wallet_model.h"

#include <QSignalSpy>

namespace plr::testing {
namespace {

class RecoverWalletModelTest : public AccessTest {
protected:
    // The model gets the fixture's scheduler and keychain, so loading time is virtual and the
    // stored phrase can be read back with keychainItem.
    RecoverWalletModel model{scheduler, profile.keychain()};

    // Writes each word into the cell of the same index and leaves any cells past the list's end as
    // they were.
    void type(const std::vector<QString>& words) {
        for (int i = 0; i < static_cast<int>(words.size()); ++i)
            model.setWord(i, words[i]);
    }
    std::optional<std::string> storedPhrase() {
        return keychainItem(RecoverWalletModel::phraseKey);
    }
};

// Gives twelve words, first followed by w2 to w12, so only the first word differs between cases.
std::vector<QString> twelve(const QString& first = QStringLiteral("abandon")) {
    std::vector<QString> words{first};
    for (int i = 2; i <= 12; ++i)
        words.push_back(QStringLiteral("w%1").arg(i));
    return words;
}

TEST_F(RecoverWalletModelTest, StartsEmptyWithNumberedCells) {
    EXPECT_EQ(model.words(), QStringList(12, QString()));
    EXPECT_EQ(model.wordLabels().first(), "1.");
    EXPECT_EQ(model.wordLabels().last(), "12.");
    EXPECT_EQ(model.wordLabels().size(), 12);
    EXPECT_FALSE(model.canSubmit());
    EXPECT_EQ(model.submitTitle(), "Recover Wallet");
    EXPECT_EQ(model.errorMsg(), "");
}

struct PhraseCase {
    const char* name;
    QString firstWord;
    std::string stored;
};

class RecoverPhraseTest : public RecoverWalletModelTest,
                          public ::testing::WithParamInterface<PhraseCase> {};

TEST_P(RecoverPhraseTest, TwelveWordsAreStoredInTheKeychainAsTyped) {
    type(twelve(GetParam().firstWord));
    EXPECT_EQ(model.words().first(), GetParam().firstWord) << "kept as typed";
    ASSERT_TRUE(model.canSubmit());
    model.recoverWallet();
    // The stored phrase is the twelve words joined by single spaces, each lowered but otherwise
    // untouched.
    EXPECT_EQ(storedPhrase(), GetParam().stored + " w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12");
    EXPECT_FALSE(profile.defaults().stringValue(RecoverWalletModel::phraseKey))
        << "never in the defaults store";
}

// Lowering applies to non-ASCII letters too, with the expected text given as UTF-8 bytes.
// Surrounding spaces are kept, so a word of one space counts as filled and is stored as a space.
INSTANTIATE_TEST_SUITE_P(
    Phrases, RecoverPhraseTest,
    ::testing::Values(PhraseCase{"Plain", "abandon", "abandon"},
                      PhraseCase{"CapitalsLowered", "AbAnDoN", "abandon"},
                      PhraseCase{"SurroundingSpacesKept", " abandon ", " abandon "},
                      PhraseCase{"SingleSpaceCounts", " ", " "},
                      PhraseCase{"NonAsciiLowered", QStringLiteral("\u00C9T\u00C9"),
                                 "\xC3\xA9t\xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecoverWalletModelTest, AnyEmptyWordDisablesSubmitAndTheCheckStandsOnItsOwn) {
    for (int empty = 0; empty < 12; ++empty) {
        // Each round refills all twelve cells and then empties one, so every position is checked
        // on its own; the submit then reports the error without loading or storing anything.
        type(twelve());
        model.setWord(empty, QString());
        EXPECT_FALSE(model.canSubmit()) << empty;
        model.recoverWallet();
        EXPECT_EQ(model.errorMsg(), "Please enter all 12 words");
        EXPECT_FALSE(model.isLoading());
        EXPECT_FALSE(storedPhrase());
    }
    // No submit started loading, so letting time pass raises no setPin cover.
    scheduler.advance(1);
    EXPECT_FALSE(model.goSetPin());
}

TEST_F(RecoverWalletModelTest, LoadsForHalfASecondThenCoversWithPinSetup) {
    QSignalSpy goSetPin(&model, &RecoverWalletModel::goSetPinChanged);
    type(twelve());
    model.recoverWallet();
    EXPECT_TRUE(model.isLoading());
    EXPECT_EQ(model.submitTitle(), "Recovering...");
    EXPECT_FALSE(model.canSubmit()) << "no second tap while loading";

    // The cover rises between 0.49 and 0.51 s after the submit, in the same step that ends
    // loading, and its signal fires once.
    scheduler.advance(0.49);
    EXPECT_FALSE(model.goSetPin());
    scheduler.advance(0.02);
    EXPECT_FALSE(model.isLoading());
    EXPECT_TRUE(model.goSetPin());
    EXPECT_EQ(goSetPin.count(), 1);
    EXPECT_EQ(model.submitTitle(), "Recover Wallet");
}

TEST_F(RecoverWalletModelTest, ErrorStaysUntilTheNextFailedCheckAndASecondRecoveryReplaces) {
    model.recoverWallet();
    EXPECT_EQ(model.errorMsg(), "Please enter all 12 words");
    type(twelve("first"));
    model.recoverWallet();
    EXPECT_EQ(model.errorMsg(), "Please enter all 12 words") << "not cleared by a good submit";
    // Lets the first recovery finish before a second model submits.
    scheduler.advance(0.5);

    // A second model writing to the same keychain replaces the first phrase rather than adding to
    // it.
    RecoverWalletModel second(scheduler, profile.keychain());
    for (int i = 0; i < 12; ++i)
        second.setWord(i, QStringLiteral("Second"));
    second.recoverWallet();
    EXPECT_EQ(storedPhrase(), "second second second second second second second second second "
                              "second second second");
}

TEST_F(RecoverWalletModelTest, OutOfRangeCellsAreIgnored) {
    // Indices below 0, or of 12 and above, change no cell.
    model.setWord(-1, QStringLiteral("x"));
    model.setWord(12, QStringLiteral("x"));
    EXPECT_EQ(model.words(), QStringList(12, QString()));
}

} // namespace
} // namespace plr::testing
