// Tearing down while the network is still answering: nothing the core started may run after it.
#include "platform/virtual_scheduler.h"
#include "state/wallet_core.h"
#include "support/capture.h"
#include "support/net_helpers.h"
#include "support/temp_profile.h"
#include "support/test_https_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace plr::testing {
namespace {

// Counts what still reaches it once closed, as a destroyed scheduler would be reached.
class ClosableScheduler final : public Scheduler {
public:
    void close() { closed_ = true; }
    int lateCalls() const { return late_.load(); }

    // Each entry point calls note() before forwarding, so posts, delayed posts and repeating
    // timers all count once the scheduler is closed. The forwarded tasks sit in clock_, which this
    // test never runs.
    void post(Task task) override {
        note();
        clock_.post(std::move(task));
    }
    void postAfter(double seconds, Task task) override {
        note();
        clock_.postAfter(seconds, std::move(task));
    }
    std::shared_ptr<RepeatingTimer> scheduleRepeating(double interval, Task tick) override {
        note();
        return clock_.scheduleRepeating(interval, std::move(tick));
    }

private:
    void note() {
        if (closed_)
            ++late_;
    }
    VirtualScheduler clock_;
    std::atomic<bool> closed_{false};
    std::atomic<int> late_{0};
};

constexpr auto kAnswerDelay = std::chrono::milliseconds(300);

TEST(Shutdown, ARegistrationAnsweredAfterTheCoreIsGoneRunsNothing) {
    TestHttpsServer server;
    std::atomic<bool> answered{false};
    server.handle("/api/register", [&](const RecordedRequest&) {
        // The delay keeps the answer in flight past core.reset() below, so it arrives with no core
        // left to take it.
        std::this_thread::sleep_for(kAnswerDelay);
        answered = true;
        return TestResponse{200, R"({"rpc_user":"u","rpc_password":"p","wallet_name":"plr_own"})"};
    });
    TempDir profileDir;
    Config config = configFor(server.port());
    // Empty credentials make starting the refresh go through registration first.
    config.rpcUser = config.rpcPassword = config.walletName = ""; // so the start registers
    auto scheduler = std::make_unique<ClosableScheduler>();
    std::ostringstream log;
    auto core = std::make_unique<WalletCore>(LoadedProfile{Profile{profileDir.path()}, config},
                                             *scheduler, log);

    core->wallet().startRefreshing();
    ASSERT_TRUE(eventually([&] { return server.requestCount() == 1; }));
    // The core goes before close(), so calls made while it tears down are not counted; only calls
    // after that are.
    core.reset();
    scheduler->close();
    const std::string logged = log.str();

    ASSERT_TRUE(eventually([&] { return answered.load(); }));
    // answered flips before the handler returns, so this wait gives the response time to arrive
    // and to set off anything it would trigger.
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // past the answer's delivery
    EXPECT_EQ(scheduler->lateCalls(), 0);
    // Any log line written after teardown would make the text differ from the snapshot taken right
    // after the core went.
    EXPECT_EQ(log.str(), logged);
    // The scheduler is dropped only after the checks, so any late call still reaches a live object
    // and gets counted.
    scheduler.reset();
}

} // namespace
} // namespace plr::testing
