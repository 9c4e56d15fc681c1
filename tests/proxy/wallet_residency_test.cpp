/*
 * Tests WalletResidency against FakeLoader, a fake node that logs every load and unload call and
 * records the most wallets it held at once. Each test drives the residency through acquire,
 * tryAcquire, sweepIdle, keepLoaded and adopt while moving a hand-held clock forward. It then
 * checks the call log drained by take, the node's wallet set and loadedCount. The fixture builds
 * the residency with 2 and 600s, which the tests treat as a cap of two counted wallets and a
 * 600-second idle limit. Time comes only from the fixture's now field, so nothing sleeps except
 * the optional load delay.
 */
#include "node_client.h"
#include "wallet_residency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace plr::proxy {
namespace {

using namespace std::chrono_literals;
using Clock = WalletResidency::Clock;

// A node's wallet list, with the calls that changed it.
class FakeLoader : public WalletLoader {
public:
    // Returns a copy taken under the lock, so the caller can iterate while other threads load or
    // unload.
    std::vector<std::string> loadedWallets() override {
        std::lock_guard lock(mutex);
        return {onNode.begin(), onNode.end()};
    }
    void load(const std::string& wallet) override {
        // The delay runs before the lock is taken, so concurrent loads overlap in time; the
        // concurrency test needs this window to see whether a second load gets through.
        std::this_thread::sleep_for(loadDelay);
        std::lock_guard lock(mutex);
        // The call is logged before the failure check, so a failed load still appears in the log;
        // the retry test expects two entries because of this.
        calls.push_back("load " + wallet);
        if (failing.count(wallet))
            throw NodeError(NodeError::Kind::Rpc, -4, "cannot load " + wallet);
        onNode.insert(wallet);
        // peak keeps the largest set size after any successful load, so tests can check that the
        // node never held more than the cap.
        peak = std::max(peak, onNode.size());
    }
    void unload(const std::string& wallet) override {
        std::lock_guard lock(mutex);
        calls.push_back("unload " + wallet);
        onNode.erase(wallet);
    }
    // Drains the log and leaves it empty, so each assertion sees only the calls made since the
    // previous take.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }

    std::mutex mutex;
    std::set<std::string> onNode;
    std::set<std::string> failing;
    std::vector<std::string> calls;
    std::chrono::milliseconds loadDelay{0};
    size_t peak = 0;
};

class Residency : public ::testing::Test {
protected:
    void use(const std::string& wallet) { residency.acquire(wallet); }

