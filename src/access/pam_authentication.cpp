#include "access/pam_authentication.h"

#include <security/pam_appl.h>

#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace plr {
namespace {

void wipe(std::string& text) {
    // Clears the spare capacity too: an earlier, longer value may still lie there.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// The account password while a check needs it; wiped when it goes.
class Secret {
public:
    explicit Secret(std::string&& text) : text_(std::move(text)) { wipe(text); }
    ~Secret() { wipe(text_); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    const char* c_str() const { return text_.c_str(); }

private:
    std::string text_;
};

// Keeps the port's promise that a reply runs exactly once: a second call is dropped, and a
// reply nobody called (a prompt that dropped its answer, a check discarded at shutdown) runs
// with false when its last holder lets go.
class OnceReply {
public:
    explicit OnceReply(LocalAuthentication::Reply reply) : reply_(std::move(reply)) {}
    ~OnceReply() { (*this)(false); }
    OnceReply(const OnceReply&) = delete;
    OnceReply& operator=(const OnceReply&) = delete;

    void operator()(bool success) {
        if (!done_.exchange(true) && reply_)
            reply_(success);
    }

private:
    std::atomic<bool> done_{false};
    LocalAuthentication::Reply reply_;
};

std::optional<std::string> currentUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return std::string(found->pw_name);
}

struct Conversation {
    const Secret* password = nullptr;
    bool answered = false;
};

void dropResponses(pam_response* responses, int count) {
    for (int i = 0; i < count; ++i) {
        if (char* text = responses[i].resp) {
            explicit_bzero(text, strlen(text));
            free(text);
        }
    }
    free(responses);
}

// Answers the first hidden prompt with the password. Anything else that asks for input (a
// one-time code, a visible question) cannot be answered from a password dialog, and must not
// receive the password, so the check fails instead.
extern "C" int converse(int count, const pam_message** messages, pam_response** out, void* data) {
    auto& conversation = *static_cast<Conversation*>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    auto* responses = static_cast<pam_response*>(calloc(count, sizeof(pam_response)));
    if (!responses)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            break;
        case PAM_PROMPT_ECHO_OFF:
            if (!conversation.answered && conversation.password) {
                conversation.answered = true;
                responses[i].resp = strdup(conversation.password->c_str());
                if (responses[i].resp)
                    break;
            }
            [[fallthrough]];
        default:
            dropResponses(responses, count);
            return PAM_CONV_ERR;
        }
    }
    *out = responses;
    return PAM_SUCCESS;
}

bool pamUsable(const std::string& service, const std::string& user) {
    Conversation none;
    const pam_conv conv{&converse, &none};
    pam_handle_t* handle = nullptr;
    const int started = pam_start(service.c_str(), user.c_str(), &conv, &handle);
    if (handle)
        pam_end(handle, started);
    return started == PAM_SUCCESS;
}

bool pamAccepts(const std::string& service, const std::string& user, const Secret& password) {
    Conversation conversation{&password};
    const pam_conv conv{&converse, &conversation};
    pam_handle_t* handle = nullptr;
    int result = pam_start(service.c_str(), user.c_str(), &conv, &handle);
    if (result == PAM_SUCCESS) {
        // An empty password proves nothing about who sits at the keyboard.
        result = pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
        // A right password for a locked or expired account is not the owner's proof either.
        if (result == PAM_SUCCESS)
            result = pam_acct_mgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);
    }
    if (handle)
        pam_end(handle, result);
    return result == PAM_SUCCESS;
}

} // namespace

// Runs PAM off the caller's thread: pam_unix alone waits seconds after a wrong password.
class LinuxLocalAuthentication::Worker {
public:
    struct Check {
        std::string service;
        std::string user;
        std::unique_ptr<Secret> password;
        std::shared_ptr<OnceReply> reply;
    };

    Worker() : thread_([this] { run(); }) {}
    ~Worker() { stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // After stop() a check is dropped, which replies false.
    void submit(Check check) {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        queue_.push_back(std::move(check));
        wake_.notify_one();
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        std::deque<Check> unstarted;
        {
            std::lock_guard lock(mutex_);
            unstarted.swap(queue_);
        }
        // Their replies run here, outside the lock, as false.
    }

private:
    void run() {
        for (;;) {
            Check check;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;
                check = std::move(queue_.front());
                queue_.pop_front();
            }
            const bool accepted = pamAccepts(check.service, check.user, *check.password);
            check.password.reset();
            (*check.reply)(accepted);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Check> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

LinuxLocalAuthentication::LinuxLocalAuthentication(PasswordPrompt& prompt,
                                                   FingerprintReader* reader, PamSettings settings)
    : prompt_(prompt), reader_(reader), settings_(std::move(settings)),
      worker_(std::make_shared<Worker>()) {}

LinuxLocalAuthentication::~LinuxLocalAuthentication() {
    worker_->stop();
}

std::string LinuxLocalAuthentication::pamService() const {
    for (const auto& dir : settings_.configDirs) {
        std::error_code error;
        if (std::filesystem::exists(dir / settings_.service, error))
            return settings_.service;
    }
    return settings_.fallbackService;
}

bool LinuxLocalAuthentication::canEvaluate(Policy policy) {
    switch (policy) {
    case Policy::biometrics:
        return reader_ && reader_->canVerify();
    case Policy::deviceOwner: {
        const auto user = currentUserName();
        return user && pamUsable(pamService(), *user);
    }
    }
    return false;
}

void LinuxLocalAuthentication::evaluate(Policy policy, const std::string& reason, Reply reply) {
    auto once = std::make_shared<OnceReply>(std::move(reply));
    if (policy == Policy::biometrics) {
        if (reader_)
            reader_->verify([once](bool matched) { (*once)(matched); });
        return; // without a reader, `once` goes here and replies false
    }
    if (policy != Policy::deviceOwner)
        return;
    auto user = currentUserName();
    if (!user)
        return;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    prompt_.askPassword(reason,
                        [worker = std::weak_ptr(worker_), once, answered, service = pamService(),
                         user = std::move(*user)](std::optional<std::string> password) {
                            if (answered->exchange(true))
                                return; // a second answer is not a second try
                            if (!password) {
                                (*once)(false);
                                return;
                            }
                            auto secret = std::make_unique<Secret>(std::move(*password));
                            if (auto alive = worker.lock())
                                alive->submit({service, user, std::move(secret), once});
                            else
                                (*once)(false);
                        });
}

} // namespace plr
