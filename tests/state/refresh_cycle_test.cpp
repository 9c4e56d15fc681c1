/*
 * Checks the refresh cycle on the fake clock and node. startRefreshing refreshes at once and keeps
 * one 30-second timer, each refresh sends every wallet, chain, peer, price and address fetch once,
 * and later refreshes reuse the connections the first one opened. Starting also adds each seed
 * peer and keeps what a registered device already stored. Without built-in credentials a start
 * registers the device and retries every WalletState::kRegistrationRetry after a failure until
 * stopped, and a store dropped mid-refresh ignores its answers and its timer.
 */
#include "state/state_fixture.h"

namespace plr::testing {
namespace {

using nlohmann::json;

class RefreshCycle : public StateTest {};

TEST_F(RefreshCycle, TwoStartsLeaveOneTimerThatTicksEveryThirtySeconds) {
    state().startRefreshing();
    state().startRefreshing();
    // A second start leaves the single timer in place but still refreshes, hence two getwalletinfo
    // calls.
    EXPECT_EQ(clock.activeTimers(), 1);
    settle();
    EXPECT_EQ(node.count("getwalletinfo"), 2u) << "each start refreshes once";

    // The tick lands at exactly 30 seconds: 29.9 sends nothing, and the next 0.1 sends the third
    // call.
    clock.advance(29.9);
    settle();
    EXPECT_EQ(node.count("getwalletinfo"), 2u);
    clock.advance(0.1);
    settle();
    EXPECT_EQ(node.count("getwalletinfo"), 3u);
    clock.advance(30);
    settle();
    EXPECT_EQ(node.count("getwalletinfo"), 4u);

    state().stopRefreshing();
    // Stopping cancels the timer, so 90 more seconds send nothing.
    EXPECT_EQ(clock.activeTimers(), 0);
    clock.advance(90);
    settle();
    EXPECT_EQ(node.count("getwalletinfo"), 4u);
}

TEST_F(RefreshCycle, OneRefreshSendsEachFetchOnce) {
    state().refresh();
    settle();
    EXPECT_EQ(node.count("getwalletinfo"), 1u);
    EXPECT_EQ(node.count("listtransactions"), 1u);
    EXPECT_EQ(node.count("getblockchaininfo"), 1u);
    EXPECT_EQ(node.count("getnetworkinfo"), 2u) << "chain info and peers each ask";
    EXPECT_EQ(node.count("gbp.json"), 1u);
    EXPECT_EQ(node.count("getnewaddress"), 0u) << "the keychain holds an address";
    // Values from the fake node's default answers.
    EXPECT_EQ(state().balance(), 12.5);
    EXPECT_EQ(state().blockCount(), 812);
    EXPECT_EQ(state().plrPriceUSD(), 0.05);
}

TEST_F(RefreshCycle, LaterRefreshesReuseTheirConnections) {
    // Slow answers keep every call of a refresh in flight at once, so the first refresh opens
    // as many connections as any later one needs.
    node.setLatency(std::chrono::milliseconds(50));
    state().refresh();
    settle();
    // The first refresh's handshakes bound what any later refresh may need; ten more refreshes
    // must add none.
    const size_t firstHandshakes = server.handshakes();
    for (int i = 0; i < 10; ++i) {
        state().refresh();
        settle();
    }
    EXPECT_EQ(server.handshakes(), firstHandshakes);
}

TEST_F(RefreshCycle, StartAsksTheNodeToAddEachSeedPeer) {
    state().startRefreshing();
    // The peers are added in the background, so the test waits for all three addnode calls.
    ASSERT_TRUE(eventually([&] { return node.count("addnode") == 3; }));
    std::multiset<std::string> peers;
    for (const auto& request : node.requestsFor("addnode")) {
        const auto body = json::parse(request.body);
        // Each call is addnode(peer, "onetry"); the multiset compares peers regardless of order
        // but still counts duplicates.
        EXPECT_EQ(body["params"][1], "onetry");
        peers.insert(body["params"][0].get<std::string>());
    }
    EXPECT_EQ(peers, std::multiset<std::string>(config.seedPeers.begin(), config.seedPeers.end()));
}

TEST_F(RefreshCycle, StartKeepsWhatARegisteredDeviceStored) {
    auto& tokens = core().tokens();
    tokens.keychainSave(DeviceTokenManager::rpcUserKey, "device-user");
    tokens.keychainSave(DeviceTokenManager::rpcPassKey, "device-pass");
    tokens.keychainSave(DeviceTokenManager::walletNameKey, "plr_0123456789abcdef");
    tokens.keychainSave(DeviceTokenManager::receiveAddrKey, "Tfetched");

    // A device with its own stored pair, wallet and address is not registered again, and its
    // values are not overwritten by the built-in ones.
    state().startRefreshing();
    settle();
    EXPECT_EQ(stored(DeviceTokenManager::rpcUserKey), "device-user");
    EXPECT_EQ(stored(DeviceTokenManager::rpcPassKey), "device-pass");
    EXPECT_EQ(stored(DeviceTokenManager::walletNameKey), "plr_0123456789abcdef");
    EXPECT_EQ(stored(DeviceTokenManager::receiveAddrKey), "Tfetched");
    EXPECT_EQ(state().receiveAddress(), "Tfetched");
    ASSERT_EQ(node.count("getwalletinfo"), 1u);
    // The wallet path comes from the stored wallet name.
    EXPECT_EQ(node.requestsFor("getwalletinfo")[0].path, "/wallet/plr_0123456789abcdef/");
    EXPECT_EQ(node.count("register"), 0u);
}

class RegistrationRetry : public RefreshCycle {
protected:
    // A build without a shared wallet: nothing is seeded, so the device must register. The fake
    // node refuses registrations until a test says otherwise.
    RegistrationRetry() { config.rpcUser = config.rpcPassword = config.walletName = ""; }

