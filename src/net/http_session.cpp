#include "net/http_session.h"

#include "net/transport_errors.h"
#include "net/url.h"
#include "platform/key_pin.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace plr {
namespace {

std::once_flag curlGlobalInit;

// How long the worker sleeps with nothing in flight; new work and stop wake it at once.
constexpr int kIdleWaitMs = 60 * 1000;

struct Transfer {
    HttpRequest request;
    HttpSession::Completion completion;
    ServerKeyPins* pins = nullptr;
    UrlParts target;
    bool https = false;
    std::optional<std::string> expectedPin;

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string body;
    bool bodyTooLarge = false;
    bool answerStarted = false;
    std::optional<PLRError> abortError;
    // A handshake only, to learn a server's key before anything is sent to it.
    bool probe = false;

    ~Transfer() {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// The key of the connection that carries this answer, whether new, resumed or reused.
std::string connectionKey(CURL* easy) {
    curl_tlssessioninfo* info = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info ||
        info->backend != CURLSSLBACKEND_OPENSSL || !info->internals)
        return {};
    return publicKeyPin(SSL_get0_peer_certificate(static_cast<SSL*>(info->internals)));
}

// Runs when the answer starts, so the connection's handshake has succeeded.
size_t onHeader(char*, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->answerStarted || !t->https)
        return size * count;
    t->answerStarted = true;
    const std::string key = connectionKey(t->easy);
    if (key.empty())
        return size * count;
    if (!t->expectedPin) {
        t->pins->recordFirstSeen(t->target.host, t->target.port, key);
        t->expectedPin = t->pins->expectedPin(t->target.host, t->target.port);
    }
    // A parallel first connection may have recorded another key, or a reused connection may
    // predate the pin: refuse the answer either way.
    if (t->expectedPin && *t->expectedPin != key) {
        t->abortError = PLRError::transport(
            describeKeyMismatch(*t->expectedPin, key, t->pins->hasConfiguredPin()), true);
        return 0;
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (t->body.size() + length > HttpSession::kMaxBodyBytes) {
        t->bodyTooLarge = true;
        std::string().swap(t->body);
        return 0;
    }
    t->body.append(data, length);
    return length;
}

// The leaf certificate's key from CURLINFO_CERTINFO, which libcurl fills before checking the pin.
std::string presentedKey(CURL* easy) {
    curl_certinfo* info = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CERTINFO, &info) != CURLE_OK || !info ||
        info->num_of_certs < 1)
        return {};
    for (curl_slist* item = info->certinfo[0]; item; item = item->next) {
        const std::string field = item->data;
        if (field.rfind("Cert:", 0) == 0)
            return publicKeyPinFromPem(field.substr(5));
    }
    return {};
}

// True once the whole request has left this side: from then on a failure cannot tell whether
// the server acted on it. A failure before (no connection, a refused key) sent nothing.
bool requestWentOut(const Transfer& t) {
    long headerBytes = 0;
    curl_off_t bodyBytes = 0;
    curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &headerBytes);
    curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &bodyBytes);
    return headerBytes > 0 && bodyBytes >= static_cast<curl_off_t>(t.request.body.size());
}

} // namespace

struct HttpSession::Impl {
    explicit Impl(ServerKeyPins& p) : pins(p) {
        std::call_once(curlGlobalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        // Like the platform's per-host limit: a burst of calls queues instead of handshaking.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
        // libcurl's default cache is four times the transfers in progress: as a burst ends it
        // closes idle connections, and the next burst handshakes again.
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxConnectionsPerHost);
    }

    ServerKeyPins& pins;
    CURLM* multi = nullptr;
    std::thread worker;
    std::thread::id workerId;

    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> queued;
    bool stopping = false;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;
    // Requests to a host:port with no pin yet, held until its probe has stored one. Worker only.
    std::unordered_map<std::string, std::vector<std::unique_ptr<Transfer>>> awaitingProbe;

    std::atomic<uint64_t> requests{0};
    std::atomic<uint64_t> newConnections{0};

    bool isStopping() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void run();
    void start(std::unique_ptr<Transfer> t);
    void startProbe(const UrlParts& target, long timeoutSeconds);
    void finishProbe(std::unique_ptr<Transfer> probe, CURLcode code);
    void finish(std::unique_ptr<Transfer> t, CURLcode code);
    void deliver(std::unique_ptr<Transfer> t, Result<HttpResponse> result);
};

