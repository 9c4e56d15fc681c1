// One refresh() against a real node through pelorin-proxy: how long until every answer is in
// the store, against the slowest request of that same refresh, and whether refreshes after the
// first open any new TLS connection.
#include "bench/state/local_devnode.h"
#include "platform/run_loop_scheduler.h"
#include "state/wallet_core.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace plr::bench {
namespace {

using Clock = std::chrono::steady_clock;

LocalDevnode* devnode = nullptr;

// The main queue, noting when each network answer arrives: every completion hops here from
// its session's worker thread the moment its request ends.
class ArrivalClock final : public Scheduler {
public:
    void post(Task task) override {
        if (std::this_thread::get_id() != mainThread_) {
            std::lock_guard lock(mutex_);
            arrivals_.push_back(Clock::now());
        }
        queue.post(std::move(task));
    }
    void postAfter(double seconds, Task task) override {
        queue.postAfter(seconds, std::move(task));
    }
    std::shared_ptr<RepeatingTimer> scheduleRepeating(double interval, Task tick) override {
        return queue.scheduleRepeating(interval, std::move(tick));
    }
    std::vector<Clock::time_point> takeArrivals() {
        std::lock_guard lock(mutex_);
        return std::exchange(arrivals_, {});
    }

    RunLoopScheduler queue;

private:
    std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::vector<Clock::time_point> arrivals_;
};

struct Wallet {
    ArrivalClock scheduler;
    std::ostringstream log;
    WalletCore core{devnode->profile(), scheduler, log};

    struct Timing {
        double applied = 0; // seconds until every answer is in the store
        double slowest = 0; // seconds until the last answer arrived off the network
        size_t answers = 0;
    };

    Timing refresh() {
        WalletState& state = core.wallet();
        scheduler.takeArrivals();
        const auto begin = Clock::now();
        state.refresh();
        // runUntil checks after every task it runs, so the end is seen as it happens.
        if (!scheduler.queue.runUntil([&] { return state.requestsInFlight() == 0; },
                                      std::chrono::seconds(60)))
            throw std::runtime_error("no answer within 60 s");
        const auto end = Clock::now();
        const auto arrivals = scheduler.takeArrivals();
        Timing timing;
        timing.applied = std::chrono::duration<double>(end - begin).count();
        timing.answers = arrivals.size();
        if (!arrivals.empty())
            timing.slowest = std::chrono::duration<double>(
                                 *std::max_element(arrivals.begin(), arrivals.end()) - begin)
                                 .count();
        return timing;
    }

    uint64_t handshakes() {
        return core.rpcSession().stats().newConnections +
               core.priceSession().stats().newConnections;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_RefreshAgainstSlowestRequest(benchmark::State& state) {
    Wallet wallet;
    wallet.refresh(); // connections and the server pin are set up here
    std::vector<double> applied, slowest, ratios;
    size_t answers = 0;
    for (auto _ : state) {
        const auto timing = wallet.refresh();
        state.SetIterationTime(timing.applied);
        applied.push_back(timing.applied);
        slowest.push_back(timing.slowest);
        ratios.push_back(timing.applied / timing.slowest);
        answers = timing.answers;
    }
    if (const auto& error = wallet.core.wallet().errorMessage())
        state.SkipWithError(error->c_str());
    state.counters["applied_ms_median"] = median(applied) * 1e3;
    state.counters["slowest_request_ms_median"] = median(slowest) * 1e3;
    state.counters["ratio_median"] = median(ratios);
    state.counters["answers_per_refresh"] = static_cast<double>(answers);
}
BENCHMARK(BM_RefreshAgainstSlowestRequest)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_HandshakesPer100Refreshes(benchmark::State& state) {
    Wallet wallet;
    wallet.refresh();
    const uint64_t first = wallet.handshakes();
    for (auto _ : state)
        for (int i = 0; i < 100; ++i)
            wallet.refresh();
    state.counters["first_refresh_handshakes"] = static_cast<double>(first);
    state.counters["new_handshakes_per_100"] =
        static_cast<double>(wallet.handshakes() - first) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HandshakesPer100Refreshes)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plr::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        plr::bench::LocalDevnode node(PLR_DEVNODE_SCRIPT, PELORIN_PROXY_BIN);
        plr::bench::devnode = &node;
        benchmark::RunSpecifiedBenchmarks();
        plr::bench::devnode = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "bench_state: " << e.what() << "\n";
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
