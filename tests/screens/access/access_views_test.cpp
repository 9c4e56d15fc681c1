/*
 * Drives the real access QML screens in a headless QQuickView, finding items by objectName and
 * clicking their centres as a person would. It then checks the screen text and what the screens
 * wrote to the profile's defaults and keychain. The fixture installs AppServices pointing at the
 * test scheduler, a virtual clock and an authentication adapter that offers nothing, so timed
 * transitions happen only through scheduler.advance. TearDown clears the view before uninstalling
 * the services, and fails the test if any QML warning was seen while it ran.
 */
#include "screens/access/access_fixture.h"

#include "access/local_authentication.h"
#include "access/pin_backoff.h"
#include "access/pin_store.h"
#include "access/pin_verifier.h"
#include "app/app_services.h"
#include "platform/clock.h"
#include "support/qml_warnings.h"
#include "ui/app_style.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

namespace plr::testing {
namespace {

// The real views, rendered headless, pressed by objectName as a person would.
class AccessViewsTest : public AccessTest {
protected:
    // Declared before view_, so it exists before any QML is loaded and can gather the warnings
    // that TearDown checks.
    QmlWarnings warnings_;
    // The app style is applied once for the suite, before any view in it is built.
    static void SetUpTestSuite() { applyAppStyle(); }

    void SetUp() override {
        // services_ is filled in before it is installed, and it is installed before any view loads
        // a screen.
        services_.clock = &clock_;
        AppServices::install(&services_);
        view_.setResizeMode(QQuickView::SizeRootObjectToView);
        // A fixed phone-sized window of 390 by 844 keeps layouts, and so the click centres, the
        // same on every run.
        view_.resize(390, 844);
    }
    void TearDown() override {
        // The source is cleared before the services are uninstalled, so the screen is torn down
        // while the services it may read are still present.
        view_.setSource({});
        AppServices::install(nullptr);
        EXPECT_TRUE(warnings_.seen().isEmpty()) << warnings_.seen().join('\n').toStdString();
    }

    QQuickItem* show(const QString& file) {
        // Adds qrc:/ as an import path so the screen's imports resolve from the bundled resources.
        view_.engine()->addImportPath(QStringLiteral("qrc:/"));
        view_.setSource(QUrl(QStringLiteral("qrc:/Pelorin/Screens/Access/") + file));
        // EXPECT rather than ASSERT, because a gtest fatal assertion cannot be used in a helper
        // that returns a value.
        EXPECT_EQ(view_.status(), QQuickView::Ready);
        view_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
        return view_.rootObject();
    }

    // A depth-first search from the content item that skips invisible subtrees, so an item counts
    // as found only when it and all its ancestors are visible; the buttons of a hidden screen stay
    // out of reach.
    QQuickItem* find(const QString& name, QQuickItem* from = nullptr) {
        QQuickItem* root = from ? from : view_.contentItem();
        if (root->objectName() == name && root->isVisible())
            return root;
        // Later children are drawn on top: a cover wins over what it covers.
        const auto children = root->childItems();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!(*it)->isVisible())
                continue;
            if (QQuickItem* found = find(name, *it))
                return found;
        }
        return nullptr;
    }

