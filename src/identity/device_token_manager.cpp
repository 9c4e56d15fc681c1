#include "identity/device_token_manager.h"

#include "identity/log_masking.h"
#include "identity/registration_answer.h"
#include "identity/uuid.h"
#include "net/url.h"
#include "platform/digest.h"
#include "platform/utf8.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace plr {
namespace {

constexpr const char* kUserAgent = "/PelorinCore:1.0.0/";
constexpr size_t kLoggedResponseChars = 200;

std::mutex logMutex;

// Completions write from worker threads: keep each line whole.
void logLine(std::ostream& log, const std::string& line) {
    std::lock_guard lock(logMutex);
    log << line << '\n' << std::flush;
}

} // namespace

DeviceTokenManager::DeviceTokenManager(Keychain& keychain, const Config& config,
                                       ServerKeyPins& pins, std::ostream& log)
    : keychain_(keychain), config_(config), pins_(pins), log_(log) {
    seedBuiltInValues();
    deviceId();
}

DeviceTokenManager::~DeviceTokenManager() {
    shutdown();
}

void DeviceTokenManager::shutdown() {
    std::unique_ptr<HttpSession> session;
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(regMutex_);
        stopped_ = true;
        session = std::move(regSession_);
        waiting.swap(waiting_);
    }
    // Outside the lock: a completion that is running may need it before the worker ends.
    session.reset();
    waiting.clear();
}

std::optional<std::string> DeviceTokenManager::keychainLoad(const std::string& key) const {
    return keychain_.load(keychainService, key);
}

void DeviceTokenManager::keychainSave(const std::string& key, const std::string& value) {
    keychain_.save(keychainService, key, value);
}

void DeviceTokenManager::seedBuiltInValues() {
    const std::pair<const char*, const std::string*> builtIns[] = {
        {rpcUserKey, &config_.rpcUser},
        {rpcPassKey, &config_.rpcPassword},
        {walletNameKey, &config_.walletName},
    };
    // A registered device keeps its wallet and a fetched address survives a restart; a build
    // without a shared wallet leaves the items absent so that the device registers.
    for (const auto& [key, value] : builtIns)
        if (!value->empty() && !keychainLoad(key))
            keychainSave(key, *value);
    // Shown to payers, so never next to another wallet than the one it belongs to.
    if (config_.receiveAddress.empty() || config_.walletName.empty() ||
        keychainLoad(receiveAddrKey))
        return;
    if (keychainLoad(walletNameKey) == config_.walletName)
        keychainSave(receiveAddrKey, config_.receiveAddress);
}

bool DeviceTokenManager::isRegistered() const {
    for (const char* key : {rpcUserKey, rpcPassKey, walletNameKey}) {
        const auto value = keychainLoad(key);
        if (!value || value->empty())
            return false;
    }
    return true;
}

std::string DeviceTokenManager::deviceId() const {
    std::lock_guard lock(idMutex_);
    if (auto stored = keychainLoad(deviceIdKey); stored && !stored->empty())
        return *stored;
    if (const auto fresh = randomUuid())
        keychain_.save(keychainService, deviceIdKey, *fresh);
    // Only a stored identifier is stable across calls; no shared stand-in, which would let every
    // device without one register as the same device.
    auto stored = keychainLoad(deviceIdKey);
    return stored ? *stored : std::string();
}

std::string DeviceTokenManager::appHash() const {
    return sha256Hex(deviceId() + "-" + bundleIdentifier);
}

void DeviceTokenManager::generateAndStoreToken() {
    if (keychainLoad(tokenKey))
        return;
    const std::string id = deviceId();
    if (!id.empty())
        keychainSave(tokenKey, sha256Hex(id + "-ktz-wallet"));
}

std::string DeviceTokenManager::registerURL() const {
    return config_.baseUrl() + "/api/register";
}

std::optional<std::string> DeviceTokenManager::storedWalletName() const {
    return keychainLoad(walletNameKey);
}
std::optional<std::string> DeviceTokenManager::storedRpcUser() const {
    return keychainLoad(rpcUserKey);
}
std::optional<std::string> DeviceTokenManager::storedRpcPassword() const {
    return keychainLoad(rpcPassKey);
}

