/*
 * Locks once the configured idle time has passed since the last recorded input, but only while
 * active. setActive and changes to the setting both call arm, which bumps a generation counter and
 * posts one delayed check. That check either locks, clears active and stops, or arms again for the
 * time still left. activity only stamps the time and schedules nothing, so a check that fires too
 * early simply arms again. Delayed tasks hold self_ only weakly, and the destructor removes the
 * settings observer.
 */
#include "access/idle_lock.h"

#include <algorithm>
#include <cmath>

namespace plr {

IdleLock::IdleLock(Scheduler& scheduler, Clock& clock, DefaultsStore& defaults,
                   std::function<void()> lock)
    : scheduler_(scheduler), clock_(clock), defaults_(defaults), lock_(std::move(lock)),
      self_(std::make_shared<IdleLock*>(this)) {
    // A changed setting applies at once, measured from the last input.
    observer_ = defaults_.addObserver(
        [this, weak = std::weak_ptr<IdleLock*>(self_)](const std::string& changed) {
            // Changes to other keys leave the schedule alone.
            if (changed != key)
                return;
            // The re-arm is posted rather than run inside the notification, and goes through the
            // weak pointer so nothing runs if the object is gone by then.
            scheduler_.post([weak] {
                if (auto self = weak.lock())
                    (*self)->arm();
            });
        });
}

IdleLock::~IdleLock() {
    defaults_.removeObserver(observer_);
}

// A missing, infinite, NaN or negative stored value falls back to 300 seconds, while a stored 0
// passes through and turns locking off.
double IdleLock::idleSeconds(const DefaultsStore& defaults) {
    const auto stored = defaults.doubleValue(key);
    if (!stored)
        return defaultSeconds;
    if (!std::isfinite(*stored) || *stored < 0)
        return defaultSeconds;
    return *stored;
}

bool IdleLock::setIdleSeconds(DefaultsStore& defaults, double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        return false;
    return defaults.setDouble(key, seconds);
}

void IdleLock::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    lastActivity_ = clock_.now();
    arm();
}

void IdleLock::activity() {
    lastActivity_ = clock_.now();
}

void IdleLock::arm() {
    // One check outstanding at most: an older one finds its generation stale.
    const uint64_t generation = ++generation_;
    const double idle = idleSeconds(defaults_);
    // The generation is bumped before this return, so turning inactive or setting 0 also voids any
    // check still pending.
    if (!active_ || idle <= 0)
        return;
    const double elapsed = clock_.now() - lastActivity_;
    // With idle 300 and the last input 120 seconds ago, the check is posted 180 seconds out. A
    // negative elapsed, from a clock set back, waits the full idle time.
    const double wait = elapsed < 0 ? idle : idle - elapsed;
    scheduler_.postAfter(std::max(0.0, wait), [weak = std::weak_ptr<IdleLock*>(self_), generation] {
        if (auto self = weak.lock())
            (*self)->check(generation);
    });
}

void IdleLock::check(uint64_t generation) {
    // A different generation means a later arm has superseded this check.
    if (generation != generation_ || !active_)
        return;
    const double idle = idleSeconds(defaults_);
    const double elapsed = clock_.now() - lastActivity_;
    // A clock set back counts as fresh input rather than as an endless wait.
    if (elapsed < 0)
        lastActivity_ = clock_.now();
    // Input since arming makes elapsed short, so this arms again for the remainder: with idle 300
    // and input 100 seconds after arming, the check at 300 sees 200 and waits 100 more.
    if (idle > 0 && elapsed >= idle) {
        // Cleared before lock_ runs, so the callback already sees the lock inactive;
        // setActive(true) starts the count again.
        active_ = false;
        lock_();
        return;
    }
    arm();
}

} // namespace plr
