#pragma once

#include "platform/clock.h"
#include "platform/defaults_store.h"

namespace plr {

// Wrong PINs in a row make the lock screen wait before the next try: none for the first four,
// then 1, 5, 15 and 60 minutes. The count and the time of the last failure live in the profile,
// so a restart does not reset them.
class PinBackoff {
public:
    static constexpr const char* failuresKey = "plr_pin_failures";
    static constexpr const char* lastFailureKey = "plr_pin_last_failure";
    static constexpr int freeTries = 5;

    PinBackoff(DefaultsStore& defaults, Clock& clock) : defaults_(defaults), clock_(clock) {}

    // The wait that follows `failures` wrong PINs in a row, in seconds.
    static double waitAfter(int failures);

    int failures() const;
    // Seconds until the next try is allowed; 0 when it is allowed now. A clock set back never
    // makes the wait longer than the rule's.
    double secondsLeft() const;
    bool mayTry() const { return secondsLeft() <= 0; }

    void recordFailure();
    // A right PIN (or another proof of the owner) starts afresh.
    void reset();

private:
    DefaultsStore& defaults_;
    Clock& clock_;
};

} // namespace plr
