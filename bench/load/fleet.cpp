/*
 * Runs simulated wallet devices against a server: each worker thread owns one libcurl multi handle
 * and the devices whose index modulo the thread count is its own, and loops through activation,
 * queued registrations, due refreshes and finished transfers. A registration that succeeds stores
 * the device's credentials and wallet URL and schedules its first refresh at a random phase. Each
 * refresh sends six or seven requests at once, and finished() counts them down; after the last one
 * it hands one RefreshRecord to Fleet::record and schedules the next refresh. Fleet shares the
 * stop flag, the active count and the measuring window with the workers through atomics, and
 * guards records_ and failures_ with mutex_.
 */
#include "bench/load/fleet.h"

#include "identity/registration_answer.h"
#include "identity/uuid.h"
#include "net/records.h"
#include "platform/digest.h"
#include "state/price_file.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <queue>
#include <random>
#include <stdexcept>
#include <unordered_set>

namespace plr::bench {
namespace {

using json = nlohmann::json;

constexpr const char* kUserAgent = "/PelorinCore:1.0.0/";
constexpr const char* kBundle = "me.pelorin.wallet";
constexpr size_t kMaxBody = 16 * 1024 * 1024;   // as the app's session
constexpr double kRegistrationRetrySeconds = 5; // as the app
constexpr int kRegistrationsInFlight = 1;       // per thread: the proxy lets two take turns

enum class Kind {
    registration,
    walletInfo,
    transactions,
    chainInfo,
    networkInfo,
    newAddress,
    price,
};

// Every call uses id 1; each answer comes back on the request's own easy handle, so the id is
// never needed to match it.
std::string rpcBody(const std::string& method, const json& params) {
    return json{{"jsonrpc", "1.0"}, {"id", 1}, {"method", method}, {"params", params}}.dump();
}

// Whether the answer is what the app would accept; empty when it is, else a short failure kind.
template <class T> std::string checkRpc(long status, const std::string& body) {
    // The order matters: the HTTP status is checked first, then decoding, which may throw; then an
    // error object, so a reply carrying both an error and a result counts as the RPC error code.
    if (status != 200)
        return "HTTP " + std::to_string(status);
    try {
        const auto response = decodeResponse<T>(body);
        if (response.error)
            return "RPC error " + std::to_string(response.error->code);
        if (!response.result)
            return "no result";
    } catch (const std::exception&) {
        return "undecodable answer";
    }
    return {};
}

// Registration and the price file are not JSON-RPC and go through their own parsers. An empty
// string means accepted; "?" is reached only for a value outside the enum.
std::string check(Kind kind, long status, const std::string& body) {
    switch (kind) {
    case Kind::registration:
        if (status != 200)
            return "register HTTP " + std::to_string(status);
        return parseRegistrationAnswer(body) ? "" : "register: bad answer";
    case Kind::walletInfo:
        return checkRpc<WalletInfo>(status, body);
    case Kind::transactions:
        return checkRpc<std::vector<Transaction>>(status, body);
    case Kind::chainInfo:
        return checkRpc<BlockchainInfo>(status, body);
    case Kind::networkInfo:
        return checkRpc<NetworkInfo>(status, body);
    case Kind::newAddress:
        return checkRpc<std::string>(status, body);
    case Kind::price:
        if (status != 200)
            return "price HTTP " + std::to_string(status);
        return parsePriceFile(body) ? "" : "price: unusable file";
    }
    return "?";
}

// libcurl write callback. Returning 0 instead of n makes libcurl abort the transfer with a write
// error, which finished() reports by curl_easy_strerror as the failure kind. For example, with 10
// bytes of room left, a 100-byte chunk aborts the whole answer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (body->size() + n > kMaxBody)
        return 0; // fails the transfer, as the app's cap does
    body->append(data, n);
    return n;
}

} // namespace

