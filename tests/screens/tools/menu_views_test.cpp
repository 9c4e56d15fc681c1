/*
 * Drives the whole app headless from the lock screen on: each test saves a PIN and marks setup
 * done, loads RootView.qml, unlocks by tapping PIN keys, and then presses items by objectName
 * through QuickViewDriver. The shows helper flushes deferred deletions and settles before it looks
 * an item up, so a screen a loader swapped out is really gone. The tapRow helper finds a row in a
 * list's ToolRowsModel and scrolls it into view before clicking it. The scheduler advances virtual
 * time past error displays and the lockout wait. MenuReachTest runs one case per side-menu or
 * settings row and checks that each row opens its page or selects its tab.
 */
#include "access/pin_store.h"
#include "access/pin_verifier.h"
#include "access/setup_flag.h"
#include "menu_fixture.h"
#include "screens/tools/tool_rows_model.h"
#include "screens/wallet/main_view_model.h"
#include "support/quick_view_driver.h"
#include "ui/app_style.h"

#include <QQuickItem>
#include <QTest>

namespace plr::testing {
namespace {

// Saved in SetUp and used by unlock by default; the change-PIN test checks that it stops working
// once a new PIN is set.
constexpr const char* kPin = "314159";

// The app from the lock screen on, rendered headless and pressed by objectName as a person
// would, over a node in miniature.
class MenuViewsTest : public MenuTest {
protected:
    // Once per process: the style cannot change after the first view loaded.
    static void SetUpTestSuite() {
        // A function-local static runs its initialiser once per process. SetUpTestSuite runs once
        // for each suite, and MenuReachTest derives from this fixture, so the static keeps
        // applyAppStyle from running a second time.
        static const bool styled = (applyAppStyle(), true);
        (void)styled;
    }

    // Both are written to the core's defaults before any view loads, so RootView has a stored PIN
    // to check taps against.
    void SetUp() override {
        PinStore(core->defaults()).save(kPin);
        SetupFlag(core->defaults()).markComplete();
    }

    // The lock screen, then the main screen once `pin` unlocks.
    void launch() {
        driver.show("qrc:/Pelorin/RootView.qml");
        ASSERT_TRUE(shows("lockView"));
    }
    // A test that passes another PIN expects that PIN, and not kPin, to open the main screen.
    void unlock(const std::string& pin = kPin) {
        tapPin(pin);
        ASSERT_TRUE(shows("mainView"));
    }

    // Screens swap through a loader's deferred deletion: let it happen.
    bool shows(const QString& name) {
        // Flushing DeferredDelete destroys items queued with deleteLater. Without it, find could
        // still return the screen a loader just replaced, and an EXPECT_FALSE(shows(...)) would
        // fail on a stale item.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        driver.settle();
        return driver.find(name) != nullptr;
    }

    // Each character picks the key named "pinKey" plus that character; for example, '3' presses
    // "pinKey3". The failing digit is printed with the assertion.
    void tapPin(const std::string& digits) {
        for (char digit : digits)
            ASSERT_TRUE(driver.click(QStringLiteral("pinKey") + QChar(digit))) << digit;
    }

    // Scrolls a tools list until the row is in view, then taps it.
    bool tapRow(const QString& list, const QString& itemName) {
        // Returns false if there is no list by that name, if its model is not a ToolRowsModel, or
        // if no row carries itemName.
        QQuickItem* view = driver.find(list);
        if (!view)
            return false;
        auto* rows = view->property("model").value<ToolRowsModel*>();
        if (!rows)
            return false;
        for (int i = 0; i < rows->rowCount(); ++i) {
            // The row index found here is the same index the ListView uses for its delegates, so
            // it can be passed straight to positionViewAtIndex.
            if (rows->rows()[size_t(i)].itemName != itemName)
                continue;
            // Mode 2 (ListView.Contain) scrolls only as far as needed to bring the whole row into
            // view. A row far down the list may have no delegate until it is scrolled near, so
            // clicking it by name would find nothing.
            QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, i),
                                      Q_ARG(int, 2 /* ListView.Contain */));
            // Lets the scroll finish and the delegate appear before the click looks it up.
            driver.settle();
            return driver.click(itemName);
        }
        return false;
    }

