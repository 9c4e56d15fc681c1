#pragma once

#include "platform/defaults_store.h"

namespace plr {

// Whether the lock screen offers biometric unlock. On until the user turns it off; whether the
// device can do it at all is the local authentication's to say. The one owner of the key.
class BiometricSetting {
public:
    static constexpr const char* key = "plr_biometric_unlock";

    explicit BiometricSetting(DefaultsStore& defaults) : defaults_(defaults) {}

    bool enabled() const { return defaults_.boolOr(key, true); }
    bool setEnabled(bool enabled) { return defaults_.setBool(key, enabled); }

private:
    DefaultsStore& defaults_;
};

} // namespace plr
