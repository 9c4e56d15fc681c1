/*
 * Checks the wallet home screen's view models in two layers. Parameterised tables pin the static
 * text helpers of HomeModel, FiatGridModel and SyncStatusModel. Fixture tests then build live
 * models over WalletNodeTest. There, setBalance, setTransactions, setFailing and setConnections
 * stage what the node answers, and fetch runs a WalletState call so its results are published.
 * Each live test checks the models' text and their change signals after each fetch. Time-based
 * behaviour such as the copy check mark is advanced on the fixture's scheduler, so no test waits
 * in real time.
 */
#include "screens/wallet/fiat_grid_model.h"
#include "screens/wallet/home_model.h"
#include "screens/wallet/sync_status_model.h"
#include "ui/plr_color.h"
#include "wallet_node_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace plr::testing {
namespace {

// Non-finite inputs are expected to produce a dash instead of a number.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct FiatLineCase {
    double price;
    double balance;
    const char* text;
};

class FiatLineTest : public ::testing::TestWithParam<FiatLineCase> {};

TEST_P(FiatLineTest, ShowsFourDecimalsOrADash) {
    EXPECT_EQ(HomeModel::fiatLineFor(GetParam().price, GetParam().balance).toStdString(),
              GetParam().text);
}

// Worked case: 2.5 × 1.23456789 = 3.086419725, shown to four decimals as 3.0864. The 1e308 × 1e308
// row shows that two finite inputs whose product overflows to infinity still give the dash, like
// an infinite or NaN price.
INSTANTIATE_TEST_SUITE_P(Lines, FiatLineTest,
                         ::testing::Values(FiatLineCase{2.5, 1.23456789, "≈ $3.0864 USD"},
                                           FiatLineCase{2.5, 0, "≈ $0.0000 USD"},
                                           FiatLineCase{kInf, 1, "≈ — USD"},
                                           FiatLineCase{1e308, 1e308, "≈ — USD"},
                                           FiatLineCase{std::nan(""), 1, "≈ — USD"}));

struct PendingCase {
    double pending;
    const char* text;
};

class PendingLineTest : public ::testing::TestWithParam<PendingCase> {};

TEST_P(PendingLineTest, TakesItsSignFromTheValue) {
    EXPECT_EQ(HomeModel::pendingFor(GetParam().pending).toStdString(), GetParam().text);
}

// Positive values carry an explicit "+", and every value is shown to eight decimals.
INSTANTIATE_TEST_SUITE_P(Lines, PendingLineTest,
                         ::testing::Values(PendingCase{1.5, "Pending: +1.50000000 PLR"},
                                           PendingCase{-0.5, "Pending: -0.50000000 PLR"},
                                           PendingCase{kInf, "Pending: — PLR"}));

struct CellCase {
    FiatRate fiat;
    double price;
    double balance;
    const char* text;
};

class FiatCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(FiatCellTest, MultipliesPriceBalanceAndRate) {
    const CellCase& c = GetParam();
    EXPECT_EQ(FiatGridModel::cellText(c.fiat, c.price, c.balance).toStdString(), c.text);
}

// Worked case: 2.5 × 10 × 0.9 = 22.5, shown as "€22.50" with two decimals. A zero price or balance
// gives 0.00 in that currency's symbol. An infinite rate or a NaN price gives a bare "—" with no
// symbol.
INSTANTIATE_TEST_SUITE_P(Cells, FiatCellTest,
                         ::testing::Values(CellCase{{"EUR", "€", 0.9}, 2.5, 10, "€22.50"},
                                           CellCase{{"JPY", "¥", 150}, 0, 10, "¥0.00"},
                                           CellCase{{"GBP", "£", 0.8}, 2.5, 0, "£0.00"},
                                           CellCase{{"USD", "$", kInf}, 2.5, 10, "—"},
                                           CellCase{{"USD", "$", 1}, std::nan(""), 10, "—"}));

struct StatusCase {
    qint64 connections;
    const char* text;
};

class SyncStatusTextTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SyncStatusTextTest, SaysWhetherAndHowConnected) {
    EXPECT_EQ(SyncStatusModel::textFor(GetParam().connections).toStdString(), GetParam().text);
}

// Negative counts read like zero. The text keeps "peers" even for one, with two spaces on each
// side of the bullet.
INSTANTIATE_TEST_SUITE_P(Texts, SyncStatusTextTest,
                         ::testing::Values(StatusCase{0, "Not Connected"},
                                           StatusCase{-1, "Not Connected"},
                                           StatusCase{1, "Connected  •  1 peers"},
                                           StatusCase{3, "Connected  •  3 peers"}));

class HomeModelTest : public WalletNodeTest {};

// The shown balance after setBalance(10, -0.5) is 9.5, so 10 and the -0.5 pending are counted
// together. The fiat line uses that same figure: price 2 × 9.5 = 19.0000.
TEST_F(HomeModelTest, FiguresFollowTheNode) {
    HomeModel home(wallet(), scheduler);
    EXPECT_EQ(home.balanceText(), "PLR 0.00000000");
    EXPECT_FALSE(home.showPending());
    EXPECT_EQ(home.transactionCountText(), "0 total");

    setBalance(10, -0.5);
    // The spy is attached after the node is staged but before the fetch, so it counts only the
    // emissions caused by publishing the new balance.
    QSignalSpy figures(&home, &HomeModel::figuresChanged);
    fetch([](WalletState& s) { s.fetchBalance(); });
    EXPECT_GT(figures.count(), 0);
    EXPECT_EQ(home.balanceText(), "PLR 9.50000000");
    EXPECT_TRUE(home.showPending());
    EXPECT_EQ(home.pendingText(), "Pending: -0.50000000 PLR");

    // A zero price hides the fiat line rather than showing ≈ $0.
    state().setPlrPriceUSD(0);
    EXPECT_FALSE(home.showFiatLine());
    state().setPlrPriceUSD(2);
    EXPECT_TRUE(home.showFiatLine());
    EXPECT_EQ(home.fiatLineText(), "≈ $19.0000 USD");

    nlohmann::json list = nlohmann::json::array();
    // Twenty-five receive entries with distinct ids; the count text must report all of them.
    for (int i = 0; i < 25; ++i)
        list.push_back(entry("id" + std::to_string(i), "receive", 1, 9, 1000 + i, "a"));
    setTransactions(list);
    fetch([](WalletState& s) { s.fetchTransactions(); });
    EXPECT_EQ(home.transactionCountText(), "25 total");
}

