/*
 * Tests MainViewModel on ShellTest's app and scheduler. Choosing Scan opens the scanner but leaves
 * Send selected. pelorin links that reach the app are held as a pending address until the screen
 * appears, then move the view to Send. Polling runs only between appear and disappear.
 */
#include "app/main_view_model.h"
#include "shell_fixture.h"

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

// The tab asked for, the tab that ends up selected, and whether the scanner shows.
struct TabCase {
    Tab chosen;
    Tab selected;
    bool scanner;
};

// Failure output names a case by the number of its chosen tab.
void PrintTo(const TabCase& c, std::ostream* out) {
    *out << "tab " << int(c.chosen);
}

class TabSelection : public MainViewTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabSelection, ScanIsNeverLeftSelected) {
    MainViewModel model(*app);
    model.setSelectedTab(GetParam().chosen);
    EXPECT_EQ(model.selectedTab(), GetParam().selected);
    EXPECT_EQ(model.showScanner(), GetParam().scanner);
}

// Only Scan differs from the rest: it selects Send and opens the scanner.
INSTANTIATE_TEST_SUITE_P(Tabs, TabSelection,
                         ::testing::Values(TabCase{Tab::Home, Tab::Home, false},
                                           TabCase{Tab::Send, Tab::Send, false},
                                           TabCase{Tab::Receive, Tab::Receive, false},
                                           TabCase{Tab::History, Tab::History, false},
                                           TabCase{Tab::Scan, Tab::Send, true}));

// Send is already selected, so the value does not change, yet one signal still fires.
TEST_F(MainViewTest, ScanFromSendStillNotifiesSoATabBarThatMovedIsPutBack) {
    MainViewModel model(*app);
    model.setSelectedTab(Tab::Send);
    QSignalSpy tabChanged(&model, &MainViewModel::selectedTabChanged);
    model.setSelectedTab(Tab::Scan);
    EXPECT_EQ(tabChanged.count(), 1);
    EXPECT_EQ(model.selectedTab(), Tab::Send);
}

// A scan started from History also ends on Send, with the scanned address filled in.
TEST_F(MainViewTest, AScanFillsSendAndClosesTheScanner) {
    MainViewModel model(*app);
    model.setSelectedTab(Tab::History);
    model.setSelectedTab(Tab::Scan);
    model.handleScan("TScanned");
    EXPECT_EQ(model.scannedAddress(), "TScanned");
    EXPECT_FALSE(model.showScanner());
    EXPECT_EQ(model.selectedTab(), Tab::Send);
}

// Dismissing the scanner keeps an address that was typed before the scan.
TEST_F(MainViewTest, ClosingTheScannerWithoutAResultKeepsSendAndItsAddress) {
    MainViewModel model(*app);
    model.setScannedAddress("TTyped");
    model.setSelectedTab(Tab::Scan);
    model.dismissScanner();
    EXPECT_FALSE(model.showScanner());
    EXPECT_EQ(model.selectedTab(), Tab::Send);
    EXPECT_EQ(model.scannedAddress(), "TTyped");
}

// Links opened before the model exists wait as the pending address; appear takes the later one and
// clears it.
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

// Once the screen is shown, a link takes effect at once and is used up; the query part is not part
// of the address.
TEST_F(MainViewTest, ALinkWhileShowingHistoryMovesToSendAtOnce) {
    MainViewModel model(*app);
    model.appear();
    model.setSelectedTab(Tab::History);
    app->openLink("pelorin://TLive?amount=3");
    EXPECT_EQ(model.selectedTab(), Tab::Send);
    EXPECT_EQ(model.scannedAddress(), "TLive");
    EXPECT_EQ(app->pendingSendAddress(), "");
}

// A link with no address leaves both the tab and the address unchanged.
TEST_F(MainViewTest, AnEmptyLinkChangesNothing) {
    MainViewModel model(*app);
    model.appear();
    model.setSelectedTab(Tab::History);
    app->openLink("pelorin:?amount=2");
    EXPECT_EQ(model.selectedTab(), Tab::History);
    EXPECT_EQ(model.scannedAddress(), "");
}

// Before appear, the link stays pending and the tab does not change.
TEST_F(MainViewTest, ALinkBeforeTheScreenAppearsWaitsForIt) {
    MainViewModel model(*app);
    app->openLink("pelorin:TLater");
    EXPECT_EQ(model.selectedTab(), Tab::Home);
    EXPECT_EQ(app->pendingSendAddress(), "TLater");
}

// One timer runs while shown; disappear cancels it, and a second appear starts exactly one again.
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

// Destroying the screen while it is shown also stops refreshing.
TEST_F(MainViewTest, AScreenDestroyedWhileShownStopsPolling) {
    {
        MainViewModel model(*app);
        model.appear();
    }
    EXPECT_FALSE(refreshing());
}

// Row order follows the Tab values, so TabRole gives 0 to 4.
TEST_F(MainViewTest, TheTabsListsTheFiveTabsInOrder) {
    MainViewModel model(*app);
    MainTabsModel* tabs = model.tabs();
    ASSERT_EQ(tabs->rowCount(), 5);
    const char* titles[] = {"Home", "Send", "Receive", "History", "Scan"};
    const char* icons[] = {"house.fill", "arrow.up.circle.fill", "arrow.down.circle.fill",
                           "clock.fill", "qrcode.viewfinder"};
    for (int row = 0; row < 5; ++row) {
        const QModelIndex index = tabs->index(row);
        EXPECT_EQ(tabs->data(index, MainTabsModel::TabRole).toInt(), row);
        EXPECT_EQ(tabs->data(index, MainTabsModel::TitleRole).toString(), titles[row]);
        EXPECT_EQ(tabs->data(index, MainTabsModel::IconRole).toString(), icons[row]);
    }
}

} // namespace
} // namespace plr::testing
