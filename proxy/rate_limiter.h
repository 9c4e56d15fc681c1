#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace plr::proxy {

// At most `limit` events per key within any sliding `window`. Safe from any thread.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(size_t limit, std::chrono::seconds window,
                std::function<Clock::time_point()> now = Clock::now);

    // Counts the event and returns true, or returns false (and counts nothing) when over.
    bool allow(const std::string& key);

private:
    void forgetIdleKeys(Clock::time_point now);

    size_t limit_;
    std::chrono::seconds window_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> events_;
};

} // namespace plr::proxy