// The check mark lasts two seconds of scheduler time: still shown at 1.9 s, gone at 2.1 s.
TEST_F(HomeModelTest, CopyingShowsTheCheckMarkForTwoSeconds) {
    state().setReceiveAddress("mCopyMe");
    HomeModel home(wallet(), scheduler);
    home.copyAddress();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "mCopyMe");
    EXPECT_TRUE(home.addressCopied());
    scheduler.advance(1.9);
    EXPECT_TRUE(home.addressCopied());
    scheduler.advance(0.2);
    EXPECT_FALSE(home.addressCopied());
}

// With an empty receive address, copying must leave the clipboard untouched and must not raise the
// check mark.
TEST_F(HomeModelTest, AnEmptyAddressCopiesNothing) {
    QGuiApplication::clipboard()->setText("before");
    state().setReceiveAddress("");
    HomeModel home(wallet(), scheduler);
    home.copyAddress();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_FALSE(home.addressCopied());
}

// After a good refresh the banner is off. A failed refresh turns it on but keeps the last figures
// and the wallet's error, and the next successful refresh clears it.
TEST_F(HomeModelTest, AFailedRefreshShowsTheBannerUntilTheNextGoodOne) {
    HomeModel home(wallet(), scheduler);
    setBalance(3);
    fetch([](WalletState& s) { s.refresh(); });
    EXPECT_FALSE(home.stale());
    EXPECT_EQ(home.staleText(), "");

    setFailing(true);
    QSignalSpy staleChanged(&home, &HomeModel::staleChanged);
    fetch([](WalletState& s) { s.refresh(); });
    EXPECT_TRUE(home.stale());
    EXPECT_GT(staleChanged.count(), 0);
    EXPECT_TRUE(home.staleText().startsWith("Can't reach the server — figures from "))
        << home.staleText().toStdString();
    // The detail line carries the failure's description, while the headline carries when the shown
    // figures were last good.
    EXPECT_TRUE(home.staleDetail().contains("warming up")) << home.staleDetail().toStdString();
    // The figures stay as they were, and the described error text is kept as it was.
    EXPECT_EQ(home.balanceText(), "PLR 3.00000000");
    EXPECT_TRUE(wallet()->hasError());

    setFailing(false);
    fetch([](WalletState& s) { s.refresh(); });
    EXPECT_FALSE(home.stale());
}

// When no fetch has ever succeeded, the banner has no time to cite and says so instead.
TEST_F(HomeModelTest, AFailureBeforeAnyFiguresSaysSo) {
    HomeModel home(wallet(), scheduler);
    setFailing(true);
    fetch([](WalletState& s) { s.fetchBalance(); });
    EXPECT_TRUE(home.stale());
    EXPECT_EQ(home.staleText(), "Can't reach the server — no figures yet");
}

// A fresh model starts disconnected: no pulse, red tint. Three peers turn on the pulse and the
// green tint. A failing peer fetch reads as Not Connected again, so at least two change signals
// fire.
TEST_F(HomeModelTest, ThePulseFollowsTheConnection) {
    SyncStatusModel status(wallet());
    EXPECT_FALSE(status.pulse());
    EXPECT_EQ(status.tint(), PLRColor::red());
    setConnections(3);
    QSignalSpy changed(&status, &SyncStatusModel::changed);
    fetch([](WalletState& s) { s.fetchPeers(); });
    EXPECT_TRUE(status.pulse());
    EXPECT_EQ(status.tint(), PLRColor::green());
    EXPECT_EQ(status.text(), "Connected  •  3 peers");
    setFailing(true);
    fetch([](WalletState& s) { s.fetchPeers(); });
    EXPECT_FALSE(status.pulse());
    EXPECT_EQ(status.text(), "Not Connected");
    EXPECT_GE(changed.count(), 2);
}

// The grid has twelve currency rows. One price change must raise exactly one dataChanged for all
// of them, and each row must equal cellText on the same rate, price and balance.
TEST_F(HomeModelTest, TheGridFollowsPriceBalanceAndRates) {
    FiatGridModel grid(wallet());
    ASSERT_EQ(grid.rowCount(), 12);
    setBalance(10);
    fetch([](WalletState& s) { s.fetchBalance(); });
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    state().setPlrPriceUSD(2.5);
    EXPECT_EQ(changed.count(), 1);
    for (int row = 0; row < grid.rowCount(); ++row) {
        const FiatRate& fiat = state().fiatRates()[size_t(row)];
        EXPECT_EQ(grid.data(grid.index(row), FiatGridModel::ValueRole).toString(),
                  FiatGridModel::cellText(fiat, 2.5, 10));
    }
}

} // namespace
} // namespace plr::testing
