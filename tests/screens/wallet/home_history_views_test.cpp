/*
 * Renders the History and Home screens through QuickViewDriver over a node whose transactions,
 * balance and peers each test sets up first, then presses, drags and reads items by objectName.
 * fillHistory seeds the node and fetches before a screen is shown, so the list is already in the
 * state when the view builds. listRequests counts listtransactions calls so a fresh fetch can be
 * told apart, and pull imitates a finger dragging the list down. The tests cover row details and
 * copying, keeping the scroll and an open row across a refresh, the empty states, Home's figures,
 * the stale banner, and the status pulse following window visibility and focus.
 */
#include "screens/wallet/history_model.h"
#include "support/quick_view_driver.h"
#include "ui/app_style.h"
#include "wallet_node_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>

namespace plr::testing {
namespace {

// Home and History as a person meets them, over a node in miniature.
class HomeHistoryViewsTest : public WalletNodeTest {
protected:
    // Runs once for the whole suite, before any test builds a view.
    static void SetUpTestSuite() { applyAppStyle(); }

    // Entry i is a send of -0.5 when i is a multiple of 3 and a receive of 1.0 otherwise, 60
    // seconds newer than entry i-1, with 100 - i + bump confirmations; so of 30 entries, tx29 is
    // the newest.
    void fillHistory(int count, int bump = 0) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < count; ++i)
            list.push_back(entry("tx" + std::to_string(i), i % 3 ? "receive" : "send",
                                 i % 3 ? 1.0 : -0.5, 100 - i + bump, 1765000000 + i * 60,
                                 "mAddr" + std::to_string(i)));
        setTransactions(list);
        fetch([](WalletState& s) { s.fetchTransactions(); });
    }

    // Counts the requests whose body mentions listtransactions, each request at most once.
    int listRequests() {
        int n = 0;
        for (const auto& request : server.requests())
            n += request.body.find("listtransactions") != std::string::npos;
        return n;
    }

    // Drags the list down by `pixels` from its top, as a pull to refresh.
    void pull(QuickViewDriver& driver, const QString& list, int pixels) {
        QQuickItem* item = driver.find(list);
        ASSERT_TRUE(item);
        // The drag starts 40 pixels below the list's top, at its horizontal middle.
        QPoint at = item->mapToScene(QPointF(item->width() / 2, 40)).toPoint();
        QTest::mousePress(&driver.view, Qt::LeftButton, {}, at);
        // The drag moves in 20 equal steps 10 ms apart: 300 pixels gives 15 per step, and any
        // remainder of pixels/20 is dropped.
        for (int step = 0; step < 20; ++step) {
            at.ry() += pixels / 20;
            QTest::mouseMove(&driver.view, at, 10);
        }
        QTest::mouseRelease(&driver.view, Qt::LeftButton, {}, at, 10);
        driver.settle();
    }
};

