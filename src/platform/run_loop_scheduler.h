#pragma once

#include "platform/scheduler.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace plr {

// A real run loop for command-line programs: the thread that calls run() is the main queue.
class RunLoopScheduler final : public Scheduler {
public:
    void post(Task task) override;
    void postAfter(double seconds, Task task) override;
    std::shared_ptr<RepeatingTimer> scheduleRepeating(double intervalSeconds, Task tick) override;

    // Runs until quit() is called.
    void run();
    // Runs until `done` holds after some task, or the timeout passes. Returns whether it held.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    void quit();

private:
    using Clock = std::chrono::steady_clock;

    std::mutex mutex_;
    std::condition_variable cv_;
    uint64_t seq_ = 0;
    bool quit_ = false;
    std::multimap<std::pair<Clock::time_point, uint64_t>, Task> queue_;
};

} // namespace plr