    // Returns false instead of failing when the item is missing or disabled, so tests can assert
    // either way. The click lands at the item's centre in scene coordinates, so whatever is drawn
    // on top at that point receives it.
    bool click(const QString& name) {
        QQuickItem* item = find(name);
        if (!item || !item->isEnabled())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view_, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    void typeText(const std::string& text) {
        for (char c : text)
            QTest::keyClick(&view_, c);
    }

    // Keys are found by the name pinKey followed by the digit; a failed ASSERT in this void helper
    // returns only from the helper and prints the digit that was missing.
    void tapPin(const std::string& digits) {
        for (char digit : digits)
            ASSERT_TRUE(click(QStringLiteral("pinKey") + QChar(digit))) << digit;
    }

    // Returns an empty string when no visible item has the name, so a text check on a hidden item
    // compares against empty.
    QString text(const QString& name) {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }

    // Enters the PIN, waits 0.15 s of virtual time for the screen to move on, checks the
    // confirmation prompt, then enters the PIN again.
    void choosePin(const std::string& pin) {
        tapPin(pin);
        scheduler.advance(0.15);
        EXPECT_EQ(text("setPinMessage"), "Re-enter your PIN");
        tapPin(pin);
        scheduler.advance(0.15);
    }

    NoLocalAuthentication desktopAuth_;
    VirtualClock clock_{scheduler, 1.8e9};
    // services_ uses the profile and tokens from the base class, which are built first because
    // base subobjects come before members, and clock_, which is declared above it.
    AppServices services_{scheduler, profile.defaults(), profile.keychain(), tokens.get(),
                          nullptr,   &desktopAuth_};
    // view_ is the last member, so it is destroyed first, before the services and the clock it may
    // use.
    QQuickView view_;
};

TEST_F(AccessViewsTest, CreateWalletThenPinTwiceCompletesSetup) {
    show(QStringLiteral("IntroView.qml"));
    EXPECT_FALSE(find(QStringLiteral("setPinView")));
    ASSERT_TRUE(click(QStringLiteral("createWalletButton")));
    ASSERT_TRUE(find(QStringLiteral("setPinView")));
    EXPECT_EQ(text("setPinMessage"), "Set your PIN");
    // find still reports the recover button because it is visible, but the click at its centre
    // lands on the setup cover drawn above it.
    ASSERT_TRUE(click(QStringLiteral("recoverWalletButton")));
    EXPECT_FALSE(find(QStringLiteral("recoverWalletView"))) << "the cover takes the tap";

    // 120, delete, then 0456 gives 120456 as the first entry; the confirmation 120455 differs in
    // its last digit, so the mismatch message appears.
    tapPin("120");
    ASSERT_TRUE(click(QStringLiteral("pinKeyDelete")));
    EXPECT_FALSE(click(QStringLiteral("pinKeyBlank"))) << "the blank cell is disabled";
    tapPin("0456");
    scheduler.advance(0.15);
    tapPin("120455");
    scheduler.advance(0.15);
    EXPECT_EQ(text("setPinMessage"), QStringLiteral("PINs don't match \u2014 try again"));
    // Another half second later the message returns to the first prompt.
    scheduler.advance(0.5);
    EXPECT_EQ(text("setPinMessage"), "Set your PIN");

    choosePin("120456");
    EXPECT_EQ(profile.defaults().boolValue("wallet_setup_complete"), true);
    // The saved PIN is checked through pin_verifier rather than compared as text, so the test does
    // not depend on how PinStore writes it.
    EXPECT_TRUE(pin_verifier::matches(PinStore(profile.defaults()).load(), "120456"));
}

TEST_F(AccessViewsTest, RecoveryStoresThePhraseThenPinSetupCompletesSetup) {
    show(QStringLiteral("IntroView.qml"));
    ASSERT_TRUE(click(QStringLiteral("recoverWalletButton")));
    ASSERT_TRUE(find(QStringLiteral("recoverWalletView")));
    EXPECT_FALSE(click(QStringLiteral("recoverSubmitButton"))) << "disabled while words are empty";

    // Word 0 is typed as Orbit and the others as w1 to w11; the keychain entry at the end has the
    // first word lowered and all twelve joined by single spaces, while the field keeps the
    // capital.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(click(QStringLiteral("wordField%1").arg(i)));
        typeText(i == 0 ? "Orbit" : "w" + std::to_string(i));
    }
    EXPECT_EQ(text("wordField0"), "Orbit");
    ASSERT_TRUE(click(QStringLiteral("recoverSubmitButton")));
    EXPECT_EQ(text("recoverSubmitButton"), "Recovering...");
    // The submit button is disabled while recovery runs, so a second tap is refused.
    EXPECT_FALSE(click(QStringLiteral("recoverSubmitButton")));
    scheduler.advance(0.5);
    ASSERT_TRUE(find(QStringLiteral("setPinView")));

