#pragma once

#include "platform/keychain.h"

#include <optional>
#include <string>

namespace plr {

// Public-key pins of the servers this profile talks to, "sha256//BASE64" of the DER
// SubjectPublicKeyInfo. A configured pin wins for every host; otherwise the key seen on the first
// successful connection to host:port is stored in the keychain and required from then on.
class ServerKeyPins {
public:
    ServerKeyPins(Keychain& keychain, std::string configuredPin)
        : keychain_(keychain), configuredPin_(std::move(configuredPin)) {}

    static constexpr const char* kService = "me.pelorin.wallet.server-keys";

    // The pin a connection to host:port must match, if any.
    std::optional<std::string> expectedPin(const std::string& host, int port) const;
    // Records the key seen on a first connection. Never replaces a stored pin.
    void recordFirstSeen(const std::string& host, int port, const std::string& pin);
    // Deliberate reset by the user. Returns whether a stored pin was removed.
    bool forget(const std::string& host, int port);
    bool hasConfiguredPin() const { return !configuredPin_.empty(); }

private:
    static std::string account(const std::string& host, int port);
    Keychain& keychain_;
    std::string configuredPin_;
};

} // namespace plr
