/*
 * Checks how wallet history entries become display rows and how HistoryModel keeps its rows in
 * step with the node's list. describeTransaction and transactionKey are tested as plain functions
 * through a table of cases. HistoryModel is fed whole lists by apply, while signal spies record
 * the inserts, removals, moves, changes and resets each call emits, and a QAbstractItemModelTester
 * stops the run on any broken model rule. The history helper builds newest-first lists whose ids
 * carry their age, so a shifted window is just a different starting id. Details, CSV export and a
 * fetch from the node are checked last.
 */
#include "screens/wallet/history_model.h"
#include "screens/wallet/transaction_row.h"
#include "support/temp_profile.h"
#include "ui/theme.h"
#include "wallet_node_fixture.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

namespace plr::testing {
namespace {

// Builds a Transaction from only the fields these tests vary; every entry gets one fixed default
// time unless a case gives its own.
Transaction tx(std::string txid, std::string category, double amount, int64_t confirmations,
               std::optional<std::string> address = std::nullopt, int64_t time = 1765000000) {
    Transaction t;
    t.txid = std::move(txid);
    t.category = std::move(category);
    t.amount = amount;
    t.confirmations = confirmations;
    t.address = std::move(address);
    t.time = time;
    return t;
}

struct RowCase {
    const char* name;
    Transaction tx;
    QString counterparty;
    QString status;
    QString amount;
    QString symbol;
    // Pointer to the Theme colour that the row's tint must equal; it is read from a
    // default-constructed Theme inside the test.
    const QColor Theme::*tint;
};

// Makes gtest print each case by its name.
void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

class TransactionRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(TransactionRowTest, ReadsAsTheEntrySays) {
    const Theme theme;
    const RowCase& c = GetParam();
    // QLocale::c() fixes the number format, so amounts can be compared as strings that use a dot
    // and eight decimals.
    const TransactionRow row = describeTransaction(c.tx, QLocale::c());
    EXPECT_EQ(row.counterparty, c.counterparty);
    EXPECT_EQ(row.status, c.status);
    EXPECT_EQ(row.amount, c.amount);
    EXPECT_EQ(row.symbol, c.symbol);
    EXPECT_EQ(row.tint, theme.*c.tint);
    // For the date, the test checks only that some text is present.
    EXPECT_FALSE(row.date.isEmpty());
}

// A 32-character id, long enough to be shortened: with no address, the counterparty is its first
// 16 characters followed by "...".
const std::string kId = "0123456789abcdef0123456789abcdef";

// The sign and the arrow follow the category, not the sign of the amount: "Send" with a capital S
// counts as incoming, so -1 shows as +1.00000000. Negative confirmations and the "orphan" category
// both drop the sign and show an xmark in the muted colour. A status shows for 0 and 2
// confirmations but not for 6, 7, 9 or 200. A NaN amount shows as a dash, and "abc" still gains
// "...".
INSTANTIATE_TEST_SUITE_P(
    Rows, TransactionRowTest,
    ::testing::Values(RowCase{"SendWithAddress", tx(kId, "send", -0.25, 2, "mAddr"), "mAddr",
                              "2 confirmations", "-0.25000000", "arrow.up", &Theme::red},
                      RowCase{"ReceiveWithoutAddress", tx(kId, "receive", 1, 6),
                              "0123456789abcdef...", "", "+1.00000000", "arrow.down",
                              &Theme::green},
                      RowCase{"CapitalSendIsIncoming", tx(kId, "Send", -1, 9, "a"), "a", "",
                              "+1.00000000", "arrow.down", &Theme::green},
                      RowCase{"GenerateIsIncoming", tx(kId, "generate", 50, 200, "a"), "a", "",
                              "+50.00000000", "arrow.down", &Theme::green},
                      RowCase{"ZeroConfirmations", tx(kId, "receive", 2, 0, "a"), "a",
                              "0 confirmations", "+2.00000000", "arrow.down", &Theme::green},
                      RowCase{"EmptyAddressIsShownAsIs", tx(kId, "receive", 2, 7, ""), "", "",
                              "+2.00000000", "arrow.down", &Theme::green},
                      RowCase{"ShortIdKeepsWholeId", tx("abc", "receive", 2, 7), "abc...", "",
                              "+2.00000000", "arrow.down", &Theme::green},
                      RowCase{"ConflictedIsGreyAndUnsigned", tx(kId, "receive", 0.5, -3, "a"), "a",
                              "conflicted", "0.50000000", "xmark", &Theme::textMuted},
                      RowCase{"ConflictedSendIsUnsigned", tx(kId, "send", -0.5, -1, "a"), "a",
                              "conflicted", "0.50000000", "xmark", &Theme::textMuted},
                      RowCase{"OrphanIsGreyAndUnsigned", tx(kId, "orphan", 50, 0, "a"), "a",
                              "orphaned", "50.00000000", "xmark", &Theme::textMuted},
                      RowCase{"AmountThatCannotBeShown", tx(kId, "receive", std::nan(""), 9, "a"),
                              "a", "", "—", "arrow.down", &Theme::green}),
    [](const auto& info) { return std::string(info.param.name); });

// transactionKey must tell apart a send and a receive that share a txid, and entries that differ
// only in amount, yet give the same key when only the confirmations change.
TEST(TransactionKeyTest, ASendToOneselfGivesTwoRows) {
    const auto send = tx(kId, "send", -1, 3, "mSelf");
    const auto receive = tx(kId, "receive", 1, 3, "mSelf");
    EXPECT_NE(transactionKey(send), transactionKey(receive));
    auto change = receive;
    change.amount = 2;
    EXPECT_NE(transactionKey(receive), transactionKey(change));
    EXPECT_EQ(transactionKey(receive), transactionKey(tx(kId, "receive", 1, 99, "mSelf")));
}

// A list of `n` entries, newest first, with ids that say their age.
std::vector<Transaction> history(int n, int newest = 0) {
    // Ids count down from newest+n-1 to newest, so history(3, 1) gives id3, id2, id1, and each
    // time grows with its id.
    std::vector<Transaction> list;
    for (int i = newest + n - 1; i >= newest; --i)
        list.push_back(tx("id" + std::to_string(i), "receive", 1, 10, "a", 1765000000 + i));
    return list;
}

// Reads every row's txid in order, so a whole ordering can be compared in one check.
QStringList keys(const HistoryModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), HistoryModel::TxidRole).toString();
    return out;
}

