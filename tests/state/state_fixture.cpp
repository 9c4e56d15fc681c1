/*
 * Supplies the fakes that the state tests run against. FakeNode answers the HTTPS test server with
 * canned JSON-RPC replies, the price file and the registration, choosing each reply by a key taken
 * from the request; tests set, hold, drop or restrict those replies from their own thread under
 * one mutex. RecordingScheduler forwards every task to the virtual clock and notes the posts and
 * the delays asked for. StateTest builds the wallet core from its config only on first use, and
 * its settle and eventually helpers drive the virtual clock until the core's requests are answered
 * or a condition holds.
 */
#include "state/state_fixture.h"

#include "platform/digest.h"
#include "support/net_helpers.h"

#include <thread>

namespace plr::testing {

using nlohmann::json;

FakeNode::FakeNode(TestHttpsServer& server) : server_(server) {
    // These defaults give a working node, while registration answers 500 with an empty body, so
    // only a test that sets it gets credentials.
    answer("getwalletinfo", {{"balance", 10.0}, {"unconfirmed_balance", 2.5}, {"txcount", 3}});
    answer("listtransactions", json::array({transactionJson("a", "receive", 1.0)}));
    answer("getblockchaininfo", {{"chain", "regtest"},
                                 {"blocks", 812},
                                 {"headers", 812},
                                 {"bestblockhash", "00ab"},
                                 {"verificationprogress", 1}});
    answer("getnetworkinfo",
           {{"version", 210201}, {"subversion", "/LitecoinCore:0.21.2.1/"}, {"connections", 5}});
    answer("getnewaddress", "Tnew1111111111111111111111111111111");
    answer("sendtoaddress", "f00d");
    raw("addnode", 200, R"({"result":null,"error":null,"id":"addnode"})");
    priceFile(200, R"({"usdPrice":0.05,"usd_to_gbp":0.8})");
    registration(500, "");
    // Runs on the server's threads. The latency sleep happens before the lock is taken, so
    // concurrent calls wait side by side. A held key then blocks on released_ for up to 10 s
    // before its answer is picked.
    server_.setDefaultHandler([this](const RecordedRequest& request) {
        std::this_thread::sleep_for(latency_.load());
        std::unique_lock lock(mutex_);
        const std::string key = keyOf(request);
        released_.wait_for(lock, std::chrono::seconds(10), [&] { return !held_.count(key); });
        // The price file and registration skip the Authorization check, which applies only to
        // JSON-RPC keys.
        if (accepted_ && key != "gbp.json" && key != "register" &&
            request.header("Authorization") != *accepted_)
            return TestResponse{401, "", "text/plain"};
        const auto found = answers_.find(key);
        // Unknown keys get 404, including "" for a body that is not a JSON-RPC call.
        return found != answers_.end() ? found->second : TestResponse{404, "", "text/plain"};
    });
}

void FakeNode::answer(const std::string& method, json result) {
    // Wraps the result with a null error and id 1, whatever id the request carried.
    raw(method, 200, json{{"result", std::move(result)}, {"error", nullptr}, {"id", 1}}.dump());
}

void FakeNode::fail(const std::string& method, int64_t code, const std::string& message) {
    // An RPC error goes out with HTTP 500 and a null result; for example, fail("getnewaddress",
    // -4, "x") gives a body whose error is {"code":-4,"message":"x"}.
    raw(method, 500,
        json{{"result", nullptr}, {"error", {{"code", code}, {"message", message}}}, {"id", 1}}
            .dump());
}

void FakeNode::raw(const std::string& method, int status, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[method] = TestResponse{status, std::move(body)};
}

void FakeNode::drop(const std::string& method) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier answer, so the method stays dropped until answer, fail or raw
    // overwrites it.
    answers_[method] = TestResponse{};
    answers_[method].drop = true;
}

void FakeNode::hold(const std::string& method) {
    std::lock_guard lock(mutex_);
    held_.insert(method);
}

void FakeNode::release() {
    {
        std::lock_guard lock(mutex_);
        // Clears every hold, not one method, and notifies only after unlocking, so woken handlers
        // can take the mutex at once.
        held_.clear();
    }
    released_.notify_all();
}