// Owned by Fleet::devices_ and touched only by the one worker it was assigned to. pending is the
// number of requests of the current refresh still unanswered, and failure keeps the first failure
// kind of that refresh.
struct Fleet::Device {
    int index = 0;
    std::string id;
    std::string appHash;
    std::string interface; // "host!127.a.b.c"
    // Shares the connection cache and TLS sessions across this device's own requests only, so
    // concurrent requests reuse the device's connections and never another device's.
    CURLSH* share = nullptr;
    bool activated = false;
    bool registered = false;
    bool hasAddress = false;
    std::string auth;
    std::string walletUrl;
    // The refresh in flight.
    int pending = 0;
    Clock::time_point started;
    bool inWindow = false;
    std::string failure;
};

// One per easy handle, reached back through CURLOPT_PRIVATE. It must live until the transfer ends
// because CURLOPT_POSTFIELDS and CURLOPT_HTTPHEADER point into body and headers. It is freed in
// finished() or when run() abandons the transfers at stop.
struct Request {
    Fleet::Device* device = nullptr;
    Kind kind = Kind::registration;
    std::string body;
    std::string answer;
    curl_slist* headers = nullptr;
};

struct Fleet::Worker {
    Fleet& fleet;
    std::vector<Device*> devices; // ascending index
    // Devices are pushed in index order, so advancing while index < active activates each device
    // once; lowering the active count later stops none.
    size_t cursor = 0;            // devices before it are activated
    CURLM* multi = nullptr;
    std::mt19937 random{std::random_device{}()};
    using Due = std::pair<Clock::time_point, Device*>;
    struct Later {
        bool operator()(const Due& a, const Due& b) const { return a.first > b.first; }
    };
    // Later orders by greater time, which puts the earliest due refresh on top of the heap.
    std::priority_queue<Due, std::vector<Due>, Later> refreshes;
    // Retries are appended, so this list is not in time order and run() scans all of it.
    std::vector<std::pair<Clock::time_point, Device*>> registrations; // waiting to be sent
    int registering = 0;
    std::unordered_set<CURL*> live; // handles in the multi handle

    Worker(Fleet& owner) : fleet(owner), multi(curl_multi_init()) {
        if (!multi)
            throw std::runtime_error("curl_multi_init failed");
    }
    ~Worker() { curl_multi_cleanup(multi); }

