/*
 * Holds the profile-file keychain store, the Keychain front that forwards each call to one chosen
 * store, and the routine that moves items between two stores. FileKeychainStore keeps items as
 * rows of the profile database's keychain table, with the service as scope and the account as key.
 * moveKeychainItems reaches stores only through the KeychainStore interface, so it runs in either
 * direction between the file and any other store.
 */
#include "platform/keychain.h"

#include "platform/utf8.h"

namespace plr {
namespace {
constexpr auto kTable = ProfileDb::Table::keychain;
}

const char* keychainKindName(KeychainKind kind) {
    return kind == KeychainKind::secretService ? "secret-service" : "file";
}

std::optional<std::string> FileKeychainStore::load(const std::string& service,
                                                   const std::string& account) {
    auto row = db_.get(kTable, service, account);
    // A row whose bytes are not valid UTF-8 reads as absent, so callers only ever get text back.
    if (!row || !isValidUtf8(row->value))
        return std::nullopt;
    return row->value;
}

bool FileKeychainStore::save(const std::string& service, const std::string& account,
                             const std::string& value) {
    // The kind column is always "generic" here. put replaces any row under the same service and
    // account.
    return db_.put(kTable, service, account, "generic", value);
}

bool FileKeychainStore::remove(const std::string& service, const std::string& account) {
    return db_.remove(kTable, service, account);
}

std::optional<std::vector<KeychainStore::ItemKey>> FileKeychainStore::items() {
    auto keys = db_.keys(kTable);
    if (!keys)
        return std::nullopt;
    std::vector<ItemKey> out;
    out.reserve(keys->size());
    for (auto& [scope, key] : *keys)
        out.push_back({std::move(scope), std::move(key)});
    return out;
}

Keychain::Keychain(ProfileDb& db) : store_(std::make_unique<FileKeychainStore>(db)) {}

Keychain::Keychain(std::unique_ptr<KeychainStore> store) : store_(std::move(store)) {}

Keychain::~Keychain() = default;

std::optional<std::string> Keychain::load(const std::string& service,
                                          const std::string& account) const {
    return store_->load(service, account);
}

bool Keychain::save(const std::string& service, const std::string& account,
                    const std::string& value) {
    return store_->save(service, account, value);
}

bool Keychain::remove(const std::string& service, const std::string& account) {
    return store_->remove(service, account);
}

MoveResult moveKeychainItems(KeychainStore& from, KeychainStore& to,
                             const std::function<void(const KeychainStore::ItemKey&)>& afterCopy) {
    MoveResult result;
    const auto keys = from.items();
    // A store that cannot list its items moves nothing and reports zero failures.
    if (!keys)
        return result;
    for (const auto& key : *keys) {
        const auto value = from.load(key.service, key.account);
        if (!value) {
            ++result.failed;
            continue;
        }
        // Reading the copy back and comparing it proves the target holds the exact value before
        // the source is touched.
        if (!to.save(key.service, key.account, *value) ||
            to.load(key.service, key.account) != value) {
            ++result.failed;
            continue;
        }
        if (afterCopy)
            afterCopy(key);
        if (from.remove(key.service, key.account))
            ++result.moved;
        else
            ++result.failed;
    }
    return result;
}

} // namespace plr
