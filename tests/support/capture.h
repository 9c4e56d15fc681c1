#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace plr::testing {

// Catches what a completion receives, from any thread, and counts how often it ran.
template <class T> class Capture {
public:
    std::function<void(T)> callback() {
        return [this](T value) {
            std::lock_guard lock(mutex_);
            ++calls_;
            value_.emplace(std::move(value));
            cv_.notify_all();
        };
    }
    // Waits for the first call.
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [this] { return calls_ > 0; });
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    T& value() {
        std::lock_guard lock(mutex_);
        return *value_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int calls_ = 0;
    std::optional<T> value_;
};

// Polls until `done` holds or the timeout passes; for effects with no completion to wait on.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace plr::testing