void DeviceTokenManager::renewCredentials(std::function<void(bool)> done) const {
    // Every manager is made non-const (std::make_shared); the client only reads it through a
    // const view.
    const_cast<DeviceTokenManager*>(this)->registerDevice(std::move(done));
}

void DeviceTokenManager::registerDevice(std::function<void(bool)> completion) {
    bool stopped = false;
    {
        // One exchange at a time: a burst of refused calls registers once.
        std::lock_guard lock(regMutex_);
        stopped = stopped_;
        if (!stopped && !waiting_.empty()) {
            waiting_.push_back(std::move(completion));
            return;
        }
    }
    if (stopped) {
        completion(false);
        return;
    }
    const std::string id = deviceId();
    logLine(log_, "[PLR] register() called, deviceId=" + id.substr(0, 8));
    if (id.empty()) {
        logLine(log_, "[PLR] register: no device identifier (the keychain could not store one)");
        completion(false);
        return;
    }

    const std::string url = registerURL();
    if (!parseUrl(url)) {
        completion(false);
        return;
    }
    std::string body;
    try {
        body = nlohmann::json{{"device_id", id}, {"app_hash", appHash()}}.dump();
    } catch (const nlohmann::json::exception&) {
        completion(false);
        return;
    }
    HttpRequest request;
    request.url = url;
    request.body = std::move(body);
    request.headers = {{"Content-Type", "application/json"}, {"User-Agent", kUserAgent}};
    // A registered device shows its current pair: the proxy gives a known device a new
    // password only then. The shared pair is no device's own.
    const auto user = storedRpcUser();
    const auto password = storedRpcPassword();
    if (user && password && !user->empty() && !password->empty() && *user != config_.rpcUser)
        request.headers.emplace_back("Authorization",
                                     "Basic " + base64Encode(*user + ":" + *password));
    request.timeoutSeconds = 60;

    // The session lives until shutdown(), which joins its worker: the completions run while the
    // manager is whole or not at all.
    std::weak_ptr<DeviceTokenManager> weak = weak_from_this();
    auto deliver = [weak](Result<HttpResponse> answer) {
        auto self = weak.lock();
        if (!self)
            return; // the manager is being destroyed on another thread, which joins this one
        const bool ok = self->acceptAnswer(answer);
        std::vector<std::function<void(bool)>> waiting;
        {
            std::lock_guard lock(self->regMutex_);
            waiting.swap(self->waiting_);
        }
        for (auto& done : waiting)
            done(ok);
    };
    {
        std::lock_guard lock(regMutex_);
        if (!stopped_) {
            // Checked again: another exchange may have started since the first look.
            const bool inFlight = !waiting_.empty();
            waiting_.push_back(std::move(completion));
            if (inFlight)
                return;
            if (!regSession_)
                regSession_ = std::make_unique<HttpSession>(pins_);
            regSession_->send(std::move(request), std::move(deliver));
            return;
        }
    }
    completion(false);
}

bool DeviceTokenManager::acceptAnswer(const Result<HttpResponse>& answer) {
    if (!answer.ok()) {
        logLine(log_, "[PLR] register error: " + answer.error().errorDescription());
        return false;
    }
    const std::string& body = answer.value().body;
    const std::string shown =
        isValidUtf8(body) ? utf8Prefix(maskJsonMember(body, "rpc_password"), kLoggedResponseChars)
                          : "?";
    logLine(log_, "[PLR] register response: " + shown);

    const auto credentials = parseRegistrationAnswer(body);
    if (!credentials) {
        logLine(log_, "[PLR] register: failed to parse response");
        return false;
    }
    keychainSave(rpcUserKey, credentials->rpcUser);
    keychainSave(rpcPassKey, credentials->rpcPassword);
    keychainSave(walletNameKey, credentials->walletName);
    // The stored address belongs to the wallet used so far; the next fetch asks the new one.
    keychain_.remove(keychainService, receiveAddrKey);
    logLine(log_, "[PLR] registered ok wallet=" + credentials->walletName);
    return true;
}

} // namespace plr