void HttpSession::Impl::run() {
    while (true) {
        std::deque<std::unique_ptr<Transfer>> incoming;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                break;
            incoming.swap(queued);
        }
        for (auto& t : incoming) {
            start(std::move(t));
            if (isStopping())
                break;
        }
        if (isStopping())
            break;

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (!isStopping()) {
            CURLMsg* msg = curl_multi_info_read(multi, &left);
            if (!msg)
                break;
            if (msg->msg != CURLMSG_DONE)
                continue;
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it = active.find(easy);
            if (it == active.end())
                continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            active.erase(it);
            curl_multi_remove_handle(multi, easy);
            finish(std::move(t), code);
        }
        if (isStopping())
            break;
        // With nothing in flight only a new request (curl_multi_wakeup) has work: an idle
        // wallet should not wake every second. In flight, libcurl shortens the wait itself.
        curl_multi_poll(multi, nullptr, 0, active.empty() ? kIdleWaitMs : 1000, nullptr);
    }

    for (auto& entry : active)
        curl_multi_remove_handle(multi, entry.first);
    auto dropped = std::move(active);
    auto droppedWaiting = std::move(awaitingProbe);
    std::deque<std::unique_ptr<Transfer>> droppedQueue;
    {
        std::lock_guard lock(mutex);
        droppedQueue.swap(queued);
    }
    curl_multi_cleanup(multi);
    multi = nullptr;
    // Dropped completions are destroyed last: they may own other sessions.
    dropped.clear();
    droppedWaiting.clear();
    droppedQueue.clear();
}

void HttpSession::Impl::start(std::unique_ptr<Transfer> t) {
    requests++;
    auto target = parseUrl(t->request.url);
    if (!target) {
        deliver(std::move(t),
                PLRError::transport("The address " + t->request.url + " is not a valid URL"));
        return;
    }
    t->target = *target;
    t->https = target->scheme == "https";
    t->pins = &pins;
    if (t->https)
        t->expectedPin = pins.expectedPin(target->host, target->port);
    if (t->https && !t->expectedPin) {
        // First use: a burst of requests would each open a connection and send its
        // credentials before any key was stored to compare with. One handshake learns the key;
        // the requests then go only where it is presented.
        requests--; // counted again when it starts for real
        const std::string key = target->host + ":" + std::to_string(target->port);
        auto [waiting, firstOne] = awaitingProbe.try_emplace(key);
        const long timeout = t->request.timeoutSeconds;
        waiting->second.push_back(std::move(t));
        if (firstOne)
            startProbe(*target, timeout);
        return;
    }

    CURL* e = curl_easy_init();
    if (!e) {
        deliver(std::move(t), PLRError::transport("Out of memory starting a request"));
        return;
    }
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(e, CURLOPT_TCP_NODELAY, 1L);
    if (t->request.sendOnce)
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, t->request.timeoutSeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // The proxy is self-signed: the chain, host name and expiry go unchecked; the key is pinned.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    if (t->expectedPin) {
        curl_easy_setopt(e, CURLOPT_PINNEDPUBLICKEY, t->expectedPin->c_str());
        curl_easy_setopt(e, CURLOPT_CERTINFO, 1L);
    }

    for (const auto& [name, value] : t->request.headers)
        t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    // Only the caller's fields: no default Accept, no 100-continue round trip.
    t->headers = curl_slist_append(t->headers, "Accept:");
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (t->request.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t->request.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request.body.data());
        if (t->request.method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t->request.method.c_str());
    }

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        deliver(std::move(t), PLRError::transport("Could not start the request"));
        return;
    }
    active.emplace(e, std::move(t));
}

void HttpSession::Impl::startProbe(const UrlParts& target, long timeoutSeconds) {
    auto t = std::make_unique<Transfer>();
    t->probe = true;
    t->target = target;
    t->https = true;
    t->pins = &pins;
    t->request.timeoutSeconds = timeoutSeconds;
    const bool ipv6 = target.host.find(':') != std::string::npos;
    t->request.url = "https://" + (ipv6 ? "[" + target.host + "]" : target.host) + ":" +
                     std::to_string(target.port) + "/";
    CURL* e = curl_easy_init();
    if (e) {
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, 1L);
        curl_easy_setopt(e, CURLOPT_CERTINFO, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT, timeoutSeconds);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (!e || curl_multi_add_handle(multi, e) != CURLM_OK) {
        finishProbe(std::move(t), CURLE_OUT_OF_MEMORY);
        return;
    }
    active.emplace(e, std::move(t));
}

