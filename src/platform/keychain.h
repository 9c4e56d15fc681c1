#pragma once

#include "platform/profile_db.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plr {

// Where keychain items live: the desktop's login keyring, or the profile's own file.
enum class KeychainKind { file, secretService };

// "file" or "secret-service", as the --keychain flag and `pelorin-cli status --json` spell it.
const char* keychainKindName(KeychainKind kind);

// One place generic password items can be kept, by (service, account), values UTF-8 text.
class KeychainStore {
public:
    struct ItemKey {
        std::string service;
        std::string account;
        bool operator==(const ItemKey&) const = default;
    };

    virtual ~KeychainStore() = default;
    virtual KeychainKind kind() const = 0;
    virtual std::optional<std::string> load(const std::string& service,
                                            const std::string& account) = 0;
    virtual bool save(const std::string& service, const std::string& account,
                      const std::string& value) = 0;
    virtual bool remove(const std::string& service, const std::string& account) = 0;
    // Every item this store holds for the profile; nullopt when the store cannot say.
    virtual std::optional<std::vector<ItemKey>> items() = 0;
};

// The fallback: the keychain table of the profile's SQLite file (mode 0600).
class FileKeychainStore final : public KeychainStore {
public:
    explicit FileKeychainStore(ProfileDb& db) : db_(db) {}

    KeychainKind kind() const override { return KeychainKind::file; }
    // Absent when no item is stored or the stored bytes are not valid UTF-8.
    std::optional<std::string> load(const std::string& service,
                                    const std::string& account) override;
    bool save(const std::string& service, const std::string& account,
              const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;
    std::optional<std::vector<ItemKey>> items() override;

private:
    ProfileDb& db_;
};

// Generic password items by (service, account), the value as UTF-8 text, in one store chosen
// at start-up.
class Keychain {
public:
    // The profile file's own table.
    explicit Keychain(ProfileDb& db);
    explicit Keychain(std::unique_ptr<KeychainStore> store);
    ~Keychain();

    KeychainKind kind() const { return store_->kind(); }
    KeychainStore& store() { return *store_; }

    // Absent when no item is stored or the store cannot be read.
    std::optional<std::string> load(const std::string& service, const std::string& account) const;
    // Replaces any earlier item. Returns whether it took.
    bool save(const std::string& service, const std::string& account, const std::string& value);
    bool remove(const std::string& service, const std::string& account);

private:
    std::unique_ptr<KeychainStore> store_;
};

struct MoveResult {
    int moved = 0;
    int failed = 0; // left where they were, to be tried on the next start
};

// Moves every item from one store into another. An item leaves `from` only once `to` gives it
// back unchanged, so a move cut off at any point loses nothing: the next run finishes it (a
// copy made just before the cut is simply made again). `from` wins over what `to` holds under
// the same key, since `from` is where the program last wrote. `afterCopy` runs between the copy
// and the removal of each item (tests cut the move there).
MoveResult
moveKeychainItems(KeychainStore& from, KeychainStore& to,
                  const std::function<void(const KeychainStore::ItemKey&)>& afterCopy = {});

} // namespace plr
