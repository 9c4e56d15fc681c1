#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plr::bench {

using Clock = std::chrono::steady_clock;

// Where the simulated devices go.
struct Target {
    std::string baseUrl; // https://127.0.0.1:PORT
    std::string serverPin;
    double intervalSeconds = 30;
    long requestTimeoutSeconds = 60;
};

// One refresh: from its first request out to its last answer in.
struct RefreshRecord {
    Clock::time_point start;
    double seconds = 0;
    bool ok = true;
};

// Simulated devices on a few threads, each thread one libcurl multi handle: a device registers
// through /api/register, then refreshes with the app's calls every interval, phases spread at
// random. Each device keeps connections of its own and calls from an own loopback address, as
// devices behind different addresses would.
class Fleet {
public:
    Fleet(Target target, int devices, int threads);
    ~Fleet(); // stops and joins the threads
    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;

    // Devices [0, count) register (once) and refresh from now on.
    void activate(int count);
    int registered() const { return registered_.load(); }
    int registrationFailures() const { return registrationFailures_.load(); }
    // Registrations the proxy answered 503 (busy), tried again after a pause.
    int registrationsDeferred() const { return registrationsDeferred_.load(); }

    // Refreshes that start between the two calls are kept for take(); the ones still running at
    // the end are waited for there.
    void beginWindow();
    void endWindow();
    // Waits up to `wait` for the window's refreshes to end; returns the records and failures by
    // kind.
    std::vector<RefreshRecord> take(std::chrono::seconds wait,
                                    std::map<std::string, int>& failures);

    struct Worker;
    struct Device;

private:
    friend struct Worker;
    void record(const RefreshRecord& record, bool inWindow, const std::string& failure);

    Target target_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
    std::atomic<int> active_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> windowOpen_{false};
    std::atomic<int> windowPending_{0};
    std::atomic<int> registered_{0};
    std::atomic<int> registrationFailures_{0};
    std::atomic<int> registrationsDeferred_{0};
    std::mutex mutex_;
    std::vector<RefreshRecord> records_;
    std::map<std::string, int> failures_;
};

} // namespace plr::bench