class HistoryModelTest : public ::testing::Test {
protected:
    // Built with a null wallet model, so apply is the only thing feeding it; it is declared first
    // because members are built in order, and the tester and spies below attach to it.
    HistoryModel model{static_cast<WalletModel*>(nullptr)};
    // Fatal mode aborts on the first breach of the item-model rules, so each apply is checked for
    // consistent signals as well as for the counts asserted.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy moved{&model, &QAbstractItemModel::rowsMoved};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};

    // Called after the first apply, so that the counts cover only the update under test.
    void clearSpies() {
        for (QSignalSpy* spy : {&reset, &inserted, &removed, &moved, &changed})
            spy->clear();
    }
};

TEST_F(HistoryModelTest, ANewEntryIsOneInsertAtTheTop) {
    model.apply(history(100));
    clearSpies();
    // The same 100 entries plus one newer id must produce exactly one insert at row 0 and no other
    // signal.
    model.apply(history(101));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 0);
    EXPECT_EQ(removed.count() + moved.count() + changed.count() + reset.count(), 0);
    EXPECT_EQ(model.rowCount(), 101);
    EXPECT_EQ(keys(model).first(), "id100");
}

TEST_F(HistoryModelTest, TheOldestFallingOffTheWindowIsOneRemoval) {
    model.apply(history(100));
    clearSpies();
    model.apply(history(100, 1)); // the node keeps its newest 100
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(removed.count(), 1);
    // Row 99 is where id0 sits in the old 100-row list, so the removal must be reported at that
    // place, before the insert at the top shifts the rows down.
    EXPECT_EQ(removed.first().at(1).toInt(), 99);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(keys(model), [] {
        QStringList want;
        for (int i = 100; i >= 1; --i)
            want << QString("id%1").arg(i);
        return want;
    }());
}

TEST_F(HistoryModelTest, AConfirmationChangesOnlyItsRow) {
    auto list = history(10);
    model.apply(list);
    clearSpies();
    list[0].confirmations = 1;  // "10 confirmations" hides; now "1 confirmations" shows
    list[5].confirmations = 11; // no visible change
    model.apply(list);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(model.data(model.index(0), HistoryModel::StatusRole), "1 confirmations");
    // Row 5 stores its new confirmation count even though no change signal was sent for it.
    EXPECT_EQ(model.data(model.index(5), HistoryModel::ConfirmationsRole).toLongLong(), 11);
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
}

TEST_F(HistoryModelTest, ReorderedEntriesMoveInsteadOfReloading) {
    auto list = history(5);
    model.apply(list);
    clearSpies();
    // history(5) runs id4 to id0; swapping positions 1 and 3 gives the order checked below.
    std::swap(list[1], list[3]);
    model.apply(list);
    // At least one move is expected, since either entry could be the one that moved.
    EXPECT_GE(moved.count(), 1);
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
    EXPECT_EQ(keys(model), (QStringList{"id4", "id1", "id2", "id3", "id0"}));
}

TEST_F(HistoryModelTest, SharedIdsAndIdenticalEntriesKeepRowsOfTheirOwn) {
    // Two entries share kId as a send and a receive, and two more are identical in every field;
    // each of the four must keep its own row.
    const std::vector<Transaction> list{
        tx(kId, "send", -1, 1, "self"), tx(kId, "receive", 1, 1, "self"),
        tx("dup", "receive", 1, 1, "x"), tx("dup", "receive", 1, 1, "x")};
    model.apply(list);
    EXPECT_EQ(model.rowCount(), 4);
    auto grown = list;
    grown.insert(grown.begin(), tx("new", "receive", 3, 0, "y"));
    clearSpies();
    model.apply(grown);
    // Adding one entry at the front must be a single insert, which shows the identical pair was
    // matched row for row rather than dropped and added again.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count() + reset.count(), 0);
}

