#pragma once

#include "basic_auth.h"
#include "secrets.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace plr::proxy {

// Which wallet a credential pair may use. Every allowed pair has exactly one wallet: the
// built-in pair the built-in wallet, each registered device's pair its own wallet. The node
// path is open to any allowed pair.
class AccessPolicy {
public:
    // An empty built-in user or wallet turns the built-in pair off.
    AccessPolicy(std::string builtinUser, std::string builtinPassword, std::string builtinWallet);

    // Adds a device or replaces its wallet and verifier (a new password on re-registration).
    void setDevice(const std::string& user, const std::string& wallet, const std::string& verifier);

    std::optional<std::string> walletFor(const Credentials& credentials) const;

private:
    using Tag = std::array<unsigned char, 32>;
    struct Device {
        std::string wallet;
        std::string verifier;
        // Keyed hash of the password last verified against `verifier`, so that only the first
        // request of a connection pays for PBKDF2.
        std::optional<Tag> verified;
    };
    Tag tag(const std::string& password) const;

    std::string builtinUser_;
    SecretDigest builtinUserDigest_;
    SecretDigest builtinPasswordDigest_;
    std::string builtinWallet_;
    std::array<unsigned char, 32> tagKey_{};
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, Device> devices_;
};

} // namespace plr::proxy
