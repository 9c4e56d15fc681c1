#pragma once

#include <functional>
#include <optional>
#include <string>

namespace plr {

// The device's own proof of the owner: biometrics alone, or the device owner's secret (on a
// Linux desktop, the account password).
class LocalAuthentication {
public:
    enum class Policy { biometrics, deviceOwner };
    using Reply = std::function<void(bool success)>;

    virtual ~LocalAuthentication() = default;
    virtual bool canEvaluate(Policy policy) = 0;
    // `reply` runs exactly once, on any thread.
    virtual void evaluate(Policy policy, const std::string& reason, Reply reply) = 0;
};

// Asks the person at the screen for their account password. The app shows a dialog; tests
// answer directly. `answer` runs once, with nothing when the person cancels.
class PasswordPrompt {
public:
    using Answer = std::function<void(std::optional<std::string> password)>;

    virtual ~PasswordPrompt() = default;
    virtual void askPassword(const std::string& reason, Answer answer) = 0;
};

// Where neither policy is available.
class NoLocalAuthentication final : public LocalAuthentication {
public:
    bool canEvaluate(Policy) override { return false; }
    void evaluate(Policy, const std::string&, Reply reply) override;
};

} // namespace plr