    // The refresh timer and one retry: the failed registration has been dealt with.
    bool retryPending() {
        return eventually([&] { return clock.activeTimers() == 2; });
    }
};

TEST_F(RegistrationRetry, AFailedRegistrationIsRetriedAfterFiveSeconds) {
    // An answer with an empty wallet_name counts as a failed registration and schedules the retry.
    node.registration(200, R"({"rpc_user":"u","rpc_password":"p","wallet_name":""})");
    state().startRefreshing();
    ASSERT_TRUE(retryPending());
    EXPECT_EQ(node.count("register"), 1u);

    node.registration(200, R"({"rpc_user":"u","rpc_password":"p","wallet_name":"plr_new"})");
    // The retry fires at exactly five seconds: 4.9 sends nothing, the next 0.1 sends the second
    // registration.
    clock.advance(4.9);
    EXPECT_EQ(node.count("register"), 1u);
    clock.advance(0.1);
    // The successful retry lets the refresh run against the new wallet and add the seed peers.
    ASSERT_TRUE(eventually([&] { return node.count("getwalletinfo") == 1; }));
    EXPECT_EQ(node.count("register"), 2u);
    EXPECT_EQ(node.requestsFor("getwalletinfo")[0].path, "/wallet/plr_new/");
    EXPECT_TRUE(eventually([&] { return node.count("addnode") == 3; }));
    EXPECT_EQ(clock.activeTimers(), 1) << "no retry after a success";
}

TEST_F(RegistrationRetry, StoppingCancelsTheRetry) {
    // Each start sends one registration, and stopping before the retry fires cancels it, so three
    // cycles send three and nothing more.
    for (size_t cycle = 1; cycle <= 3; ++cycle) {
        state().startRefreshing();
        ASSERT_TRUE(retryPending()) << cycle;
        state().stopRefreshing();
        EXPECT_EQ(clock.activeTimers(), 0) << cycle;
    }
    clock.advance(60);
    EXPECT_EQ(clock.activeTimers(), 0);
    EXPECT_EQ(node.count("register"), 3u);
}

TEST_F(RegistrationRetry, RepeatedStartsKeepOneRetryLoop) {
    // Stops and starts while the first registration is still out: it decides what follows.
    node.setLatency(std::chrono::milliseconds(100));
    // With 100 ms latency all six calls happen before the first registration answers, so that
    // single registration decides the retry loop.
    for (int i = 0; i < 3; ++i) {
        state().startRefreshing();
        state().stopRefreshing();
    }
    for (int i = 0; i < 3; ++i)
        state().startRefreshing();
    ASSERT_TRUE(retryPending());
    EXPECT_EQ(node.count("register"), 1u);

    for (size_t round = 2; round <= 4; ++round) {
        // Each retry period sends exactly one more registration and leaves exactly one next retry
        // pending.
        clock.advance(WalletState::kRegistrationRetry);
        ASSERT_TRUE(eventually([&] { return node.count("register") == round; })) << round;
        ASSERT_TRUE(retryPending()) << round;
    }
    state().stopRefreshing();
    clock.advance(60);
    EXPECT_EQ(clock.activeTimers(), 0);
    EXPECT_EQ(node.count("register"), 4u);
}

TEST_F(RefreshCycle, AnswersAfterTheStoreIsGoneChangeNothing) {
    // A store apart from the fixture's own, so it can be destroyed while its fetches are in
    // flight.
    auto store = separateStore();
    // The stored address is published in one hop, and the six fetches answer in seven.
    const int hops = scheduler.posts() + 8;
    store->startRefreshing();
    store.reset();

    ASSERT_TRUE(eventually([&] { return scheduler.posts() >= hops; }));
    // Runs any due timers so that a late write to defaults would show.
    clock.runPending();
    // A zero reading means no price was written.
    EXPECT_FALSE(core().defaults().doubleValue(WalletState::kPriceKey))
        << "the price answer was dropped";
    const size_t sent = server.requestCount();
    clock.advance(60);
    EXPECT_EQ(server.requestCount(), sent) << "the timer does not keep a dropped store alive";
}

} // namespace
} // namespace plr::testing
