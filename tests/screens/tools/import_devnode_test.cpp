// Key import against the devnode the ctest fixture started.
#include "state/amount_text.h"
#include "support/devnode_wallet_app.h"
#include "support/quick_view_driver.h"
#include "ui/app_style.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace plr::testing {
namespace {

// The devnode's second wallet, which plays the payer here.
std::string other(const std::vector<std::string>& call) {
    return nodeRpc(otherWalletName(), call);
}

class ImportAgainstDevnode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applyAppStyle(); }

    void SetUp() override {
        if (!wallet.start())
            GTEST_SKIP() << "PLR_DEVNODE_DIR is not set (run through ctest)";
        core = wallet.core;
        ui.show(QStringLiteral("qrc:/Pelorin/Screens/Tools/ImportView.qml"));
    }
    void TearDown() override { ui.view.setSource({}); }

    void refreshed() { wallet.refreshed(); }
    void importKey(const std::string& key) {
        ASSERT_TRUE(ui.click("importKeyField"));
        for (const char c : key)
            QTest::keyClick(&ui.view, c);
        ASSERT_TRUE(ui.click("importButton"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.find("importBusy"); }, 30000));
    }
    // A block whose reward goes to the second wallet, so this one's balance moves only by what
    // it receives.
    void mineForOther() { nodeRpc("", {"generatetoaddress", "1", other({"getnewaddress"})}); }
    // This wallet's block rewards still waiting to mature, straight from the node.
    double immature() {
        const std::string info = nodeRpc(core->config().walletName, {"getwalletinfo"});
        const auto json = nlohmann::json::parse(info, nullptr, false);
        EXPECT_TRUE(json.is_object()) << info;
        return json.is_object() ? json.value("immature_balance", 0.0) : 0.0;
    }
    bool hasReceive(const std::string& txid, const std::string& address, double amount) {
        for (const auto& tx : core->wallet().transactions())
            if (tx.txid == txid && tx.category == "receive" && tx.address == address &&
                satoshis(tx.amount) == satoshis(amount))
                return true;
        return false;
    }

    DevnodeWalletApp wallet{"plr-import-devnode"};
    WalletCore* core = nullptr;
    QuickViewDriver ui;
};

TEST_F(ImportAgainstDevnode, AnImportedKeysLaterPaymentsCountInTheBalanceAndEarlierOnesWait) {
    const std::string address = other({"getnewaddress"});
    const std::string key = other({"dumpprivkey", address});
    ASSERT_FALSE(key.empty());
    // A payment the key held before the import, mined into a block that pays someone else.
    const std::string early = other({"sendtoaddress", address, "0.5"});
    mineForOther();
    refreshed();
    const double before = core->wallet().balance();
    const double immatureBefore = immature();

    importKey(key);
    EXPECT_EQ(ui.text("importMessage"), "Key imported successfully");
    EXPECT_TRUE(ui.text("importMessageDetail").contains("only after the node rescans"));
    EXPECT_EQ(ui.text("importKeyField"), "");
    EXPECT_EQ(wallet.log.str().find(key), std::string::npos) << "the key is never logged";
    refreshed();
    EXPECT_EQ(satoshis(core->wallet().balance()), satoshis(before))
        << "no rescan: what the key held before does not appear";

    const std::string later = other({"sendtoaddress", address, "1.25"});
    ASSERT_EQ(later.size(), 64u) << later;
    mineForOther();
    refreshed();
    // The block also matures an old block reward of this wallet's; that moves the balance too.
    const double matured = immatureBefore - immature();
    EXPECT_EQ(satoshis(core->wallet().balance()), satoshis(before + 1.25 + matured))
        << "before " << before << ", matured " << matured << ", now " << core->wallet().balance();
    EXPECT_TRUE(hasReceive(later, address, 1.25)) << "the later payment is in the history";
    EXPECT_FALSE(hasReceive(early, address, 0.5));
}

TEST_F(ImportAgainstDevnode, AnInvalidKeyShowsTheNodesError) {
    importKey("cNotAKey111");
    EXPECT_EQ(ui.text("importMessage"), "RPC Error: Invalid private key encoding");
    EXPECT_EQ(ui.text("importKeyField"), "cNotAKey111");
}

} // namespace
} // namespace plr::testing
