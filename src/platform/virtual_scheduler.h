#pragma once

#include "platform/scheduler.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace plr {

// Virtual time for tests: nothing runs until the test drains the queue or advances the clock.
// Work posted from other threads (network completions) lands in the same queue.
class VirtualScheduler final : public Scheduler {
public:
    void post(Task task) override;
    void postAfter(double seconds, Task task) override;
    std::shared_ptr<RepeatingTimer> scheduleRepeating(double intervalSeconds, Task tick) override;

    double now() const;
    // Runs everything due at the current virtual time, including work that it posts.
    // Returns the number of tasks run.
    int runPending();
    // Moves the clock forward, running due work in time order.
    void advance(double seconds);
    // Runs pending work until `done` holds, waiting in real time for posts from other threads.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds realTimeout = std::chrono::seconds(10));
    // Number of timers currently valid.
    int activeTimers() const;

private:
    bool popDue(double limit, Task& out);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    double now_ = 0;
    uint64_t seq_ = 0;
    std::multimap<std::pair<double, uint64_t>, Task> queue_;
    std::vector<std::weak_ptr<RepeatingTimer>> timers_;
};

} // namespace plr
