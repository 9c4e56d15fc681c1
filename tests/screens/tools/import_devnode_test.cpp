// Key import against the devnode the ctest fixture started: real node, real proxy, real TLS, the
// app's own scheduler, a throw-away profile on the devnode's shared wallet.
#include "app/pelorin_app.h"
#include "app/qt_scheduler.h"
#include "state/amount_text.h"
#include "state/wallet_core.h"
#include "support/quick_view_driver.h"
#include "support/subprocess.h"
#include "support/temp_profile.h"
#include "ui/app_style.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

namespace plr::testing {
namespace {

std::string devnodeDir() {
    const char* dir = std::getenv("PLR_DEVNODE_DIR");
    return dir ? dir : "";
}

std::string devnode(std::vector<std::string> args) {
    args.insert(args.begin(), {PLR_DEVNODE_SCRIPT});
    const Outcome r = runProgram(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}
// The devnode's second wallet, which plays the payer here.
std::string other(std::vector<std::string> call) {
    call.insert(call.begin(), {"rpc", "--dir", devnodeDir(), "--wallet", "devnode_other"});
    return devnode(std::move(call));
}

class ImportAgainstDevnode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applyAppStyle(); }

    void SetUp() override {
        if (devnodeDir().empty())
            GTEST_SKIP() << "PLR_DEVNODE_DIR is not set (run through ctest)";
        Config config = builtInConfig();
        applyConfigFile(config, devnodeDir() + "/wallet-config.json");
        auto owned = std::make_unique<WalletCore>(LoadedProfile{Profile{dir.path()}, config},
                                                  scheduler, log);
        core = owned.get();
        app = std::make_unique<PelorinApp>(std::move(owned));
        ui.show(QStringLiteral("qrc:/Pelorin/Screens/Tools/ImportView.qml"));
    }
    void TearDown() override {
        ui.view.setSource({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }

    void refreshed() {
        core->wallet().refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return core->wallet().requestsInFlight() == 0; }, 20000));
        ASSERT_FALSE(core->wallet().figuresHealth().stale) << core->wallet().figuresHealth().error;
    }
    void importKey(const std::string& key) {
        ASSERT_TRUE(ui.click("importKeyField"));
        for (const char c : key)
            QTest::keyClick(&ui.view, c);
        ASSERT_TRUE(ui.click("importButton"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.find("importBusy"); }, 30000));
    }
    // A block whose reward goes to the second wallet, so this one's balance moves only by what
    // it receives.
    void mineForOther() {
        devnode({"rpc", "--dir", devnodeDir(), "generatetoaddress", "1", other({"getnewaddress"})});
    }
    // This wallet's block rewards still waiting to mature, straight from the node.
    double immature() {
        const std::string info = devnode(
            {"rpc", "--dir", devnodeDir(), "--wallet", core->config().walletName, "getwalletinfo"});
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

    TempDir dir{"plr-import-devnode"};
    QtScheduler scheduler;
    std::ostringstream log;
    WalletCore* core = nullptr;
    std::unique_ptr<PelorinApp> app;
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
    EXPECT_EQ(log.str().find(key), std::string::npos) << "the key is never logged";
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
