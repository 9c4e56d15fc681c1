/*
 * Counts events per key in a sliding window: each key keeps a deque of event times, oldest first,
 * under one mutex, and allow drops the expired times before comparing the rest with the limit.
 */
#include "rate_limiter.h"

namespace plr::proxy {

RateLimiter::RateLimiter(size_t limit, std::chrono::seconds window,
                         std::function<Clock::time_point()> now)
    : limit_(limit), window_(window), now_(std::move(now)) {}

void RateLimiter::forgetIdleKeys(Clock::time_point now) {
    // A key whose newest time has left the window holds only stale times, so dropping it changes
    // no later answer.
    for (auto it = events_.begin(); it != events_.end();)
        it = (it->second.empty() || it->second.back() <= now - window_) ? events_.erase(it)
                                                                        : std::next(it);
}

bool RateLimiter::allow(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    // Bounds memory when many addresses come and go.
    if (events_.size() > 10000)
        forgetIdleKeys(now);
    auto& times = events_[key];
    while (!times.empty() && times.front() <= now - window_)
        times.pop_front();
    if (times.size() >= limit_)
        return false;
    times.push_back(now);
    return true;
}

} // namespace plr::proxy
