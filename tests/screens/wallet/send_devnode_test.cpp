// The Send screen against the devnode the ctest fixture started.
#include "app/devtools/ui_driver.h"
#include "screens/wallet/main_view_model.h"
#include "support/devnode_wallet_app.h"
#include "ui/app_style.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <regex>

namespace plr::testing {
namespace {

// Forwards to mineBlocks. The test mines once so there are funds to spend, and once more so the
// first send has exactly one confirmation.
void mine(int blocks) {
    mineBlocks(blocks);
}
// An address of the devnode's second wallet, straight from the node.
std::string otherAddress() {
    // Sending to the node's other wallet keeps the coins on the devnode. The same address is then
    // the counterparty that the History and Home rows must show.
    return nodeRpc(otherWalletName(), {"getnewaddress"});
}

// Starts the devnode-backed wallet, loads the real MainView into a 390x844 window and opens the
// Send tab, so each test begins on the Send form.
class SendAgainstDevnode : public ::testing::Test {
protected:
    // Applied once per suite, before any view in the suite loads its QML.
    static void SetUpTestSuite() { applyAppStyle(); }

    void SetUp() override {
        // Skipping rather than failing lets the binary run outside ctest without reporting a
        // failure.
        if (!wallet.start())
            GTEST_SKIP() << "PLR_DEVNODE_DIR is not set (run through ctest)";
        // Non-owning; it points into the wallet app, which lives as long as the test.
        core = wallet.core;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(390, 844);
        // Lets the QML resolve its module imports from the resource tree.
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setSource(QUrl(QStringLiteral("qrc:/Pelorin/Screens/Wallet/MainView.qml")));
        // If the QML fails to load there is no root object and every later lookup would fail, so
        // the test stops here.
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Every test begins on the Send tab.
        ASSERT_TRUE(driver.click("tabSend"));
    }
    // Clearing the source destroys the QML items while the wallet still exists. Members then go in
    // reverse order: driver, view, core, wallet.
    void TearDown() override { view.setSource({}); }

    void refreshed() { wallet.refreshed(); }
    // Returns "<absent>" for a missing item, so a missing field cannot pass the check for a
    // cleared, empty one.
    QString text(const QString& name) {
        QQuickItem* item = driver.find(name);
        return item ? item->property("text").toString() : QStringLiteral("<absent>");
    }
    // Clicking gives the field focus. Each character becomes one key event through toLatin1, so
    // only Latin-1 text can be typed.
    void typeInto(const QString& field, const QString& typed) {
        ASSERT_TRUE(driver.click(field)) << field.toStdString();
        for (const QChar c : typed)
            QTest::keyClick(&view, c.toLatin1());
    }
    // Confirms what the form holds and returns the transaction id the result shows.
    std::string sendAndConfirm() {
        // EXPECT rather than ASSERT because this helper returns a value, and gtest's ASSERT macros
        // only work in void functions.
        EXPECT_TRUE(driver.click("sendButton"));
        EXPECT_TRUE(driver.find("confirmDialog"));
        EXPECT_TRUE(driver.click("confirmSendButton"));
        // Waits up to 30 seconds for the node's answer while Qt events keep running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.find("resultDialog") != nullptr; }, 30000));
        EXPECT_EQ(text("resultTitle"), "Sent!") << text("resultMessage").toStdString();
        std::smatch match;
        const std::string message = text("resultMessage").toStdString();
        // The message must be exactly the label, a newline and 64 lowercase hex digits. Anything
        // else records a failure and returns an empty id, which the caller's ASSERT_FALSE(empty)
        // then stops on.
        if (!std::regex_match(message, match, std::regex("Transaction ID:\n([0-9a-f]{64})"))) {
            ADD_FAILURE() << message;
            return {};
        }
        return match[1];
    }
    // Whether one of the first rows of a list (objectNames `prefix`0, 1, ...) shows this entry.
    bool showsRow(const QString& prefix, const std::string& counterparty, const QString& amount) {
        // Checks rows 0 to 9. A missing row yields nullptr and is skipped, so shorter lists still
        // work.
        for (int i = 0; i < 10; ++i) {
            QQuickItem* row = driver.find(prefix + QString::number(i));
            if (row && row->property("counterparty").toString().toStdString() == counterparty &&
                row->property("amount").toString() == amount)
                return true;
        }
        return false;
    }
    const Transaction* findSend(const std::string& txid) {
        // Both the txid and the "send" category must match.
        for (const auto& tx : core->wallet().transactions())
            if (tx.txid == txid && tx.category == "send")
                return &tx;
        return nullptr;
    }