    // Uniform phase in [0, interval): with a 30 s interval, a freshly registered device first
    // refreshes somewhere within the next 30 s, spreading the fleet's load.
    Clock::time_point jitter(Clock::time_point from) {
        std::uniform_real_distribution<double> phase(0, fleet.target_.intervalSeconds);
        return from + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(phase(random)));
    }

    // Price requests are plain GETs without headers or body. authorized adds the device's Basic
    // credentials, which exist only after registration.
    void send(Device& device, Kind kind, const std::string& url, std::string body,
              bool authorized) {
        auto* request = new Request{&device, kind, std::move(body), {}, nullptr};
        CURL* easy = curl_easy_init();
        if (!easy)
            throw std::runtime_error("curl_easy_init failed");
        const Target& target = fleet.target_;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_SHARE, device.share);
        // The "host!" prefix makes libcurl bind to that local address, so each device calls from
        // its own loopback address.
        curl_easy_setopt(easy, CURLOPT_INTERFACE, device.interface.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, target.requestTimeoutSeconds);
        // Self-signed: the key is pinned instead, as the app does.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        if (!target.serverPin.empty())
            curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, target.serverPin.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request->answer);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, request);
        if (kind != Kind::price) {
            request->headers =
                curl_slist_append(request->headers, "Content-Type: application/json");
            request->headers = curl_slist_append(
                request->headers, (std::string("User-Agent: ") + kUserAgent).c_str());
            if (authorized)
                request->headers =
                    curl_slist_append(request->headers, ("Authorization: " + device.auth).c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request->headers);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request->body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body.data());
        }
        curl_multi_add_handle(multi, easy);
        live.insert(easy);
    }

    void startRegistration(Device& device) {
        // Counted before sending so run()'s in-flight cap sees it at once; finished() decrements
        // it whatever the outcome.
        ++registering;
        send(device, Kind::registration, fleet.target_.baseUrl + "/api/register",
             json{{"device_id", device.id}, {"app_hash", device.appHash}}.dump(), false);
    }

    // The app's refresh: balance, history, chain, network (twice: chain info and peers), the
    // receive address while none is stored, and the price file.
    void startRefresh(Device& device) {
        const std::string root = fleet.target_.baseUrl + "/";
        device.started = Clock::now();
        device.failure.clear();
        // Window membership is fixed at the start: a refresh begun before beginWindow is never
        // recorded, even if it ends inside the window. Every refresh counted here raises
        // windowPending_, so take() waits for it.
        device.inWindow = fleet.windowOpen_.load();
        if (device.inWindow)
            ++fleet.windowPending_;
        // Must equal the number of send calls below: walletInfo, transactions, chainInfo, two
        // networkInfo and price make 6, and newAddress makes 7. A mismatch would record the
        // refresh too early or never.
        device.pending = device.hasAddress ? 6 : 7;
        send(device, Kind::walletInfo, device.walletUrl, rpcBody("getwalletinfo", json::array()),
             true);
        send(device, Kind::transactions, device.walletUrl,
             rpcBody("listtransactions", json::array({"*", 100, 0, true})), true);
        send(device, Kind::chainInfo, root, rpcBody("getblockchaininfo", json::array()), true);
        send(device, Kind::networkInfo, root, rpcBody("getnetworkinfo", json::array()), true);
        send(device, Kind::networkInfo, root, rpcBody("getnetworkinfo", json::array()), true);
        if (!device.hasAddress)
            send(device, Kind::newAddress, device.walletUrl,
                 rpcBody("getnewaddress", json::array()), true);
        send(device, Kind::price, fleet.target_.baseUrl + "/gbp.json", {}, false);
    }

    void finished(CURL* easy, CURLcode code) {
        Request* request = nullptr;
        // Both values are read before curl_easy_cleanup, after which the handle is gone. A
        // transport error takes precedence over checking the answer.
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &request);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        live.erase(easy);
        std::unique_ptr<Request> owned(request);
        curl_slist_free_all(request->headers);
        Device& device = *request->device;
        const std::string failure = code != CURLE_OK
                                        ? std::string(curl_easy_strerror(code))
                                        : check(request->kind, status, request->answer);
        if (request->kind == Kind::registration) {
            --registering;
            const auto answer =
                failure.empty() ? parseRegistrationAnswer(request->answer) : std::nullopt;
            if (!answer) {
                // The proxy's word to come back later is its back-pressure, not a failure.
                ++(code == CURLE_OK && status == 503 ? fleet.registrationsDeferred_
                                                     : fleet.registrationFailures_);
                // Deferred and failed registrations alike are retried after
                // kRegistrationRetrySeconds, and they never end the device's attempts.
                registrations.emplace_back(
                    Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(kRegistrationRetrySeconds)),
                    &device);
                return;
            }
            device.registered = true;
            device.auth = "Basic " + base64Encode(answer->rpcUser + ":" + answer->rpcPassword);
            device.walletUrl = fleet.target_.baseUrl + "/wallet/" + answer->walletName + "/";
            ++fleet.registered_;
            refreshes.emplace(jitter(Clock::now()), &device);
            return;
        }
        // The address counts as stored only after a successful call, so a failed one is asked for
        // again on the next refresh, which again expects 7 answers.
        if (request->kind == Kind::newAddress && failure.empty())
            device.hasAddress = true;
        if (!failure.empty() && device.failure.empty())
            device.failure = failure;
        if (--device.pending > 0)
            return;
        const auto now = Clock::now();
        // The duration runs from the first send to the last answer; ok is false if any request of
        // the refresh failed.
        fleet.record({device.started, std::chrono::duration<double>(now - device.started).count(),
                      device.failure.empty()},
                     device.inWindow, device.failure);
        // The app's timer keeps its beat whatever a refresh takes.
        auto next =
            device.started + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(fleet.target_.intervalSeconds));
        // With a 30 s interval and a refresh started at t=0: if it ends at 5 s, the next is due at
        // 30 s; if it ends at 42 s, max picks 42 s and the next starts at once.
        refreshes.emplace(std::max(next, now), &device);
    }

    void run() {
        while (!fleet.stop_.load()) {
            const auto now = Clock::now();
            const int active = fleet.active_.load();
            while (cursor < devices.size() && devices[cursor]->index < active) {
                Device& device = *devices[cursor++];
                if (!device.activated) {
                    device.activated = true;
                    registrations.emplace_back(now, &device);
                }
            }
            // With kRegistrationsInFlight at 1, each worker has at most one registration
            // outstanding; the rest wait here even when due.
            for (auto it = registrations.begin();
                 it != registrations.end() && registering < kRegistrationsInFlight;) {
                if (it->first <= now) {
                    startRegistration(*it->second);
                    it = registrations.erase(it);
                } else {
                    ++it;
                }
            }
            while (!refreshes.empty() && refreshes.top().first <= now) {
                Device* device = refreshes.top().second;
                refreshes.pop();
                startRefresh(*device);
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE)
                    finished(message->easy_handle, message->data.result);
            // Sleeps at most 50 ms and less when a refresh is due sooner, with 0 if one is
            // overdue. curl_multi_poll also returns on socket activity, and stop_ is checked again
            // within about 50 ms.
            int waitMs = 50;
            if (!refreshes.empty()) {
                const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       refreshes.top().first - Clock::now())
                                       .count();
                waitMs = static_cast<int>(std::clamp<long long>(until, 0, 50));
            }
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
        // Abandon what is in flight.
        for (CURL* easy : live) {
            Request* request = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &request);
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            curl_slist_free_all(request->headers);
            delete request;
        }
    }
};

