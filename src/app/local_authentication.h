#pragma once

#include <functional>
#include <string>

namespace plr {

// The device's own proof of the owner: biometrics alone, or biometrics or the device passcode.
class LocalAuthentication {
public:
    enum class Policy { biometrics, deviceOwner };
    using Reply = std::function<void(bool success)>;

    virtual ~LocalAuthentication() = default;
    virtual bool canEvaluate(Policy policy) = 0;
    // `reply` runs exactly once, on any thread.
    virtual void evaluate(Policy policy, const std::string& reason, Reply reply) = 0;
};

// Linux desktops offer neither policy to the app.
class NoLocalAuthentication final : public LocalAuthentication {
public:
    bool canEvaluate(Policy) override { return false; }
    void evaluate(Policy, const std::string&, Reply reply) override;
};

} // namespace plr
