#pragma once

#include "platform/config.h"
#include "platform/keychain.h"

#include <memory>
#include <string>

namespace plr {

// Keychain items in the desktop's login keyring through the Secret Service (GNOME Keyring,
// KWallet), over D-Bus. Each item carries the profile's id, so profiles never share items.
class SecretServiceKeychainStore final : public KeychainStore {
public:
    // Null, with the reason in `why`, when the session bus offers no Secret Service.
    static std::unique_ptr<SecretServiceKeychainStore> connect(const std::string& profileId,
                                                               std::string* why = nullptr);
    ~SecretServiceKeychainStore() override;

    KeychainKind kind() const override { return KeychainKind::secretService; }
    std::optional<std::string> load(const std::string& service,
                                    const std::string& account) override;
    bool save(const std::string& service, const std::string& account,
              const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;
    std::optional<std::vector<ItemKey>> items() override;

private:
    struct Impl;
    explicit SecretServiceKeychainStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The store a profile's keychain uses. Automatic: the Secret Service whenever the session bus
// offers one, moving any items of the profile file into it first; else the profile file.
// A forced choice moves items the other way too, so switching never strands a credential.
// Throws std::runtime_error when the Secret Service is forced but missing.
std::unique_ptr<KeychainStore> openKeychainStore(ProfileDb& db, KeychainChoice choice);

} // namespace plr
