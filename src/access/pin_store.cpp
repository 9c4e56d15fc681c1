/*
 * Stores, reads and deletes the PIN verifier text under a single defaults key.
 */
#include "access/pin_store.h"

#include "access/pin_verifier.h"

namespace plr {

bool PinStore::save(std::string_view pin) {
    const std::string verifier = pin_verifier::make(pin);
    // An empty verifier means make failed, and it is never written.
    return !verifier.empty() && defaults_.setString(key, verifier);
}

std::string PinStore::load() const {
    return defaults_.stringValue(key).value_or(std::string());
}

void PinStore::remove() {
    defaults_.remove(key);
}

} // namespace plr
