/*
 * Turns the stored count of wrong PINs and the time of the last one into a wait before the next
 * try. recordFailure updates both values, and reset removes both.
 */
#include "access/pin_backoff.h"

#include <algorithm>
#include <cmath>

namespace plr {

double PinBackoff::waitAfter(int failures) {
    constexpr double minute = 60;
    if (failures < freeTries)
        return 0;
    // With freeTries 5: 5 failures wait 1 minute, 6 wait 5, 7 wait 15, and 8 or more wait 60.
    switch (failures - freeTries) {
    case 0:
        return 1 * minute;
    case 1:
        return 5 * minute;
    case 2:
        return 15 * minute;
    default:
        return 60 * minute;
    }
}

int PinBackoff::failures() const {
    const double stored = defaults_.doubleOr(failuresKey, 0);
    // A damaged value counts as the longest wait rather than none.
    if (!std::isfinite(stored) || stored < 0)
        return freeTries + 3;
    // Capped at a million so the cast to int cannot overflow.
    return static_cast<int>(std::min(stored, 1e6));
}

double PinBackoff::secondsLeft() const {
    const double wait = waitAfter(failures());
    if (wait <= 0)
        return 0;
    const double last = defaults_.doubleOr(lastFailureKey, 0);
    const double elapsed = clock_.now() - last;
    // A last failure stamped after now, or a NaN time, gives the full wait and never more.
    if (!std::isfinite(elapsed) || elapsed < 0)
        return wait;
    return std::max(0.0, wait - elapsed);
}

void PinBackoff::recordFailure() {
    defaults_.setDouble(lastFailureKey, clock_.now());
    // failures() still reads the old count here, so the new count is that plus one.
    defaults_.setDouble(failuresKey, failures() + 1);
}

void PinBackoff::reset() {
    defaults_.remove(failuresKey);
    defaults_.remove(lastFailureKey);
}

} // namespace plr
