#pragma once

#include "platform/defaults_store.h"

namespace plr {

// Whether first-run setup (a wallet chosen and a PIN stored) is complete. The one owner of the
// defaults key: the root route, the first-run flow and the PIN reset all go through here.
class SetupFlag {
public:
    static constexpr const char* key = "wallet_setup_complete";

    explicit SetupFlag(DefaultsStore& defaults) : defaults_(defaults) {}

    bool isComplete() const { return defaults_.boolOr(key); }
    bool markComplete() { return defaults_.setBool(key, true); }
    // Back to the first-run flow.
    void clear() { defaults_.remove(key); }
    // True for a defaults-store change notification about this flag.
    static bool isFlagKey(const std::string& changedKey) { return changedKey == key; }

private:
    DefaultsStore& defaults_;
};

} // namespace plr