void HttpSession::Impl::finishProbe(std::unique_ptr<Transfer> probe, CURLcode code) {
    const std::string key = probe->target.host + ":" + std::to_string(probe->target.port);
    auto node = awaitingProbe.extract(key);
    if (node.empty())
        return;
    std::string presented;
    if (code == CURLE_OK && probe->easy) {
        presented = presentedKey(probe->easy);
        if (presented.empty())
            presented = connectionKey(probe->easy);
    }
    std::optional<PLRError> failure;
    if (code != CURLE_OK) {
        TransferFailure f;
        f.code = code;
        f.curlMessage = probe->errorBuffer;
        f.host = probe->target.host;
        f.port = probe->target.port;
        if (probe->easy)
            curl_easy_getinfo(probe->easy, CURLINFO_OS_ERRNO, &f.osErrno);
        f.timeoutSeconds = probe->request.timeoutSeconds;
        f.lowSpeedSeconds = kLowSpeedSeconds;
        failure = PLRError::transport(describeTransportFailure(f));
    } else if (presented.empty()) {
        failure = PLRError::transport("The server at " + key + " presented no usable key");
    } else {
        pins.recordFirstSeen(probe->target.host, probe->target.port, presented);
        if (!pins.expectedPin(probe->target.host, probe->target.port))
            failure =
                PLRError::transport("The key of the server at " + key + " could not be stored");
    }
    probe.reset();
    for (auto& t : node.mapped()) {
        if (isStopping())
            return;
        if (failure) {
            requests++;
            deliver(std::move(t), *failure); // nothing of it was sent
        } else {
            start(std::move(t)); // now with the stored key required from the handshake on
        }
    }
}

void HttpSession::Impl::finish(std::unique_ptr<Transfer> t, CURLcode code) {
    if (t->probe) {
        finishProbe(std::move(t), code);
        return;
    }
    long connects = 0;
    curl_easy_getinfo(t->easy, CURLINFO_NUM_CONNECTS, &connects);
    newConnections += static_cast<uint64_t>(connects);

    if (t->abortError) {
        // The answer had started: the request reached a server, whatever it did with it.
        PLRError error = t->abortError->withUnknownOutcome();
        deliver(std::move(t), std::move(error));
        return;
    }
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        HttpResponse response{status, std::move(t->body)};
        deliver(std::move(t), std::move(response));
        return;
    }
    TransferFailure failure;
    failure.code = code;
    failure.curlMessage = t->errorBuffer;
    failure.host = t->target.host;
    failure.port = t->target.port;
    curl_easy_getinfo(t->easy, CURLINFO_OS_ERRNO, &failure.osErrno);
    failure.timeoutSeconds = t->request.timeoutSeconds;
    failure.lowSpeedSeconds = kLowSpeedSeconds;
    failure.bodyTooLarge = t->bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED;
    if (code == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
        failure.expectedPin = t->expectedPin.value_or("");
        failure.presentedPin = presentedKey(t->easy);
        failure.configuredPin = pins.hasConfiguredPin();
    }
    PLRError error = PLRError::transport(describeTransportFailure(failure),
                                         code == CURLE_SSL_PINNEDPUBKEYNOTMATCH);
    if (requestWentOut(*t))
        error = error.withUnknownOutcome();
    deliver(std::move(t), std::move(error));
}

void HttpSession::Impl::deliver(std::unique_ptr<Transfer> t, Result<HttpResponse> result) {
    Completion completion = std::move(t->completion);
    t.reset();
    if (completion)
        completion(std::move(result));
    // The completion may own this session; its destruction can stop the worker (see ~HttpSession).
}

HttpSession::HttpSession(ServerKeyPins& pins) : impl_(std::make_shared<Impl>(pins)) {
    impl_->worker = std::thread([impl = impl_] { impl->run(); });
    impl_->workerId = impl_->worker.get_id();
}

HttpSession::~HttpSession() {
    {
        // Woken under the lock: once the worker sees `stopping` it frees the multi handle.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        curl_multi_wakeup(impl_->multi);
    }
    if (std::this_thread::get_id() == impl_->workerId) {
        // Called from a completion: the worker finishes on its own once that returns.
        impl_->worker.detach();
    } else {
        impl_->worker.join();
    }
}

void HttpSession::send(HttpRequest request, Completion completion) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->completion = std::move(completion);
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping)
        return;
    impl_->queued.push_back(std::move(t));
    curl_multi_wakeup(impl_->multi);
}

HttpSessionStats HttpSession::stats() const {
    return HttpSessionStats{impl_->requests.load(), impl_->newConnections.load()};
}

} // namespace plr