TEST_F(HistoryModelTest, ALimitShowsTheNewestAndCountsThemAll) {
    model.setLimit(20);
    model.apply(history(25));
    EXPECT_EQ(model.rowCount(), 20);
    EXPECT_EQ(model.totalCount(), 25);
    // The 20 rows kept are the newest, id24 down to id5, while totalCount still reports all 25
    // entries.
    EXPECT_EQ(keys(model).first(), "id24");
    // Applying an empty list clears both the rows and the total.
    model.apply({});
    EXPECT_TRUE(model.empty());
    EXPECT_EQ(model.totalCount(), 0);
}

TEST_F(HistoryModelTest, DetailsComeFromTheRowsOwnData) {
    auto entry = tx(kId, "send", -0.5, 3, "mTo");
    // The fee is negative as it is stored, and the details must show it without the sign.
    entry.fee = -0.0000225;
    model.apply({entry, tx("c", "receive", 1, -2, "x")});
    const QVariantMap details = model.details(0);
    EXPECT_EQ(details["txid"], QString::fromStdString(kId));
    EXPECT_EQ(details["amount"], "-0.50000000");
    EXPECT_EQ(details["fee"], "0.00002250");
    EXPECT_EQ(details["confirmationsText"], "3");
    EXPECT_EQ(details["address"], "mTo");
    // Negative confirmations read "conflicted", an entry with no fee gives an empty string, and a
    // row past the end gives an empty map.
    EXPECT_EQ(model.details(1)["confirmationsText"], "conflicted");
    EXPECT_EQ(model.details(1)["fee"], "");
    EXPECT_TRUE(model.details(7).isEmpty());
}

TEST_F(HistoryModelTest, ExportWritesRfc4180Csv) {
    TempDir dir;
    // A category containing a quote and an address containing a comma exercise the quoting, and
    // time 0 places this entry at the epoch.
    auto odd = tx("t2", "re\"ceive", 1.5, 0, "a,b", 0);
    auto entry = tx("t1", "send", -0.25, 7, "mTo", 1765000000);
    entry.fee = -0.0001;
    model.apply({entry, odd, tx("t3", "receive", 2, 1, std::nullopt, 60)});
    const QString path = QString::fromStdString(dir.path()) + "/history.csv";
    // An empty return string means the file was written.
    EXPECT_EQ(model.exportCsv(QUrl::fromLocalFile(path)), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line ends in CRLF. A field holding a quote or a comma is quoted, with any quote inside
    // doubled. The fee is written without its sign, and it is left empty when absent, as is a
    // missing address. Times are written in UTC in ISO form, so time 60 becomes 00:01:00.
    EXPECT_EQ(file.readAll().toStdString(),
              "date,category,amount,fee,confirmations,address,txid\r\n"
              "2025-12-06T05:46:40Z,send,-0.25000000,0.00010000,7,mTo,t1\r\n"
              "1970-01-01T00:00:00Z,\"re\"\"ceive\",1.50000000,,0,\"a,b\",t2\r\n"
              "1970-01-01T00:01:00Z,receive,2.00000000,,1,,t3\r\n");
}

TEST_F(HistoryModelTest, AnExportThatCannotBeWrittenSaysWhy) {
    model.apply(history(2));
    // Writing into a directory that does not exist must fail with a message that names the path,
    // and an empty URL must also return a message.
    const QString failure = model.exportCsv(QUrl::fromLocalFile("/nonexistent-dir/x.csv"));
    EXPECT_TRUE(failure.contains("/nonexistent-dir/x.csv")) << failure.toStdString();
    EXPECT_FALSE(model.exportCsv(QUrl()).isEmpty());
}

class HistoryFromNodeTest : public WalletNodeTest {};

TEST_F(HistoryFromNodeTest, TheNodesListArrivesNewestFirstAndSurvivesAFailedFetch) {
    // The entries are given oldest first, and the two that share kId also share a time.
    setTransactions({entry("old", "receive", 1, 50, 100, "a"),
                     entry(kId, "send", -2, 3, 200, "self"),
                     entry(kId, "receive", 2, 3, 200, "self")});
    HistoryModel model(wallet());
    fetch([](WalletState& s) { s.fetchTransactions(); });
    ASSERT_EQ(model.rowCount(), 3);
    // Newest first: the pair at time 200 comes before "old" at time 100, with the receive in row
    // 0.
    EXPECT_EQ(model.data(model.index(0), HistoryModel::CategoryRole), "receive");
    EXPECT_EQ(model.data(model.index(2), HistoryModel::TxidRole), "old");

    // While the node fails, a new fetch must keep the three rows and send no reset.
    setFailing(true);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    fetch([](WalletState& s) { s.fetchTransactions(); });
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(reset.count(), 0);
}

} // namespace
} // namespace plr::testing
