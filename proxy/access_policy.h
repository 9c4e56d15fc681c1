#pragma once

#include "basic_auth.h"
#include "secrets.h"

#include <array>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace plr::proxy {

// What an accepted pair may reach: exactly one wallet, and the node path.
struct Grant {
    std::string wallet;
    bool sharedPair = false; // the built-in pair, which every copy of a build knows
};

// Which wallet a credential pair may use. Every allowed pair has exactly one wallet: the
// built-in pair the built-in wallet, each registered device's pair its own wallet. The node
// path is open to any allowed pair.
class AccessPolicy {
public:
    // The built-in pair is served only when user, password and wallet are all non-empty; it may
    // call `builtinMethods`, or the read-only methods when that is empty.
    AccessPolicy(std::string builtinUser, std::string builtinPassword, std::string builtinWallet,
                 std::vector<std::string> builtinMethods = {});

    // Adds a device or replaces its wallet and verifier (a new password on re-registration).
    void setDevice(const std::string& user, const std::string& wallet, const std::string& verifier);

    // Every refusal costs one password hash, whether the user is known or not, so that the
    // time of an answer does not tell which user names exist.
    std::optional<Grant> authorize(const Credentials& credentials) const;
    // authorize() without the password hash: the grant of the built-in pair or of a device whose
    // password was verified before; nullopt when only authorize() can tell, for a known user
    // and an unknown one alike.
    std::optional<Grant> authorizeFromCache(const Credentials& credentials) const;
    std::optional<std::string> walletFor(const Credentials& credentials) const;
    bool allows(const Grant& grant, const std::string& method) const;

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

    bool builtinOn_ = false;
    SecretDigest builtinUserDigest_;
    SecretDigest builtinPasswordDigest_;
    std::string builtinWallet_;
    std::set<std::string, std::less<>> builtinMethods_;
    std::string dummyVerifier_; // checked for unknown users
    std::array<unsigned char, 32> tagKey_{};
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, Device> devices_;
};

} // namespace plr::proxy
