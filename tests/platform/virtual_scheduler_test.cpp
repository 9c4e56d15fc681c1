/*
 * Tests VirtualScheduler's simulated clock: work runs in time order, then in posting order;
 * repeating timers tick at each multiple of the interval until invalidated, even from their own
 * tick; runUntil sees work posted from another thread.
 */
#include "platform/virtual_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace plr {
namespace {

TEST(VirtualScheduler, RunsWorkInTimeOrderThenPostingOrder) {
    VirtualScheduler s;
    std::vector<std::string> ran;
    auto note = [&](std::string what) {
        // what is copied in, and now() is read when the work runs, not when it is posted.
        return [&ran, what, &s] { ran.push_back(what + "@" + std::to_string(s.now())); };
    };
    s.postAfter(2.0, note("c"));
    s.postAfter(0.5, note("b"));
    s.post(note("a1"));
    s.post([&] {
        ran.push_back("a2@" + std::to_string(s.now()));
        s.post(note("a3")); // posted while running: same turn
    });
    // a1, a2 and a3 run, a3 because it was posted during a2; b at 0.5 is not yet due.
    EXPECT_EQ(s.runPending(), 3);
    s.advance(0.4);
    EXPECT_EQ(ran.size(), 3u);
    // Runs b at 0.5 and c at 2.0, each seeing the clock at its own due time; 0.4 + 2.0 leaves it
    // at 2.4.
    s.advance(2.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"a1@0.000000", "a2@0.000000", "a3@0.000000",
                                             "b@0.500000", "c@2.000000"}));
    EXPECT_DOUBLE_EQ(s.now(), 2.4);
}

TEST(VirtualScheduler, RepeatingTimerTicksUntilInvalidated) {
    VirtualScheduler s;
    std::vector<double> ticks;
    auto timer = s.scheduleRepeating(30, [&] { ticks.push_back(s.now()); });
    EXPECT_EQ(s.activeTimers(), 1);
    s.advance(29.9);
    EXPECT_TRUE(ticks.empty());
    // 29.9 + 60.1 reaches 90, so the tick due at exactly 90 is included.
    s.advance(60.1);
    EXPECT_EQ(ticks, (std::vector<double>{30, 60, 90}));

    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(s.activeTimers(), 0);
    s.advance(120);
    EXPECT_EQ(ticks.size(), 3u);
}

TEST(VirtualScheduler, TimerInvalidatedFromItsOwnTickStops) {
    VirtualScheduler s;
    int ticks = 0;
    std::shared_ptr<RepeatingTimer> timer;
    timer = s.scheduleRepeating(5, [&] {
        if (++ticks == 2)
            timer->invalidate();
    });
    // 60 s would give 12 ticks at 5 s; the invalidate in the second tick stops them at 2.
    s.advance(60);
    EXPECT_EQ(ticks, 2);
}

TEST(VirtualScheduler, RunUntilPicksUpPostsFromOtherThreads) {
    VirtualScheduler s;
    bool done = false;
    std::thread worker([&] { s.post([&] { done = true; }); });
    EXPECT_TRUE(s.runUntil([&] { return done; }));
    worker.join();
}

} // namespace
} // namespace plr
