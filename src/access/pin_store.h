#pragma once

#include "platform/defaults_store.h"

#include <string>
#include <string_view>

namespace plr {

// The app PIN under the defaults key "plr_pin", held as a verifier and never as the digits.
class PinStore {
public:
    static constexpr const char* key = "plr_pin";

    explicit PinStore(DefaultsStore& defaults) : defaults_(defaults) {}

    // Replaces any earlier PIN. False when nothing could be stored.
    bool save(std::string_view pin);
    // The stored verifier text, empty when none is stored.
    std::string load() const;
    void remove();

private:
    DefaultsStore& defaults_;
};

} // namespace plr
