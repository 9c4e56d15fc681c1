/*
 * A single-threaded run loop. Posted tasks wait in a map ordered by due time and then by posting
 * sequence. runUntil runs the due ones on the calling thread and sleeps on a condition variable
 * until the next due time, a new post or quit.
 */
#include "platform/run_loop_scheduler.h"

#include "platform/repeating_timer.h"

namespace plr {

void RunLoopScheduler::post(Task task) {
    postAfter(0, std::move(task));
}

void RunLoopScheduler::postAfter(double seconds, Task task) {
    // Negative delays count as zero, so those tasks run in posting order along with plain posts.
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    {
        std::lock_guard lock(mutex_);
        // The sequence number breaks ties, so tasks due at the same instant run in the order they
        // were posted.
        queue_.emplace(std::make_pair(due, seq_++), std::move(task));
    }
    cv_.notify_all();
}

std::shared_ptr<RepeatingTimer> RunLoopScheduler::scheduleRepeating(double intervalSeconds,
                                                                    Task tick) {
    return scheduleRepeatingWithPosts(*this, intervalSeconds, std::move(tick));
}

void RunLoopScheduler::run() {
    runUntil([] { return false; }, std::chrono::milliseconds::max());
}

bool RunLoopScheduler::runUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
    const auto deadline = timeout == std::chrono::milliseconds::max() ? Clock::time_point::max()
                                                                      : Clock::now() + timeout;
    if (done())
        return true;
    std::unique_lock lock(mutex_);
    // quit_ is reset on entry, so a quit() made before this call does not end it.
    quit_ = false;
    for (;;) {
        if (quit_)
            return done();
        if (Clock::now() >= deadline)
            return false;
        if (!queue_.empty() && queue_.begin()->first.first <= Clock::now()) {
            auto it = queue_.begin();
            Task task = std::move(it->second);
            queue_.erase(it);
            // The task runs without the lock held, so it can post more tasks or call quit without
            // deadlocking.
            lock.unlock();
            task();
            const bool finished = done();
            lock.lock();
            if (finished)
                return true;
            continue;
        }
        auto wake = deadline;
        if (!queue_.empty() && queue_.begin()->first.first < wake)
            wake = queue_.begin()->first.first;
        if (wake == Clock::time_point::max())
            cv_.wait(lock);
        else
            cv_.wait_until(lock, wake);
    }
}

void RunLoopScheduler::quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
}

} // namespace plr