    void openMenu() {
        ASSERT_TRUE(driver.click("sideMenuButton"));
        ASSERT_TRUE(shows("sideMenu"));
    }

    // Reads the MainViewModel that mainView exposes as its model. Tab(-1) is returned when the
    // main screen or its model is gone, so callers get a comparable value instead of dereferencing
    // null.
    MainViewModel::Tab selectedTab() {
        QQuickItem* main = driver.find("mainView");
        auto* model = main ? main->property("model").value<MainViewModel*>() : nullptr;
        return model ? model->selectedTab() : MainViewModel::Tab(-1);
    }

    // Owns the window that every helper finds and clicks items in.
    QuickViewDriver driver;
};

TEST_F(MenuViewsTest, LockWalletReturnsToTheLockScreenAndThePinUnlocksAgain) {
    launch();
    unlock();
    openMenu();
    ASSERT_TRUE(tapRow("sideMenuList", "menuLock"));
    EXPECT_TRUE(shows("lockView"));
    EXPECT_FALSE(shows("mainView"));
    EXPECT_FALSE(shows("sideMenu"));
    // A missing timer and an invalid one both count as stopped; the expectation fails only for a
    // timer that exists and is valid.
    EXPECT_FALSE(core->wallet().refreshTimer() && core->wallet().refreshTimer()->isValid())
        << "polling stops with the main screen";

    // A wrong PIN that differs from kPin in its last digit alone. The half second of virtual time
    // lets the error display run its course before the next entry.
    tapPin("314150");
    EXPECT_EQ(driver.text("lockError"), "Incorrect PIN");
    scheduler.advance(0.5);
    EXPECT_FALSE(shows("mainView"));
    unlock();
    // After locking and unlocking again, the main screen starts on Home.
    EXPECT_EQ(selectedTab(), MainViewModel::Home);
}

TEST_F(MenuViewsTest, ChangePinWantsTheCurrentPinThenOnlyTheNewOneUnlocks) {
    launch();
    unlock();
    openMenu();
    ASSERT_TRUE(tapRow("sideMenuList", "menuSettings"));
    ASSERT_TRUE(shows("settingsView"));
    ASSERT_TRUE(tapRow("settingsList", "settingsChangePin"));
    ASSERT_TRUE(shows("changePinView"));
    EXPECT_EQ(driver.text("changePinMessage"), "Enter your current PIN");

    tapPin("111111");
    EXPECT_EQ(driver.text("changePinError"), "Incorrect PIN");
    scheduler.advance(0.5);
    EXPECT_FALSE(shows("setPinView")) << "a wrong current PIN goes no further";
    EXPECT_TRUE(pin_verifier::matches(PinStore(core->defaults()).load(), kPin));

    tapPin(kPin);
    ASSERT_TRUE(shows("setPinView"));
    // The new PIN is tapped twice, with a short virtual pause after each entry, before the done
    // view is expected.
    for (int round = 0; round < 2; ++round) {
        tapPin("271828");
        scheduler.advance(0.15);
    }
    ASSERT_TRUE(shows("changePinDone"));
    ASSERT_TRUE(driver.click("changePinDoneButton"));
    EXPECT_TRUE(shows("settingsView"));
    // Esc closes only the topmost page, so the side menu under it is still there for the Lock row.
    QTest::keyClick(&driver.view, Qt::Key_Escape);
    EXPECT_FALSE(shows("settingsView"));
    EXPECT_TRUE(shows("sideMenu")) << "the menu stays open under the page it opened";

    ASSERT_TRUE(tapRow("sideMenuList", "menuLock"));
    ASSERT_TRUE(shows("lockView"));
    // The old PIN is refused once the change is saved.
    tapPin(kPin);
    EXPECT_EQ(driver.text("lockError"), "Incorrect PIN");
    scheduler.advance(0.5);
    EXPECT_FALSE(shows("mainView"));
    unlock("271828");
}

