/*
 * Checks MainViewModel's tab selection, scanner and incoming requests over the ShellTest fixture's
 * app. Scan is not a page of its own: choosing it selects Send and raises the scanner above it.
 * Links opened through app->openLink and clicked notifications are applied at once when the screen
 * has appeared. Otherwise the app holds them until appear() takes them, exactly once. appear() and
 * disappear() also start and stop the polling refresh, which is counted through the fixture's
 * scheduler timers.
 */
#include "app/shell_fixture.h"
#include "screens/wallet/main_view_model.h"
#include "ui/plr_icons.h"

#include <QSignalSpy>

namespace plr::testing {
namespace {

using Tab = MainViewModel::Tab;

class MainViewTest : public ShellTest {};

TEST_F(MainViewTest, StartsOnHomeWithNoScannerAndNoAddress) {
    MainViewModel model(*app);
    EXPECT_EQ(model.selectedTab(), Tab::Home);
    EXPECT_FALSE(model.showScanner());
    EXPECT_EQ(model.scannedAddress(), "");
}

struct TabCase {
    Tab chosen;
    Tab selected;
    bool scanner;
};

// Gives gtest a short name for each case, the tab's numeric value, in failure output.
void PrintTo(const TabCase& c, std::ostream* out) {
    *out << "tab " << int(c.chosen);
}

class TabSelection : public MainViewTest, public ::testing::WithParamInterface<TabCase> {};

// Each row gives the tab asked for, the tab that ends up selected, and whether the scanner shows;
// only Scan differs from its own tab.
TEST_P(TabSelection, ScanIsNeverLeftSelected) {
    MainViewModel model(*app);
    model.setSelectedTab(GetParam().chosen);
    EXPECT_EQ(model.selectedTab(), GetParam().selected);
    EXPECT_EQ(model.showScanner(), GetParam().scanner);
}

INSTANTIATE_TEST_SUITE_P(Tabs, TabSelection,
                         ::testing::Values(TabCase{Tab::Home, Tab::Home, false},
                                           TabCase{Tab::Send, Tab::Send, false},
                                           TabCase{Tab::Receive, Tab::Receive, false},
                                           TabCase{Tab::History, Tab::History, false},
                                           TabCase{Tab::Scan, Tab::Send, true}));

// The stored tab stays Send, yet selectedTabChanged still fires once. A tab bar that moved its
// highlight onto Scan is thereby told to move it back.
TEST_F(MainViewTest, ScanFromSendStillNotifiesSoATabBarThatMovedIsPutBack) {
    MainViewModel model(*app);
    model.setSelectedTab(Tab::Send);
    QSignalSpy tabChanged(&model, &MainViewModel::selectedTabChanged);
    model.setSelectedTab(Tab::Scan);
    EXPECT_EQ(tabChanged.count(), 1);
    EXPECT_EQ(model.selectedTab(), Tab::Send);
}

// A scan result fills the Send address, closes the scanner and leaves Send selected, even when the
// user came from History.
TEST_F(MainViewTest, AScanFillsSendAndClosesTheScanner) {
    MainViewModel model(*app);
    model.setSelectedTab(Tab::History);
    model.setSelectedTab(Tab::Scan);
    model.handleScan("TScanned");
    EXPECT_EQ(model.scannedAddress(), "TScanned");
    EXPECT_FALSE(model.showScanner());
    EXPECT_EQ(model.selectedTab(), Tab::Send);
}

// Dismissing the scanner without a result keeps Send and the address already typed there.
TEST_F(MainViewTest, ClosingTheScannerWithoutAResultKeepsSendAndItsAddress) {
    MainViewModel model(*app);
    model.setScannedAddress("TTyped");
    model.setSelectedTab(Tab::Scan);
    model.dismissScanner();
    EXPECT_FALSE(model.showScanner());
    EXPECT_EQ(model.selectedTab(), Tab::Send);
    EXPECT_EQ(model.scannedAddress(), "TTyped");
}

// Both links arrive before any model exists, and only the second is kept. Nothing moves until
// appear(), which applies it and clears the app's pending address.
TEST_F(MainViewTest, ALinkHeldWhileLockedIsAppliedOnceWhenTheScreenAppears) {
    app->openLink("pelorin:TFirst");
    app->openLink("pelorin:TSecond"); // the later one wins
    MainViewModel model(*app);
    EXPECT_EQ(model.selectedTab(), Tab::Home);
    model.appear();
    EXPECT_EQ(model.scannedAddress(), "TSecond");
    EXPECT_EQ(model.selectedTab(), Tab::Send);
    EXPECT_EQ(app->pendingSendAddress(), "");
}

// Once the screen has appeared, a link moves to Send at once. Only the address part of the
// authority form is used; the query is dropped. Nothing is left pending.
TEST_F(MainViewTest, ALinkWhileShowingHistoryMovesToSendAtOnce) {
    MainViewModel model(*app);
    model.appear();
    model.setSelectedTab(Tab::History);
    app->openLink("pelorin://TLive?amount=3");
    EXPECT_EQ(model.selectedTab(), Tab::Send);
    EXPECT_EQ(model.scannedAddress(), "TLive");
    EXPECT_EQ(app->pendingSendAddress(), "");
}

// A link without an address leaves both the tab and the address as they were.
TEST_F(MainViewTest, AnEmptyLinkChangesNothing) {
    MainViewModel model(*app);
    model.appear();
    model.setSelectedTab(Tab::History);
    app->openLink("pelorin:?amount=2");
    EXPECT_EQ(model.selectedTab(), Tab::History);
    EXPECT_EQ(model.scannedAddress(), "");
}

// In the first block the screen is showing, so the request switches to History immediately. The
// second request arrives with no model; the new model takes it on appear, and takeHistoryRequest
// then finds nothing, so it is consumed once.
TEST_F(MainViewTest, AClickedNotificationOpensHistoryNowOrOnceUnlocked) {
    {
        MainViewModel model(*app);
        model.appear();
        app->requestHistory();
        EXPECT_EQ(model.selectedTab(), Tab::History);
    }
    // Clicked while the wallet was locked: History comes up after the PIN, once.
    app->requestHistory();
    MainViewModel model(*app);
    model.appear();
    EXPECT_EQ(model.selectedTab(), Tab::History);
    EXPECT_FALSE(app->takeHistoryRequest());
}

// A model that has not appeared does not act on the link; the app keeps it as the pending send
// address.
TEST_F(MainViewTest, ALinkBeforeTheScreenAppearsWaitsForIt) {
    MainViewModel model(*app);
    app->openLink("pelorin:TLater");
    EXPECT_EQ(model.selectedTab(), Tab::Home);
    EXPECT_EQ(app->pendingSendAddress(), "TLater");
}

// Exactly one polling timer runs while the screen is shown. It is removed on disappear and
// recreated on the next appear.
TEST_F(MainViewTest, PollingRunsExactlyWhileTheScreenIsShown) {
    MainViewModel model(*app);
    EXPECT_FALSE(refreshing());
    model.appear();
    EXPECT_TRUE(refreshing());
    EXPECT_EQ(scheduler.activeTimers(), 1);
    model.disappear();
    EXPECT_FALSE(refreshing());
    EXPECT_EQ(scheduler.activeTimers(), 0);
    model.appear();
    EXPECT_EQ(scheduler.activeTimers(), 1);
}

// The model goes out of scope while still shown; its destruction alone must stop the refresh.
TEST_F(MainViewTest, AScreenDestroyedWhileShownStopsPolling) {
    {
        MainViewModel model(*app);
        model.appear();
    }
    EXPECT_FALSE(refreshing());
}

// What the tab bar offers is what selecting leads to: each listed tab selects its own page, and
// only Scan lands elsewhere (Send, under the scanner). Every tab draws an icon.
TEST_F(MainViewTest, EachListedTabLeadsToItsPage) {
    MainViewModel model(*app);
    MainTabsModel* tabs = model.tabs();
    ASSERT_GT(tabs->rowCount(), 0);
    for (int row = 0; row < tabs->rowCount(); ++row) {
        const QModelIndex index = tabs->index(row);
        const auto tab = MainViewModel::Tab(tabs->data(index, MainTabsModel::TabRole).toInt());
        // Resets any scanner raised by an earlier Scan row, so each row starts from a closed
        // scanner.
        model.dismissScanner();
        model.setSelectedTab(tab);
        const bool scan = tab == MainViewModel::Scan;
        EXPECT_EQ(model.selectedTab(), scan ? MainViewModel::Send : tab) << row;
        EXPECT_EQ(model.showScanner(), scan) << row;
        EXPECT_FALSE(tabs->data(index, MainTabsModel::TitleRole).toString().isEmpty()) << row;
        EXPECT_FALSE(
            PLRIcons::glyph(tabs->data(index, MainTabsModel::IconRole).toString()).isEmpty())
            << row;
    }
}

} // namespace
} // namespace plr::testing