    choosePin("999000");
    EXPECT_EQ(profile.defaults().boolValue("wallet_setup_complete"), true);
    EXPECT_EQ(keychainItem("plr_seed_phrase"), "orbit w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11");
}

TEST_F(AccessViewsTest, RecoveryBackButtonReturnsToTheIntro) {
    show(QStringLiteral("IntroView.qml"));
    ASSERT_TRUE(click(QStringLiteral("recoverWalletButton")));
    ASSERT_TRUE(click(QStringLiteral("recoverBackButton")));
    EXPECT_FALSE(find(QStringLiteral("recoverWalletView")));
    EXPECT_TRUE(find(QStringLiteral("createWalletButton")));
}

TEST_F(AccessViewsTest, LockShowsIncorrectPinThenUnlocks) {
    PinStore(profile.defaults()).save("314159");
    QQuickItem* lock = show(QStringLiteral("LockView.qml"));
    // Uses the SIGNAL macro because the unlocked signal belongs to the QML root item, which offers
    // no C++ member pointer to pass.
    QSignalSpy unlocked(lock, SIGNAL(unlocked()));

    EXPECT_FALSE(find(QStringLiteral("lockError")));
    tapPin("314150");
    EXPECT_EQ(text("lockError"), "Incorrect PIN");
    // The error shows straight after the sixth digit; the half second lets the wrong entry clear
    // before the right one is tapped.
    scheduler.advance(0.5);
    tapPin("314159");
    EXPECT_EQ(unlocked.count(), 1);
    EXPECT_TRUE(click(QStringLiteral("biometricButton"))) << "shown, does nothing here";
}

TEST_F(AccessViewsTest, LockWaitsAfterFiveWrongPinsWithTheKeypadOff) {
    PinStore(profile.defaults()).save("314159");
    show(QStringLiteral("LockView.qml"));
    EXPECT_FALSE(find(QStringLiteral("lockWait")));
    // Each wrong entry is followed by half a second so it clears before the next; the fifth starts
    // a 60-second wait.
    for (int n = 0; n < 5; ++n) {
        tapPin("000000");
        scheduler.advance(0.5);
    }
    EXPECT_EQ(text("lockWait"), "Too many attempts. Try again in 1:00");
    EXPECT_FALSE(click(QStringLiteral("pinKey3"))) << "the keypad is off while waiting";
    // The countdown follows virtual time: 30 s into the wait it reads 0:30, and at 60 s the wait
    // notice is gone.
    scheduler.advance(30);
    EXPECT_EQ(text("lockWait"), "Too many attempts. Try again in 0:30");
    scheduler.advance(30);
    EXPECT_FALSE(find(QStringLiteral("lockWait")));
    tapPin("314159");
    // A right PIN after the wait leaves no failure count in the defaults.
    EXPECT_FALSE(profile.defaults().doubleValue(PinBackoff::failuresKey));
}

TEST_F(AccessViewsTest, ForgotPinWithoutDeviceAuthResetsAtOnce) {
    PinStore(profile.defaults()).save("314159");
    profile.defaults().setBool("wallet_setup_complete", true);
    show(QStringLiteral("LockView.qml"));
    // With the desktop adapter offering no device authentication, the forgot button resets at
    // once, removing both the stored PIN and the setup flag without a prompt.
    ASSERT_TRUE(click(QStringLiteral("forgotPinButton")));
    EXPECT_FALSE(profile.defaults().stringValue(PinStore::key));
    EXPECT_FALSE(profile.defaults().boolValue("wallet_setup_complete"));
}

} // namespace
} // namespace plr::testing
