#pragma once

#include "platform/virtual_scheduler.h"
#include "state/wallet_core.h"
#include "support/test_https_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

namespace plr::testing {

// A node proxy in miniature: answers each JSON-RPC method, the price file and the registration
// with whatever the test sets, and counts what it received.
class FakeNode {
public:
    explicit FakeNode(TestHttpsServer& server);

    void answer(const std::string& method, nlohmann::json result);
    void fail(const std::string& method, int64_t code, const std::string& message);
    void raw(const std::string& method, int status, std::string body);
    // Reads the call, then ends the connection with no answer, as a node or proxy that dies.
    void drop(const std::string& method);
    // Answers to `method` wait until release() (at most 10 s), as a node still working.
    void hold(const std::string& method);
    void release();
    void priceFile(int status, std::string body);
    void registration(int status, std::string body);
    // Every answer waits this long, so the calls of one refresh are all in flight together.
    void setLatency(std::chrono::milliseconds latency) { latency_ = latency; }
    // JSON-RPC calls whose Authorization is not this pair get 401 with an empty body, as the
    // proxy answers them; none: every pair is accepted.
    void acceptOnly(std::optional<std::pair<std::string, std::string>> pair);

    // Keys: the JSON-RPC method, "gbp.json" or "register".
    std::vector<RecordedRequest> requestsFor(const std::string& key) const;
    size_t count(const std::string& key) const { return requestsFor(key).size(); }
    static std::string keyOf(const RecordedRequest& request);

private:
    TestHttpsServer& server_;
    mutable std::mutex mutex_;
    std::map<std::string, TestResponse> answers_;
    std::optional<std::string> accepted_; // the Authorization value
    std::set<std::string> held_;
    std::condition_variable released_;
    std::atomic<std::chrono::milliseconds> latency_{std::chrono::milliseconds(0)};
};

// Forwards to virtual time and remembers the delays the store asked for.
class RecordingScheduler final : public Scheduler {
public:
    explicit RecordingScheduler(VirtualScheduler& clock) : clock_(clock) {}
    void post(Task task) override;
    void postAfter(double seconds, Task task) override;
    std::shared_ptr<RepeatingTimer> scheduleRepeating(double interval, Task tick) override;

    std::vector<double> delays() const;
    int posts() const { return posts_.load(); }

private:
    VirtualScheduler& clock_;
    mutable std::mutex mutex_;
    std::vector<double> delays_;
    std::atomic<int> posts_{0};
};

// A wallet core on a throw-away profile, pointed at the fake node, in virtual time.
class StateTest : public ::testing::Test {
protected:
    StateTest();
    ~StateTest() override;

    // Built on first use from `config`, so a test may change the configuration first.
    WalletCore& core();
    WalletState& state() { return core().wallet(); }
    // A store of its own on the same core, which the test may drop.
    std::shared_ptr<WalletState> separateStore();
    // A second start of the program on the same profile.
    void restart();

    // Runs the main queue until every fetch so far has been applied.
    void settle();
    // Runs the main queue, polling in real time, until `done` holds.
    bool eventually(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));

    std::optional<std::string> stored(const char* key) { return core().tokens().keychainLoad(key); }

    TestHttpsServer server;
    FakeNode node{server};
    TempDir profileDir;
    VirtualScheduler clock;
    RecordingScheduler scheduler{clock};
    std::ostringstream log;
    Config config;

private:
    std::unique_ptr<WalletCore> core_;
};

nlohmann::json transactionJson(const std::string& txid, const std::string& category, double amount);

} // namespace plr::testing
