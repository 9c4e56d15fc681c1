#pragma once

#include "platform/scheduler.h"

namespace plr {

// A repeating timer built on postAfter: each tick re-arms the next one while the timer is valid.
// Shared by the schedulers that have no native timer.
std::shared_ptr<RepeatingTimer>
scheduleRepeatingWithPosts(Scheduler& scheduler, double intervalSeconds, Scheduler::Task tick);

} // namespace plr
