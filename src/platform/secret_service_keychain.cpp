#include "platform/secret_service_keychain.h"

#include "platform/defaults_store.h"
#include "platform/utf8.h"

#include <libsecret/secret.h>
#include <openssl/rand.h>

#include <mutex>
#include <stdexcept>

namespace plr {
namespace {

constexpr const char* kProfileIdKey = "plr_keychain_profile_id";

struct GErrorText {
    GError* error = nullptr;
    ~GErrorText() {
        if (error)
            g_error_free(error);
    }
    std::string text() const { return error && error->message ? error->message : "unknown error"; }
};

// Attribute tables own their strings.
GHashTable* newAttributes() {
    return g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
}

void put(GHashTable* table, const char* name, const std::string& value) {
    g_hash_table_insert(table, g_strdup(name), g_strdup(value.c_str()));
}

std::string randomId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("The system supplied no random bytes for the keychain");
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    return id;
}

// The profile's id in the keyring: made once, kept in the profile (it is not secret).
std::string profileId(ProfileDb& db) {
    DefaultsStore defaults(db);
    if (auto id = defaults.stringValue(kProfileIdKey); id && !id->empty())
        return *id;
    std::string id = randomId();
    if (!defaults.setString(kProfileIdKey, id))
        throw std::runtime_error("Cannot write the keychain's profile id into " + db.path());
    return id;
}

} // namespace

struct SecretServiceKeychainStore::Impl {
    SecretService* service = nullptr;
    SecretSchema* schema = nullptr;
    std::string profileId;
    // libsecret's blocking calls each run their own loop; one at a time keeps them simple.
    std::mutex mutex;

    ~Impl() {
        if (schema)
            secret_schema_unref(schema);
        if (service)
            g_object_unref(service);
    }

    GHashTable* attributes(const std::string& service, const std::string& account) const {
        GHashTable* table = newAttributes();
        put(table, "profile", profileId);
        put(table, "service", service);
        put(table, "account", account);
        return table;
    }
};

SecretServiceKeychainStore::SecretServiceKeychainStore(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

SecretServiceKeychainStore::~SecretServiceKeychainStore() = default;

std::unique_ptr<SecretServiceKeychainStore>
SecretServiceKeychainStore::connect(const std::string& profileId, std::string* why) {
    auto impl = std::make_unique<Impl>();
    GErrorText error;
    // Opening a session proves a service answers on the bus, not merely that one could be named.
    impl->service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.error);
    if (!impl->service) {
        if (why)
            *why = error.text();
        return nullptr;
    }
    // A service with no default keyring (one started on demand before any login keyring was
    // made) would answer every save with a prompt nobody sees: the profile file serves better.
    SecretCollection* keyring = secret_collection_for_alias_sync(
        impl->service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error.error);
    if (!keyring) {
        if (why)
            *why = error.error ? error.text() : "the Secret Service has no default keyring";
        return nullptr;
    }
    g_object_unref(keyring);
    impl->schema =
        secret_schema_new("me.pelorin.wallet.Item", SECRET_SCHEMA_NONE, "profile",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "service", SECRET_SCHEMA_ATTRIBUTE_STRING,
                          "account", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    impl->profileId = profileId;
    return std::unique_ptr<SecretServiceKeychainStore>(
        new SecretServiceKeychainStore(std::move(impl)));
}

std::optional<std::string> SecretServiceKeychainStore::load(const std::string& service,
                                                            const std::string& account) {
    std::lock_guard lock(impl_->mutex);
    GHashTable* attributes = impl_->attributes(service, account);
    GErrorText error;
    gchar* secret = secret_password_lookupv_sync(impl_->schema, attributes, nullptr, &error.error);
    g_hash_table_unref(attributes);
    if (!secret)
        return std::nullopt;
    std::string value = secret;
    secret_password_free(secret);
    if (!isValidUtf8(value))
        return std::nullopt;
    return value;
}

bool SecretServiceKeychainStore::save(const std::string& service, const std::string& account,
                                      const std::string& value) {
    // The keyring holds text; a value with a NUL inside would come back cut short.
    if (value.find('\0') != std::string::npos || !isValidUtf8(value))
        return false;
    std::lock_guard lock(impl_->mutex);
    GHashTable* attributes = impl_->attributes(service, account);
    const std::string label = "Pelorin Wallet: " + account;
    GErrorText error;
    const gboolean ok =
        secret_password_storev_sync(impl_->schema, attributes, SECRET_COLLECTION_DEFAULT,
                                    label.c_str(), value.c_str(), nullptr, &error.error);
    g_hash_table_unref(attributes);
    return ok;
}

bool SecretServiceKeychainStore::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(impl_->mutex);
    GHashTable* attributes = impl_->attributes(service, account);
    GErrorText error;
    // False with no error means there was nothing to remove, which is a success here.
    secret_password_clearv_sync(impl_->schema, attributes, nullptr, &error.error);
    g_hash_table_unref(attributes);
    return error.error == nullptr;
}

std::optional<std::vector<KeychainStore::ItemKey>> SecretServiceKeychainStore::items() {
    std::lock_guard lock(impl_->mutex);
    GHashTable* attributes = newAttributes();
    put(attributes, "profile", impl_->profileId);
    GErrorText error;
    GList* found = secret_password_searchv_sync(
        impl_->schema, attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr,
        &error.error);
    g_hash_table_unref(attributes);
    if (error.error)
        return std::nullopt;
    std::vector<ItemKey> keys;
    for (GList* node = found; node; node = node->next) {
        GHashTable* itemAttributes =
            secret_retrievable_get_attributes(SECRET_RETRIEVABLE(node->data));
        const auto* service =
            static_cast<const char*>(g_hash_table_lookup(itemAttributes, "service"));
        const auto* account =
            static_cast<const char*>(g_hash_table_lookup(itemAttributes, "account"));
        if (service && account)
            keys.push_back({service, account});
        g_hash_table_unref(itemAttributes);
    }
    g_list_free_full(found, g_object_unref);
    return keys;
}

std::unique_ptr<KeychainStore> openKeychainStore(ProfileDb& db, KeychainChoice choice) {
    auto file = std::make_unique<FileKeychainStore>(db);
    std::string why;
    auto secrets = SecretServiceKeychainStore::connect(profileId(db), &why);
    if (choice == KeychainChoice::file) {
        if (secrets)
            moveKeychainItems(*secrets, *file);
        return file;
    }
    if (!secrets) {
        if (choice == KeychainChoice::secretService)
            throw std::runtime_error("--keychain secret-service: no Secret Service on the "
                                     "session bus (" +
                                     why + ")");
        return file;
    }
    const MoveResult moved = moveKeychainItems(*file, *secrets);
    if (moved.moved > 0)
        db.truncateJournal();
    // Items the keyring would not take (locked, prompt dismissed) stay readable where they are
    // until a later start moves them; the app must not run as if they were missing.
    if (moved.failed > 0)
        return file;
    return secrets;
}

} // namespace plr