void FakeNode::acceptOnly(std::optional<std::pair<std::string, std::string>> pair) {
    std::lock_guard lock(mutex_);
    // Resetting first means a call with nullopt turns the check off.
    accepted_.reset();
    if (pair)
        accepted_ = "Basic " + base64Encode(pair->first + ":" + pair->second);
}

void FakeNode::priceFile(int status, std::string body) {
    raw("gbp.json", status, std::move(body));
}

void FakeNode::registration(int status, std::string body) {
    raw("register", status, std::move(body));
}

std::string FakeNode::keyOf(const RecordedRequest& request) {
    if (request.path == "/gbp.json")
        return "gbp.json";
    if (request.path == "/api/register")
        return "register";
    // With no callback and exceptions off, bad JSON parses to a discarded value, which is not an
    // object, so a malformed body yields "".
    const auto body = json::parse(request.body, nullptr, false);
    if (body.is_object() && body.contains("method") && body["method"].is_string())
        return body["method"].get<std::string>();
    return "";
}

// Filters the server's record of requests by the same key the handler uses to pick its answer.
std::vector<RecordedRequest> FakeNode::requestsFor(const std::string& key) const {
    std::vector<RecordedRequest> out;
    for (auto& request : server_.requests())
        if (keyOf(request) == key)
            out.push_back(std::move(request));
    return out;
}

void RecordingScheduler::post(Task task) {
    ++posts_;
    clock_.post(std::move(task));
}

void RecordingScheduler::postAfter(double seconds, Task task) {
    {
        std::lock_guard lock(mutex_);
        // Guarded by mutex_ because delays() reads the vector from the test thread.
        delays_.push_back(seconds);
    }
    clock_.postAfter(seconds, std::move(task));
}

std::shared_ptr<RepeatingTimer> RecordingScheduler::scheduleRepeating(double interval, Task tick) {
    // Repeating timers are forwarded but not recorded.
    return clock_.scheduleRepeating(interval, std::move(tick));
}

std::vector<double> RecordingScheduler::delays() const {
    std::lock_guard lock(mutex_);
    return delays_;
}

StateTest::StateTest() {
    config = sharedWalletConfig();
    config.proxyHost = server.host();
    config.proxyPort = server.port();
    config.serverPin = server.pin();
    config.receiveAddress = "TJ8xq4WnVb3KcR7dMh2YpLz6sFu9gEa5Nw";
    config.seedPeers = {"127.0.0.1:70015", "seed2.example:70015", "203.0.113.17"};
}

StateTest::~StateTest() {
    // Resetting here destroys the core before any member it was built on, whatever order the
    // fields are declared in.
    core_.reset();
}

WalletCore& StateTest::core() {
    if (!core_)
        core_ = std::make_unique<WalletCore>(LoadedProfile{Profile{profileDir.path()}, config},
                                             scheduler, log);
    return *core_;
}

std::shared_ptr<WalletState> StateTest::separateStore() {
    auto& c = core();
    // Shares the core's RPC client, tokens, defaults, price session and config, but it is a new
    // WalletState, so dropping it leaves core().wallet() alone.
    return std::make_shared<WalletState>(WalletState::Dependencies{
        scheduler, c.rpc(), c.tokens(), c.defaults(), c.priceSession(), c.config()});
}

void StateTest::restart() {
    // The old core is gone before the new one opens the same profile, so the two never overlap.
    core_.reset();
    core();
}

void StateTest::settle() {
    ASSERT_TRUE(clock.runUntil([&] { return state().requestsInFlight() == 0; }))
        << state().requestsInFlight() << " answers still missing";
}

bool StateTest::eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Runs due virtual tasks before each check, so that work posted by answers is applied;
        // between checks it sleeps 1 ms of real time.
        clock.runPending();
        if (done())
            return true;
        // The deadline is checked after done(), so a condition that holds at the last poll still
        // counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

json transactionJson(const std::string& txid, const std::string& category, double amount) {
    return {{"category", category}, {"amount", amount},      {"confirmations", 3},
            {"time", 1700000000},   {"address", "T" + txid}, {"txid", txid}};
}

} // namespace plr::testing
