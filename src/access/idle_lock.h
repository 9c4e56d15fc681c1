#pragma once

#include "platform/clock.h"
#include "platform/defaults_store.h"
#include "platform/scheduler.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace plr {

// Locks the wallet after a stretch without input while it is unlocked. The idle time is a
// setting in the defaults store, followed live: absent means 5 minutes, 0 means never.
// Lives on the main queue.
class IdleLock {
public:
    static constexpr const char* key = "plr_auto_lock_seconds";
    static constexpr double defaultSeconds = 300;

    IdleLock(Scheduler& scheduler, Clock& clock, DefaultsStore& defaults,
             std::function<void()> lock);
    ~IdleLock();
    IdleLock(const IdleLock&) = delete;
    IdleLock& operator=(const IdleLock&) = delete;

    // The idle time in seconds; 0 for never.
    static double idleSeconds(const DefaultsStore& defaults);
    // Rejects a negative or non-finite value.
    static bool setIdleSeconds(DefaultsStore& defaults, double seconds);

    // Time counts only while the wallet is unlocked; becoming active starts it afresh.
    void setActive(bool active);
    bool active() const { return active_; }
    // The person did something: the idle time starts again. Cheap enough for every input event.
    void activity();

private:
    void arm();
    void check(uint64_t generation);

    Scheduler& scheduler_;
    Clock& clock_;
    DefaultsStore& defaults_;
    std::function<void()> lock_;
    int observer_ = 0;
    bool active_ = false;
    double lastActivity_ = 0;
    uint64_t generation_ = 0;
    // Delayed checks hold this weakly, so none runs after the object is gone.
    std::shared_ptr<IdleLock*> self_;
};

} // namespace plr