    FakeLoader node;
    Clock::time_point now{};
    // node is declared before residency, so it is built before and destroyed after the residency
    // it is given; the clock lambda returns now, which starts at the epoch and moves only when a
    // test adds to it.
    WalletResidency residency{node, 2, 600s, {}, [this] { return now; }};
};

TEST_F(Residency, LoadsOnDemandAndUnloadsTheLeastRecentlyUsedAtTheCap) {
    use("a");
    use("b");
    use("a"); // loaded already: only counts as a use
    EXPECT_EQ(node.take(), (std::vector<std::string>{"load a", "load b"}));
    use("c"); // b is the least recently used
    EXPECT_EQ(node.take(), (std::vector<std::string>{"unload b", "load c"}));
    use("b");
    // a was used before c, so it is now the oldest and is unloaded to make room for b.
    EXPECT_EQ(node.take(), (std::vector<std::string>{"unload a", "load b"}));
    EXPECT_EQ(node.onNode, (std::set<std::string>{"b", "c"}));
    EXPECT_EQ(residency.loadedCount(), 2u);
    // A peak of 2 shows that each unload came before the load that replaced it.
    EXPECT_EQ(node.peak, 2u);
}

TEST_F(Residency, UnloadsOnlyWalletsIdleForTheIdleTime) {
    use("a");
    now += 400s;
    use("b");
    now += 200s; // a unused for 600 s, b for 200 s
    // a has been idle exactly 600 s and goes, so reaching the idle time is enough; b, idle 200 s,
    // stays.
    residency.sweepIdle();
    EXPECT_EQ(node.onNode, (std::set<std::string>{"b"}));
    now += 400s;
    // b has now been idle 600 s as well.
    residency.sweepIdle();
    EXPECT_TRUE(node.onNode.empty());
    EXPECT_EQ(residency.loadedCount(), 0u);
}

TEST_F(Residency, AWalletInUseIsNeverUnloadedAndTheCapHoldsAgainOnRelease) {
    {
        auto a = residency.acquire("a");
        auto b = residency.acquire("b");
        auto c = residency.acquire("c"); // all in use: over the cap for now
        EXPECT_EQ(node.onNode.size(), 3u);
        now += 3600s;
        residency.sweepIdle();
        EXPECT_EQ(node.onNode.size(), 3u);
    }
    // Leaving the scope releases the three handles, and releasing brings both the count and the
    // node back to the cap of two.
    EXPECT_EQ(residency.loadedCount(), 2u);
    EXPECT_EQ(node.onNode.size(), 2u);
}

TEST_F(Residency, ConcurrentRequestsForOneWalletLoadItOnce) {
    // The 50 ms delay keeps the first load running while the other seven threads arrive, so they
    // must wait for it rather than start loads of their own.
    node.loadDelay = 50ms;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([this] { use("a"); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(node.take(), (std::vector<std::string>{"load a"}));
}

TEST_F(Residency, AFailedLoadIsNotCountedAndIsTriedAgain) {
    node.failing = {"a"};
    EXPECT_THROW(use("a"), NodeError);
    EXPECT_EQ(residency.loadedCount(), 0u);
    node.failing.clear();
    use("a");
    // Both attempts reach the node: the failed load left nothing behind that would skip the second
    // one.
    EXPECT_EQ(node.take(), (std::vector<std::string>{"load a", "load a"}));
    EXPECT_EQ(residency.loadedCount(), 1u);
}

// What the thread that moves bytes may take: a wallet already there, never a load.
TEST_F(Residency, TryAcquireHoldsOnlyALoadedWalletAndNeverCallsTheNode) {
    residency.keepLoaded("shared");
    // Discards whatever calls keepLoaded made, so the checks below see only the effect of
    // tryAcquire.
    node.take();
    EXPECT_TRUE(residency.tryAcquire("shared"));
    EXPECT_FALSE(residency.tryAcquire("a"));
    EXPECT_TRUE(node.take().empty());
    // Holding a kept wallet through tryAcquire does not bring it into the count.
    EXPECT_EQ(residency.loadedCount(), 0u);

    use("a");
    use("b");
    node.take();
    {
        auto held = residency.tryAcquire("a");
        ASSERT_TRUE(held);
        now += 3600s;
        residency.sweepIdle();
        use("c"); // over the cap while a is held: b goes, not a
    }
    // The log shows b unloaded and c loaded while a stays, so a held wallet survives both the
    // hour-long sweep and the arrival of c.
    EXPECT_EQ(node.take(), (std::vector<std::string>{"unload b", "load c"}));
    EXPECT_TRUE(node.onNode.count("a"));
}

TEST_F(Residency, KeptAndForeignWalletsStayOutsideTheCount) {
    // someone_elses is on the node but is neither kept nor adopted, so the residency must leave it
    // alone.
    node.onNode = {"shared", "x", "y", "z", "someone_elses"};
    residency.keepLoaded("shared");
    residency.adopt({"x", "y", "z"});
    EXPECT_EQ(residency.loadedCount(), 2u);
    // Adopting three wallets over a cap of two leaves two counted, and the node drops from five
    // entries to four, so one adopted wallet is unloaded at once.
    EXPECT_EQ(node.onNode.size(), 4u);
    EXPECT_TRUE(node.onNode.count("shared") && node.onNode.count("someone_elses"));
    now += 3600s;
    residency.sweepIdle();
    use("shared");
    // After the hour-long sweep the adopted wallets are gone, while the kept wallet and the
    // unknown one remain; using the kept wallet adds nothing to the set.
    EXPECT_EQ(node.onNode, (std::set<std::string>{"shared", "someone_elses"}));
}

} // namespace
} // namespace plr::proxy