TEST_F(MenuViewsTest, WrongPinsOnChangePinCountWithTheLockScreensSoNeitherIsAWayRoundTheWait) {
    launch();
    unlock();
    openMenu();
    ASSERT_TRUE(tapRow("sideMenuList", "menuSettings"));
    ASSERT_TRUE(tapRow("settingsList", "settingsChangePin"));
    ASSERT_TRUE(shows("changePinView"));
    // Five wrong entries, each followed by its error delay, bring on the one-minute wait, and the
    // keypad is disabled while it lasts.
    for (int i = 0; i < 5; ++i) {
        tapPin("111111");
        scheduler.advance(0.5);
    }
    EXPECT_EQ(driver.text("changePinWait"), "Too many attempts. Try again in 1:00");
    EXPECT_FALSE(driver.find("pinKey3")->isEnabled()) << "not even the right PIN is taken now";

    // Back leaves Change PIN and Esc leaves Settings, which brings back the side menu and its Lock
    // row.
    ASSERT_TRUE(driver.click("changePinBackButton"));
    QTest::keyClick(&driver.view, Qt::Key_Escape);
    ASSERT_TRUE(tapRow("sideMenuList", "menuLock"));
    ASSERT_TRUE(shows("lockView"));
    // The lock screen shows the same wait, so the attempt count is shared and is not reset by
    // changing screens.
    EXPECT_EQ(driver.text("lockWait"), "Too many attempts. Try again in 1:00");

    // Sixty virtual seconds cover the 1:00 wait, after which the right PIN unlocks.
    scheduler.advance(60);
    unlock();
    openMenu();
    ASSERT_TRUE(tapRow("sideMenuList", "menuSettings"));
    ASSERT_TRUE(tapRow("settingsList", "settingsChangePin"));
    tapPin("111111");
    // Counted afresh after the right PIN, a single wrong entry is far from the limit and starts no
    // wait.
    EXPECT_EQ(driver.text("changePinWait"), "") << "the right PIN started the count afresh";
}

// One row to press and what must follow. Every test starts from a fresh launch through the
// inherited fixture.
struct ReachCase {
    const char* list;
    const char* opener; // a menu row, or a settings row reached through Settings
    const char* shown;  // objectName of the page or tab that must show
    int tab;            // the main tab then selected, -1 where a page covers it
};

class MenuReachTest : public MenuViewsTest, public ::testing::WithParamInterface<ReachCase> {};

// Checked by objectName, so it holds whatever each page grows into.
TEST_P(MenuReachTest, EachRowReachesItsPageOrTab) {
    const ReachCase& c = GetParam();
    launch();
    unlock();
    openMenu();
    // Settings rows are reached only through the Settings page, which is opened from the side menu
    // first.
    if (QString(c.list) == "settingsList") {
        ASSERT_TRUE(tapRow("sideMenuList", "menuSettings"));
        ASSERT_TRUE(shows("settingsView"));
    }
    ASSERT_TRUE(tapRow(c.list, c.opener)) << c.opener;
    EXPECT_TRUE(shows(c.shown)) << c.shown;
    // A tab row selects a main tab and closes the menu. A page row opens over what was there, and
    // Esc must close it back to that list.
    if (c.tab >= 0) {
        EXPECT_EQ(selectedTab(), c.tab);
        EXPECT_FALSE(shows("sideMenu")) << "a tab row closes the menu";
    } else {
        // Esc closes the page and leaves the way it came.
        QTest::keyClick(&driver.view, Qt::Key_Escape);
        EXPECT_FALSE(shows(c.shown));
        EXPECT_TRUE(shows(QString(c.list) == "settingsList" ? "settingsView" : "sideMenu"));
    }
}

