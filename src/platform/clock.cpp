/*
 * Supplies wall time as fractional seconds: the real system clock, or a fixed epoch plus a virtual
 * scheduler's elapsed time.
 */
#include "platform/clock.h"

#include "platform/virtual_scheduler.h"

#include <chrono>

namespace plr {

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

double VirtualClock::now() const {
    return epoch_ + scheduler_.now();
}

} // namespace plr