// The workers exist before the devices are assigned to them, and the threads start only after
// every device is assigned, so no worker's device list changes while it runs.
Fleet::Fleet(Target target, int devices, int threads) : target_(std::move(target)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (int t = 0; t < threads; ++t)
        workers_.push_back(std::make_unique<Worker>(*this));
    for (int i = 0; i < devices; ++i) {
        auto device = std::make_unique<Device>();
        device->index = i;
        const auto id = randomUuid();
        if (!id)
            throw std::runtime_error("no randomness for device identifiers");
        device->id = *id;
        device->appHash = sha256Hex(device->id + "-" + kBundle);
        // 127.1.0.1 onwards, skipping .0 and .255 in the last place.
        device->interface = "host!127." + std::to_string(1 + i / (254 * 256)) + "." +
                            std::to_string(i / 254 % 256) + "." + std::to_string(1 + i % 254);
        device->share = curl_share_init();
        curl_share_setopt(device->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(device->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        workers_[static_cast<size_t>(i % threads)]->devices.push_back(device.get());
        devices_.push_back(std::move(device));
    }
    for (auto& worker : workers_)
        threads_.emplace_back([w = worker.get()] { w->run(); });
}

// The order is needed: the threads must stop before workers_ is cleared, and the shares are
// cleaned up last because the easy handles using them are freed by the workers.
Fleet::~Fleet() {
    stop_ = true;
    for (auto& thread : threads_)
        thread.join();
    workers_.clear();
    for (auto& device : devices_)
        curl_share_cleanup(device->share);
}

void Fleet::activate(int count) {
    active_ = std::min(count, static_cast<int>(devices_.size()));
}

// Clears the previous window's results under the lock the workers use in record(), before new
// refreshes can be counted.
void Fleet::beginWindow() {
    std::lock_guard lock(mutex_);
    records_.clear();
    failures_.clear();
    windowOpen_ = true;
}

void Fleet::endWindow() {
    windowOpen_ = false;
}

// Refreshes outside the window return before taking the lock. Each recorded one lowers
// windowPending_, which take() polls.
void Fleet::record(const RefreshRecord& record, bool inWindow, const std::string& failure) {
    if (!inWindow)
        return;
    std::lock_guard lock(mutex_);
    if (!failure.empty())
        ++failures_[failure];
    records_.push_back(record);
    --windowPending_;
}

std::vector<RefreshRecord> Fleet::take(std::chrono::seconds wait,
                                       std::map<std::string, int>& failures) {
    // Polls every 50 ms until every window refresh has ended or the wait is over, then returns
    // copies taken under the lock; refreshes that end after the deadline are missing from them.
    const auto deadline = Clock::now() + wait;
    while (windowPending_.load() > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex_);
    failures = failures_;
    return records_;
}

} // namespace plr::bench
