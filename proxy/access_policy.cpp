/*
 * Decides which wallet a Basic-auth pair may use and which methods it may call. The built-in pair
 * is compared as digests, while device pairs are checked against their stored password verifier.
 * An HMAC tag of each device password that passed is then cached on its device, so later requests
 * match the tag and skip the hash. setDevice, authorize and authorizeFromCache share devices_
 * under mutex_. authorize drops the lock for the slow check and, before caching, confirms the
 * verifier it checked is still the stored one.
 */
#include "access_policy.h"

#include "rpc_route.h"
#include "secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace plr::proxy {

// The digests are computed even when the pair is off; builtinOn_ alone keeps a pair with any empty
// field from ever matching.
AccessPolicy::AccessPolicy(std::string builtinUser, std::string builtinPassword,
                           std::string builtinWallet, std::vector<std::string> builtinMethods)
    : builtinOn_(!builtinUser.empty() && !builtinPassword.empty() && !builtinWallet.empty()),
      builtinUserDigest_(secretDigest(builtinUser)),
      builtinPasswordDigest_(secretDigest(builtinPassword)),
      builtinWallet_(std::move(builtinWallet)),
      builtinMethods_(builtinMethods.begin(), builtinMethods.end()),
      dummyVerifier_(makePasswordVerifier(randomHex(20))) {
    // The tag key is drawn afresh for each AccessPolicy, so cached tags mean nothing outside this
    // object; if drawing fails, construction fails.
    if (RAND_bytes(tagKey_.data(), static_cast<int>(tagKey_.size())) != 1)
        throw std::runtime_error("the random number generator failed");
}

void AccessPolicy::setDevice(const std::string& user, const std::string& wallet,
                             const std::string& verifier) {
    std::lock_guard lock(mutex_);
    // Replacing the whole entry drops any cached tag, so the next request, even with the old
    // password, goes through the full check against the new verifier.
    devices_[user] = Device{wallet, verifier, std::nullopt};
}

// HMAC-SHA256 under tagKey_ yields exactly 32 bytes, the size of Tag, so the cache holds a keyed
// hash rather than the password.
AccessPolicy::Tag AccessPolicy::tag(const std::string& password) const {
    Tag out{};
    unsigned int size = 0;
    HMAC(EVP_sha256(), tagKey_.data(), static_cast<int>(tagKey_.size()),
         reinterpret_cast<const unsigned char*>(password.data()), password.size(), out.data(),
         &size);
    return out;
}

std::optional<Grant> AccessPolicy::authorize(const Credentials& credentials) const {
    // The built-in pair is tried before any device lookup, so a device with the same user and
    // password would still get the built-in wallet.
    if (builtinOn_ && digestsEqual(secretDigest(credentials.user), builtinUserDigest_) &&
        digestsEqual(secretDigest(credentials.password), builtinPasswordDigest_))
        return Grant{builtinWallet_, true};

    std::string wallet;
    // Unknown users are checked against the dummy verifier, so the hash runs whether or not the
    // name exists.
    std::string verifier = dummyVerifier_;
    bool known = false;
    // The tag is computed before taking the lock, keeping the HMAC out of the critical section.
    const Tag presented = tag(credentials.password);
    {
        std::lock_guard lock(mutex_);
        const auto it = devices_.find(credentials.user);
        if (it != devices_.end()) {
            // The cached tag only speeds up a success; a mismatch pays the full check below.
            if (it->second.verified &&
                CRYPTO_memcmp(it->second.verified->data(), presented.data(), presented.size()) == 0)
                return Grant{it->second.wallet, false};
            known = true;
            wallet = it->second.wallet;
            verifier = it->second.verifier;
        }
    }
    // PBKDF2 runs outside the lock so that other requests are not held up by it.
    if (!checkPassword(verifier, credentials.password) || !known)
        return std::nullopt;
    // The entry is looked up again because setDevice may have replaced or added it while the lock
    // was released.
    std::lock_guard lock(mutex_);
    const auto it = devices_.find(credentials.user);
    if (it == devices_.end() || it->second.verifier != verifier)
        return std::nullopt; // re-registered meanwhile: the password just checked is stale
    // Caching happens only here, after the password matched the verifier still stored.
    it->second.verified = presented;
    return Grant{wallet, false};
}

std::optional<Grant> AccessPolicy::authorizeFromCache(const Credentials& credentials) const {
    if (builtinOn_ && digestsEqual(secretDigest(credentials.user), builtinUserDigest_) &&
        digestsEqual(secretDigest(credentials.password), builtinPasswordDigest_))
        return Grant{builtinWallet_, true};
    // The tag is computed before locking, as in authorize.
    const Tag presented = tag(credentials.password);
    std::lock_guard lock(mutex_);
    const auto it = devices_.find(credentials.user);
    if (it != devices_.end() && it->second.verified &&
        CRYPTO_memcmp(it->second.verified->data(), presented.data(), presented.size()) == 0)
        return Grant{it->second.wallet, false};
    return std::nullopt;
}

std::optional<std::string> AccessPolicy::walletFor(const Credentials& credentials) const {
    auto grant = authorize(credentials);
    if (!grant)
        return std::nullopt;
    return std::move(grant->wallet);
}

bool AccessPolicy::allows(const Grant& grant, const std::string& method) const {
    if (!grant.sharedPair)
        return true;
    // A device grant may call any method. For the shared pair, builtinMethods {"getbalance"}
    // admits getbalance alone; an empty list defers to isReadOnlyMethod.
    return builtinMethods_.empty() ? isReadOnlyMethod(method) : builtinMethods_.count(method) > 0;
}

} // namespace plr::proxy
