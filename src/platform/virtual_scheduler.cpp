/*
 * Keeps tasks ordered by due time, then by a sequence number, so tasks due together run in posting
 * order. Tasks are popped under the mutex but run unlocked, so they may post more work. runUntil
 * also waits in real time for posts from other threads.
 */
#include "platform/virtual_scheduler.h"

#include "platform/repeating_timer.h"

#include <algorithm>

namespace plr {

void VirtualScheduler::post(Task task) {
    postAfter(0, std::move(task));
}

void VirtualScheduler::postAfter(double seconds, Task task) {
    {
        std::lock_guard lock(mutex_);
        // Negative delays clamp to zero, so no task is due before the current virtual time.
        queue_.emplace(std::make_pair(now_ + std::max(0.0, seconds), seq_++), std::move(task));
    }
    cv_.notify_all();
}

std::shared_ptr<RepeatingTimer> VirtualScheduler::scheduleRepeating(double intervalSeconds,
                                                                    Task tick) {
    auto timer = scheduleRepeatingWithPosts(*this, intervalSeconds, std::move(tick));
    std::lock_guard lock(mutex_);
    timers_.push_back(timer);
    return timer;
}

double VirtualScheduler::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool VirtualScheduler::popDue(double limit, Task& out) {
    std::lock_guard lock(mutex_);
    if (queue_.empty() || queue_.begin()->first.first > limit)
        return false;
    auto it = queue_.begin();
    // Work that a task posts with a delay is timed from this task's due time, not from advance's
    // target.
    now_ = std::max(now_, it->first.first);
    out = std::move(it->second);
    queue_.erase(it);
    return true;
}

int VirtualScheduler::runPending() {
    int ran = 0;
    Task task;
    while (popDue(now(), task)) {
        task();
        ++ran;
    }
    return ran;
}

void VirtualScheduler::advance(double seconds) {
    const double target = now() + seconds;
    Task task;
    while (popDue(target, task))
        task();
    std::lock_guard lock(mutex_);
    // The clock ends exactly on the target, even when the last task ran earlier.
    now_ = target;
}

bool VirtualScheduler::runUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds realTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    for (;;) {
        runPending();
        if (done())
            return true;
        std::unique_lock lock(mutex_);
        // The predicate also sees tasks posted before the wait began, so none is missed.
        const bool due = cv_.wait_until(lock, deadline, [this] {
            return !queue_.empty() && queue_.begin()->first.first <= now_;
        });
        // On real timeout, one final drain runs before done is asked again.
        if (!due) {
            lock.unlock();
            runPending();
            return done();
        }
    }
}

int VirtualScheduler::activeTimers() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](const auto& weak) {
        auto timer = weak.lock();
        return timer && timer->isValid();
    }));
}

} // namespace plr