    // Declared first so it outlives view and driver, which are built on the view.
    DevnodeWalletApp wallet{"plr-send-devnode"};
    WalletCore* core = nullptr;
    QQuickView view;
    UiDriver driver{view};
};

// The one test that spends: a typed amount, then everything that is left.
TEST_F(SendAgainstDevnode, ASendShowsItsIdAndReachesTheHistoryAndMaxEmptiesTheWallet) {
    mine(1); // matures a block reward, so there is always something to send
    refreshed();
    // 1.5 is the amount sent below. Checking it here makes a short balance fail early rather than
    // inside the UI.
    ASSERT_GT(core->wallet().balance(), 1.5);
    const std::string to = otherAddress();

    typeInto("sendAddressField", QString::fromStdString(to));
    typeInto("sendAmountField", "1.5");
    const std::string txid = sendAndConfirm();
    ASSERT_FALSE(txid.empty());
    ASSERT_TRUE(driver.click("resultOkButton"));
    // A successful send clears the form once its result is dismissed.
    EXPECT_EQ(text("sendAddressField"), "");

    // The second block confirms the send, so confirmations is exactly 1 below.
    mine(1);
    refreshed();
    const Transaction* sent = findSend(txid);
    ASSERT_TRUE(sent) << "the send is in the wallet's history";
    // Negative because the coins leave the wallet. An exact -1.5 means the fee is not part of this
    // amount.
    EXPECT_EQ(sent->amount, -1.5);
    EXPECT_EQ(sent->address, to);
    EXPECT_EQ(sent->confirmations, 1);
    // The row as a person sees it, on History and among Home's newest.
    ASSERT_TRUE(driver.click("tabHistory"));
    // Rows show eight decimals, so -1.5 reads "-1.50000000". Polling for up to five seconds lets
    // the list catch up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsRow("historyRow", to, "-1.50000000"); }, 5000));
    ASSERT_TRUE(driver.click("tabHome"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsRow("homeRow", to, "-1.50000000"); }, 5000));
    ASSERT_TRUE(driver.click("tabSend"));

    // With nothing unconfirmed, balance() is the whole amount Max should spend, which the final
    // bounds compare against.
    ASSERT_EQ(core->wallet().unconfirmedBalance(), 0);
    const double before = core->wallet().balance();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(driver.click("sendMaxButton"));
    typeInto("sendAddressField", QString::fromStdString(to));
    ASSERT_TRUE(driver.click("sendButton"));
    // The confirmation is opened once only to see the fee note, then cancelled; sendAndConfirm
    // opens it again.
    EXPECT_TRUE(driver.find("confirmFeeNote")) << "the fee comes out of the whole balance";
    ASSERT_TRUE(driver.click("confirmCancelButton"));
    const std::string maxTxid = sendAndConfirm();
    ASSERT_FALSE(maxTxid.empty());
    EXPECT_TRUE(driver.click("resultOkButton"));

    refreshed();
    EXPECT_EQ(core->wallet().balance(), 0.0);
    // With a zero balance the Max button is hidden.
    EXPECT_FALSE(driver.find("sendMaxButton")) << "nothing left to send";
    const Transaction* max = findSend(maxTxid);
    ASSERT_TRUE(max);
    // The whole balance went; the recipient got it less the fee.
    EXPECT_LT(-max->amount, before);
    // The fee is taken to be under 0.01. For example, with before = 48.5 the sent amount must lie
    // strictly between 48.49 and 48.5.
    EXPECT_GT(-max->amount, before - 0.01);
}

} // namespace
} // namespace plr::testing
