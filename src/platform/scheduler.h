#pragma once

#include <functional>
#include <memory>

namespace plr {

// A repeating timer handed out by a Scheduler. Invalidation is final.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

// The one time port: every delay, timer and main-queue hop goes through it, so that tests can
// run the 0.5 s / 5 s / 30 s rules in virtual time.
class Scheduler {
public:
    using Task = std::function<void()>;
    virtual ~Scheduler() = default;

    // Runs the task on the main queue after the current work. Safe from any thread.
    virtual void post(Task task) = 0;
    // Runs the task on the main queue after the delay. Safe from any thread.
    virtual void postAfter(double seconds, Task task) = 0;
    // First tick one interval from now. Call on the main queue.
    virtual std::shared_ptr<RepeatingTimer> scheduleRepeating(double intervalSeconds,
                                                              Task tick) = 0;
};

} // namespace plr
