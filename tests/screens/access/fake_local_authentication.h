#pragma once

#include "access/local_authentication.h"

#include <string>
#include <utility>
#include <vector>

namespace plr::testing {

// Local authentication whose policies and answers the test decides. Replies wait until the
// test sends them, as a platform prompt waits for the user.
class FakeLocalAuthentication final : public LocalAuthentication {
public:
    bool biometrics = false;
    bool deviceOwner = false;
    std::vector<std::pair<Policy, std::string>> asked;
    std::vector<Reply> pending;

    bool canEvaluate(Policy policy) override {
        return policy == Policy::biometrics ? biometrics : deviceOwner;
    }
    void evaluate(Policy policy, const std::string& reason, Reply reply) override {
        asked.emplace_back(policy, reason);
        pending.push_back(std::move(reply));
    }
    void answerAll(bool success) {
        auto replies = std::move(pending);
        pending.clear();
        for (auto& reply : replies)
            reply(success);
    }
};

} // namespace plr::testing
