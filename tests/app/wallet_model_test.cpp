/*
 * Checks that WalletModel mirrors the wallet store of a real WalletCore, in virtual time, whose
 * node is a local HTTPS test server. Fetches go out through the store, and the test runs the
 * scheduler until the model's change signals fire. The model's properties, signal counts and
 * refresh timer are then checked.
 */
#include "app/wallet_model.h"
#include "platform/virtual_scheduler.h"
#include "state/wallet_core.h"
#include "support/net_helpers.h"
#include "support/test_https_server.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <sstream>

namespace plr::testing {
namespace {

// The store behind the model, fed by a node in miniature that answers "getwalletinfo" and
// fails every other method.
class WalletModelTest : public ::testing::Test {
protected:
    WalletModelTest() {
        // Any method but getwalletinfo, and every call once failBalance is set, gets a 500
        // carrying a JSON-RPC error.
        server.setDefaultHandler([this](const RecordedRequest& request) {
            const auto body = nlohmann::json::parse(request.body);
            if (body.value("method", "") != "getwalletinfo" || failBalance)
                return TestResponse{500, R"({"result":null,"error":{"code":-4,"message":"no"}})"};
            return TestResponse{200, R"({"result":{"balance":10.0,"unconfirmed_balance":2.5},)"
                                     R"("error":null,"id":1})"};
        });
        LoadedProfile loaded;
        loaded.profile.dir = dir.path();
        loaded.config = sharedWalletConfig();
        loaded.config.proxyHost = server.host();
        loaded.config.proxyPort = server.port();
        core = std::make_unique<WalletCore>(loaded, scheduler, log);
        // The model is built over the core's wallet pointer after the core exists. Members are
        // destroyed in reverse order of declaration, so the model goes before the core.
        model = std::make_unique<WalletModel>(core->walletPtr());
    }

    TestHttpsServer server;
    std::atomic<bool> failBalance{false};
    TempDir dir;
    VirtualScheduler scheduler;
    std::ostringstream log;
    std::unique_ptr<WalletCore> core;
    std::unique_ptr<WalletModel> model;
};

TEST_F(WalletModelTest, TheNodesBalanceReachesThePropertiesWithNotices) {
    QSignalSpy balance(model.get(), &WalletModel::balanceChanged);
    QSignalSpy pending(model.get(), &WalletModel::unconfirmedBalanceChanged);
    core->wallet().fetchBalance();
    ASSERT_TRUE(scheduler.runUntil([&] { return balance.count() > 0; }));
    // The balance is confirmed plus unconfirmed: 10.0 + 2.5 = 12.5.
    EXPECT_DOUBLE_EQ(model->balance(), 12.5);
    EXPECT_DOUBLE_EQ(model->unconfirmedBalance(), 2.5);
    EXPECT_EQ(pending.count(), 1);
    EXPECT_FALSE(model->hasError());

    // The same answer again assigns the same values: QML hears nothing.
    core->wallet().fetchBalance();
    // Waits until no request is in flight, since an unchanged answer emits no signal to wait on.
    ASSERT_TRUE(scheduler.runUntil([&] { return core->wallet().requestsInFlight() == 0; }));
    EXPECT_EQ(balance.count(), 1);
    EXPECT_EQ(pending.count(), 1);
}

TEST_F(WalletModelTest, AFailedFetchShowsTheErrorAndKeepsTheBalance) {
    failBalance = true;
    QSignalSpy error(model.get(), &WalletModel::errorMessageChanged);
    core->wallet().fetchBalance();
    ASSERT_TRUE(scheduler.runUntil([&] { return error.count() > 0; }));
    EXPECT_TRUE(model->hasError());
    EXPECT_FALSE(model->errorMessage().isEmpty());
    // The failure leaves the initial zero balance in place.
    EXPECT_DOUBLE_EQ(model->balance(), 0);
}

TEST_F(WalletModelTest, RefreshingFollowsTheCycle) {
    QSignalSpy refreshing(model.get(), &WalletModel::refreshingChanged);
    model->startRefreshing();
    EXPECT_TRUE(model->refreshing());
    model->startRefreshing();
    // A second start adds no timer; refreshingChanged fires once for the start and once for the
    // stop.
    EXPECT_EQ(scheduler.activeTimers(), 1);
    model->stopRefreshing();
    EXPECT_FALSE(model->refreshing());
    EXPECT_EQ(refreshing.count(), 2);
}

TEST_F(WalletModelTest, StartsFromTheStoresInitialValues) {
    EXPECT_EQ(model->receiveAddress().toStdString(), core->config().receiveAddress);
    // Twelve fiat rates come from the store's initial values, before any fetch.
    EXPECT_EQ(model->fiatRateCount(), 12);
    EXPECT_EQ(model->transactionCount(), 0);
    EXPECT_FALSE(model->refreshing());
}

} // namespace
} // namespace plr::testing
