/*
 * Tests QtScheduler, which runs work on the main thread's event loop. Immediate work runs in the
 * order it was posted, and delayed work by deadline. Repeating timers stop when invalidated or
 * released, and work still waiting is dropped when the scheduler is destroyed.
 */
#include "app/qt_scheduler.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace plr::testing {
namespace {

TEST(QtScheduler, WorkPostedFromAnotherThreadRunsOnTheMainThreadInOrder) {
    QtScheduler scheduler;
    std::vector<int> order;
    // Becomes true if any closure runs off the main thread.
    std::atomic<bool> offMain{false};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            scheduler.post([&, i] {
                offMain = offMain || QThread::currentThread() != qApp->thread();
                order.push_back(i);
            });
    });
    worker.join();
    // Nothing has run yet because no events have been processed; the QTRY wait below processes
    // them.
    EXPECT_TRUE(order.empty()) << "ran before the event loop";
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), size_t(3), 5000);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(offMain);
}

TEST(QtScheduler, DelayedWorkRunsInDeadlineOrderFromAnyThread) {
    QtScheduler scheduler;
    std::vector<int> order;
    // The 60 ms item is posted first from this thread and the 10 ms item later from a worker; they
    // run by deadline, so 1 comes before 2.
    scheduler.postAfter(0.06, [&] { order.push_back(2); });
    std::thread worker([&] { scheduler.postAfter(0.01, [&] { order.push_back(1); }); });
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), size_t(2), 5000);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(QtScheduler, ARepeatingTimerTicksUntilInvalidated) {
    QtScheduler scheduler;
    int ticks = 0;
    auto timer = scheduler.scheduleRepeating(0.01, [&] { ++ticks; });
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000);
    timer->invalidate();
    // The handle reports itself invalid, and no more ticks come during the 50 ms wait.
    EXPECT_FALSE(timer->isValid());
    const int stoppedAt = ticks;
    QTest::qWait(50);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(QtScheduler, AReleasedTimerLapses) {
    QtScheduler scheduler;
    int ticks = 0;
    // Dropping the returned handle at once ends the timer before its first 10 ms tick.
    scheduler.scheduleRepeating(0.01, [&] { ++ticks; }).reset();
    QTest::qWait(50);
    EXPECT_EQ(ticks, 0);
}

TEST(QtScheduler, WorkNotYetRunDiesWithTheScheduler) {
    int ran = 0;
    {
        QtScheduler scheduler;
        scheduler.post([&] { ++ran; });
        scheduler.postAfter(0.01, [&] { ++ran; });
    }
    // The 50 ms wait is past both the immediate and the 10 ms deadline, so neither item can still
    // be on its way.
    QTest::qWait(50);
    EXPECT_EQ(ran, 0);
}

} // namespace
} // namespace plr::testing
