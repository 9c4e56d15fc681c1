#pragma once

namespace plr {

class VirtualScheduler;

// Wall-clock time, for rules that must hold across restarts (a wait that outlives the process).
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 UTC.
    virtual double now() const = 0;
};

class SystemClock final : public Clock {
public:
    double now() const override;
};

// The process's system clock.
Clock& systemClock();

// Tests: a wall clock that moves with a virtual scheduler, starting at `epoch`.
class VirtualClock final : public Clock {
public:
    VirtualClock(const VirtualScheduler& scheduler, double epoch)
        : scheduler_(scheduler), epoch_(epoch) {}
    double now() const override;

private:
    const VirtualScheduler& scheduler_;
    double epoch_;
};

} // namespace plr