using Tab = MainViewModel::Tab;
// Test names come from the opener; every opener in the table differs, as gtest requires each
// generated name to be unique.
INSTANTIATE_TEST_SUITE_P(
    Rows, MenuReachTest,
    ::testing::Values(ReachCase{"sideMenuList", "menuHome", "homeView", Tab::Home},
                      ReachCase{"sideMenuList", "menuSend", "sendPage", Tab::Send},
                      ReachCase{"sideMenuList", "menuReceive", "receiveView", Tab::Receive},
                      ReachCase{"sideMenuList", "menuTransactions", "historyView", Tab::History},
                      // The scanner opens over Send, where it lives.
                      ReachCase{"sideMenuList", "menuScan", "scannerSheet", Tab::Send},
                      ReachCase{"sideMenuList", "menuPrivacy", "legalView", -1},
                      ReachCase{"sideMenuList", "menuSettings", "settingsView", -1},
                      ReachCase{"sideMenuList", "menuSecurity", "securityCenterView", -1},
                      ReachCase{"sideMenuList", "menuImport", "importView", -1},
                      ReachCase{"sideMenuList", "menuSync", "syncBlockchainView", -1},
                      ReachCase{"sideMenuList", "menuNodes", "nodesView", -1},
                      ReachCase{"sideMenuList", "menuAbout", "aboutView", -1},
                      ReachCase{"settingsList", "settingsSync", "syncBlockchainView", -1},
                      ReachCase{"settingsList", "settingsImport", "importView", -1},
                      ReachCase{"settingsList", "settingsPrice", "priceSettingView", -1},
                      ReachCase{"settingsList", "settingsNodes", "nodesView", -1},
                      ReachCase{"settingsList", "settingsChangePin", "changePinView", -1},
                      ReachCase{"settingsList", "settingsSecurity", "securityCenterView", -1},
                      ReachCase{"settingsList", "settingsAbout", "aboutView", -1},
                      ReachCase{"settingsList", "settingsLegal", "legalView", -1}),
    [](const auto& info) { return std::string(info.param.opener); });

TEST_F(MenuViewsTest, TheForgetDialogShowsThePinnedKeyAndOnlyEnterForgetsIt) {
    launch();
    unlock();
    // Waits until the first refresh has settled, so the server key is already pinned when the
    // dialog shows it.
    ASSERT_TRUE(scheduler.runUntil([&] { return core->wallet().requestsInFlight() == 0; }));
    openMenu();
    ASSERT_TRUE(tapRow("sideMenuList", "menuSettings"));
    ASSERT_TRUE(shows("settingsView"));
    ASSERT_TRUE(tapRow("settingsList", "settingsForgetServerKey"));
    ASSERT_TRUE(shows("forgetServerKeyDialog"));
    // The dialog must show exactly the pin the server presents.
    EXPECT_EQ(driver.text("forgetServerKeyPin").toStdString(), server.pin());

    QTest::keyClick(&driver.view, Qt::Key_Escape);
    EXPECT_FALSE(shows("forgetServerKeyDialog"));
    EXPECT_TRUE(shows("settingsView")) << "Esc closes the dialog, not the page";
    // Esc only dismisses the dialog; the stored pin for this host and port must still be there.
    EXPECT_TRUE(core->pins().expectedPin(server.host(), server.port()));

    ASSERT_TRUE(tapRow("settingsList", "settingsForgetServerKey"));
    ASSERT_TRUE(shows("forgetServerKeyDialog"));
    // Return confirms the dialog: the pin is dropped, and the row detail reads "Not pinned yet"
    // until the next refresh.
    QTest::keyClick(&driver.view, Qt::Key_Return);
    EXPECT_FALSE(shows("forgetServerKeyDialog"));
    EXPECT_EQ(driver.text("settingsForgetServerKeyDetail"), "Not pinned yet");
    // The refresh it asked for pins the key offered now.
    ASSERT_TRUE(scheduler.runUntil([&] { return core->wallet().requestsInFlight() == 0; }));
    EXPECT_EQ(core->pins().expectedPin(server.host(), server.port()), server.pin());
}

} // namespace
} // namespace plr::testing
