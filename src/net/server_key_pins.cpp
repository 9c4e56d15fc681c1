/*
 * Decides which key pin a host:port must match, and keeps first-use pins in the keychain with one
 * "host:port" account per server. A configured pin overrides every stored entry and also stops any
 * recording.
 */
#include "net/server_key_pins.h"

namespace plr {

std::string ServerKeyPins::account(const std::string& host, int port) {
    return host + ":" + std::to_string(port);
}

std::optional<std::string> ServerKeyPins::expectedPin(const std::string& host, int port) const {
    if (!configuredPin_.empty())
        return configuredPin_;
    auto stored = keychain_.load(kService, account(host, port));
    // A stored empty string reads as no pin at all.
    if (stored && stored->empty())
        return std::nullopt;
    return stored;
}

void ServerKeyPins::recordFirstSeen(const std::string& host, int port, const std::string& pin) {
    if (!configuredPin_.empty() || pin.empty())
        return;
    // Any existing entry, even an empty one, stops the write.
    if (keychain_.load(kService, account(host, port)))
        return;
    keychain_.save(kService, account(host, port), pin);
}

bool ServerKeyPins::forget(const std::string& host, int port) {
    if (!keychain_.load(kService, account(host, port)))
        return false;
    return keychain_.remove(kService, account(host, port));
}

} // namespace plr