TEST_F(HomeHistoryViewsTest, HistoryListsEveryEntryAndARowOpensItsDetails) {
    fillHistory(30);
    QuickViewDriver driver;
    driver.show("qrc:/Pelorin/Screens/Wallet/HistoryView.qml");
    EXPECT_FALSE(driver.find("historyEmpty"));
    // historyRow0 holds tx29, the newest of the 30 entries.
    ASSERT_TRUE(driver.click("historyRow0"));
    ASSERT_TRUE(driver.find("transactionDetails"));
    EXPECT_EQ(driver.text("detailsTxid"), "tx29"); // newest first
    EXPECT_EQ(driver.text("detailsAddress"), "mAddr29");
    ASSERT_TRUE(driver.click("copyTxidButton"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "tx29");
    QTest::keyClick(&driver.view, Qt::Key_Escape);
    driver.settle();
    EXPECT_FALSE(driver.find("transactionDetails"));
}

TEST_F(HomeHistoryViewsTest, ARefreshKeepsTheScrollPositionAndAnOpenRow) {
    fillHistory(60);
    QuickViewDriver driver;
    driver.show("qrc:/Pelorin/Screens/Wallet/HistoryView.qml");
    QQuickItem* list = driver.find("historyList");
    ASSERT_TRUE(list);
    // The list is scrolled 800 pixels past originY, which is where the content starts, since that
    // need not be 0.
    list->setProperty("contentY", list->property("originY").toReal() + 800);
    driver.settle();
    // The entry drawn at the middle of the list, by its id.
    const auto entryInView = [&] {
        int row = -1;
        // indexAt gives -1 where no delegate is drawn, and then the lambda returns an empty
        // string.
        QMetaObject::invokeMethod(
            list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
            Q_ARG(qreal, list->property("contentY").toReal() + list->height() / 2));
        auto* model = list->property("model").value<HistoryModel*>();
        return model && row >= 0 ? model->data(model->index(row), HistoryModel::TxidRole).toString()
                                 : QString();
    };
    const QString shown = entryInView();
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_TRUE(driver.click("historyRow20")) << "a row below the fold is shown";
    const QString opened = driver.text("detailsTxid");

    fillHistory(61, 1); // one new entry on top, one more confirmation for every other
    driver.settle();
    // The same entry must stay in the middle even though a new row was added above it, and the
    // open details must still show the same txid.
    EXPECT_EQ(entryInView(), shown);
    EXPECT_TRUE(driver.find("transactionDetails"));
    EXPECT_EQ(driver.text("detailsTxid"), opened);
}

TEST_F(HomeHistoryViewsTest, PullingTheListDownFetchesItAgain) {
    fillHistory(3);
    QuickViewDriver driver;
    driver.show("qrc:/Pelorin/Screens/Wallet/HistoryView.qml");
    const int before = listRequests();
    pull(driver, "historyList", 300);
    // The check waits until no request is in flight, so the fetch started by the pull has finished
    // before requests are counted.
    ASSERT_TRUE(scheduler.runUntil([&] { return state().requestsInFlight() == 0; }));
    EXPECT_EQ(listRequests(), before + 1);
}

// No history is set, so both screens must show their empty state, and History must hide its export
// button.
TEST_F(HomeHistoryViewsTest, EmptyHistoryShowsItsEmptyStateOnBothScreens) {
    QuickViewDriver history;
    history.show("qrc:/Pelorin/Screens/Wallet/HistoryView.qml");
    EXPECT_TRUE(history.find("historyEmpty"));
    EXPECT_FALSE(history.find("exportButton"));
    QuickViewDriver home;
    home.show("qrc:/Pelorin/Screens/Wallet/HomeView.qml");
    EXPECT_TRUE(home.find("homeEmpty"));
    EXPECT_EQ(home.text("homeTransactionCount"), "0 total");
}

TEST_F(HomeHistoryViewsTest, HomeShowsTheFiguresAndTheTwentyNewestRows) {
    // setBalance(10, 0.25) shows as 10.25 with 0.25 pending, and at 2.5 USD the fiat line is 10.25
    // × 2.5 = 25.625, written with four decimals.
    setBalance(10, 0.25);
    setConnections(8);
    fetch([](WalletState& s) {
        s.fetchBalance();
        s.fetchPeers();
    });
    state().setPlrPriceUSD(2.5);
    state().setReceiveAddress("mHomeAddress");
    fillHistory(25);
    QuickViewDriver driver;
    driver.show("qrc:/Pelorin/Screens/Wallet/HomeView.qml");
    EXPECT_EQ(driver.text("homeBalance"), "PLR 10.25000000");
    EXPECT_EQ(driver.text("homeFiatLine"), "≈ $25.6250 USD");
    EXPECT_EQ(driver.text("homePending"), "Pending: +0.25000000 PLR");
    EXPECT_EQ(driver.text("homeAddress"), "mHomeAddress");
    EXPECT_EQ(driver.text("homeTransactionCount"), "25 total");
    EXPECT_EQ(driver.text("syncStatusText"), "Connected  •  8 peers");
    EXPECT_TRUE(driver.find("fiatCell_EUR"));
    EXPECT_FALSE(driver.find("sideMenuButton")) << "hidden until the side menu exists";
    EXPECT_FALSE(driver.find("staleBanner"));

    QQuickItem* list = driver.find("homeList");
    ASSERT_TRUE(list);
    // Home's list holds the 20 newest of the 25 entries, while the count line still says 25.
    EXPECT_EQ(list->property("count").toInt(), 20);

    ASSERT_TRUE(driver.click("copyAddressButton"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "mHomeAddress");
}

TEST_F(HomeHistoryViewsTest, TheBannerShowsWhileRefreshesFailAndTellsWhyOnATap) {
    setBalance(4);
    fetch([](WalletState& s) { s.refresh(); });
    QuickViewDriver driver;
    driver.show("qrc:/Pelorin/Screens/Wallet/HomeView.qml");
    EXPECT_FALSE(driver.find("staleBanner"));

    // While refreshes fail, the banner must appear, and its detail shows only after a tap.
    setFailing(true);
    fetch([](WalletState& s) { s.refresh(); });
    driver.settle();
    ASSERT_TRUE(driver.find("staleBanner"));
    EXPECT_TRUE(driver.text("staleText").startsWith("Can't reach the server — figures from"));
    EXPECT_FALSE(driver.find("staleDetail"));
    ASSERT_TRUE(driver.click("staleBanner"));
    EXPECT_TRUE(driver.text("staleDetail").contains("warming up"));
    // The balance keeps its last good value while the banner is up.
    EXPECT_EQ(driver.text("homeBalance"), "PLR 4.00000000");

    // Once a refresh succeeds again, the banner must go away.
    setFailing(false);
    fetch([](WalletState& s) { s.refresh(); });
    driver.settle();
    EXPECT_FALSE(driver.find("staleBanner"));
}

TEST_F(HomeHistoryViewsTest, ThePulseRestsWhileTheWindowIsHiddenOrBehindAnother) {
    setConnections(3);
    fetch([](WalletState& s) { s.fetchPeers(); });
    QuickViewDriver driver;
    driver.show("qrc:/Pelorin/Screens/Wallet/HomeView.qml");
    driver.view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&driver.view));
    QQuickItem* bar = driver.find("syncStatusBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->property("animating").toBool());

    driver.view.hide();
    // Processing events lets the hide reach the view before animating is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->property("animating").toBool());
    driver.view.show();
    driver.view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&driver.view));
    EXPECT_TRUE(bar->property("animating").toBool());

    // The user works in another window: the halo rests still, and the status stays connected.
    QWindow other;
    other.resize(100, 100);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(bar->property("animating").toBool());
    // At rest the halo must sit at scale 1.0, not stop partway through a pulse.
    EXPECT_EQ(driver.find("syncHalo")->scale(), 1.0);
    EXPECT_EQ(driver.text("syncStatusText"), "Connected  •  3 peers");
    driver.view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&driver.view));
    EXPECT_TRUE(bar->property("animating").toBool());
}

} // namespace
} // namespace plr::testing
