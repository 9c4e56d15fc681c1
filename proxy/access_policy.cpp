#include "access_policy.h"

#include "secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace plr::proxy {

AccessPolicy::AccessPolicy(std::string builtinUser, std::string builtinPassword,
                           std::string builtinWallet)
    : builtinUser_(std::move(builtinUser)), builtinUserDigest_(secretDigest(builtinUser_)),
      builtinPasswordDigest_(secretDigest(builtinPassword)),
      builtinWallet_(std::move(builtinWallet)) {
    if (RAND_bytes(tagKey_.data(), static_cast<int>(tagKey_.size())) != 1)
        throw std::runtime_error("the random number generator failed");
}

void AccessPolicy::setDevice(const std::string& user, const std::string& wallet,
                             const std::string& verifier) {
    std::lock_guard lock(mutex_);
    devices_[user] = Device{wallet, verifier, std::nullopt};
}

AccessPolicy::Tag AccessPolicy::tag(const std::string& password) const {
    Tag out{};
    unsigned int size = 0;
    HMAC(EVP_sha256(), tagKey_.data(), static_cast<int>(tagKey_.size()),
         reinterpret_cast<const unsigned char*>(password.data()), password.size(), out.data(),
         &size);
    return out;
}

std::optional<std::string> AccessPolicy::walletFor(const Credentials& credentials) const {
    if (!builtinUser_.empty() && !builtinWallet_.empty() &&
        digestsEqual(secretDigest(credentials.user), builtinUserDigest_) &&
        digestsEqual(secretDigest(credentials.password), builtinPasswordDigest_))
        return builtinWallet_;

    std::string wallet;
    std::string verifier;
    const Tag presented = tag(credentials.password);
    {
        std::lock_guard lock(mutex_);
        const auto it = devices_.find(credentials.user);
        if (it == devices_.end())
            return std::nullopt;
        if (it->second.verified)
            return CRYPTO_memcmp(it->second.verified->data(), presented.data(), presented.size()) ==
                           0
                       ? std::optional(it->second.wallet)
                       : std::nullopt;
        wallet = it->second.wallet;
        verifier = it->second.verifier;
    }
    // PBKDF2 runs outside the lock so that other requests are not held up by it.
    if (!checkPassword(verifier, credentials.password))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto it = devices_.find(credentials.user);
    if (it == devices_.end() || it->second.verifier != verifier)
        return std::nullopt; // re-registered meanwhile: the password just checked is stale
    it->second.verified = presented;
    return wallet;
}

} // namespace plr::proxy
