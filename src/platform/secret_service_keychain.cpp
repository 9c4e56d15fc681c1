/*
 * A keychain store in the desktop's Secret Service keyring, reached over D-Bus with sd-bus, plus
 * the start-up routine that picks between it and the profile-file store. connect opens the user
 * bus, opens a session and requires a default collection. The session uses Diffie-Hellman with an
 * AES-128 session key, or plain when the service refuses that. Items carry schema, profile,
 * service and account attributes: load, remove and items search by them, and save creates a
 * replacing item in the default collection. Every call is serialised on the mutex in Impl.
 */
#include "platform/secret_service_keychain.h"

#include "platform/defaults_store.h"
#include "platform/utf8.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plr {
namespace {

// The Secret Service spoken directly over D-Bus through sd-bus, which the D-Bus library already
// brings into the process: libsecret would add GIO, GObject and two threads for the same calls.

constexpr const char* kProfileIdKey = "plr_keychain_profile_id";
constexpr const char* kBusName = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceIface = "org.freedesktop.Secret.Service";
constexpr const char* kItemIface = "org.freedesktop.Secret.Item";
constexpr const char* kPromptIface = "org.freedesktop.Secret.Prompt";
// libsecret, which earlier releases used, names the schema in every item; keeping it finds them.
constexpr const char* kSchemaName = "me.pelorin.wallet.Item";
// Names the session algorithm: 1024-bit group Diffie-Hellman, an HKDF-SHA256 session key, and
// AES-128-CBC with PKCS#7 padding. agreeKey and aes128cbc implement its two halves.
constexpr const char* kDhAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
// A keyring password typed by a person, at most; plain calls use the bus's own 25 s.
constexpr auto kPromptWait = std::chrono::minutes(5);

// RFC 2409's second Oakley group, the one the Secret Service's "ietf1024" names; generator 2.
constexpr const char* kIetf1024Prime = "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD1"
                                       "29024E088A67CC74020BBEA63B139B22514A08798E3404DD"
                                       "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245"
                                       "E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
                                       "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381"
                                       "FFFFFFFFFFFFFFFF";

using Bytes = std::vector<unsigned char>;
using Attributes = std::map<std::string, std::string>;

// Sixteen random bytes as 32 lowercase hex characters. A failing random source throws instead of
// yielding a guessable id.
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
    // A stored empty id counts as none, so a new one is made and written over it.
    DefaultsStore defaults(db);
    if (auto id = defaults.stringValue(kProfileIdKey); id && !id->empty())
        return *id;
    std::string id = randomId();
    // Failure to save the id throws, because an id that changed on every start would hide the
    // items filed under the earlier one.
    if (!defaults.setString(kProfileIdKey, id))
        throw std::runtime_error("Cannot write the keychain's profile id into " + db.path());
    return id;
}

// Owns one message reference and releases it on scope exit. Copying is deleted so the reference is
// dropped exactly once.
struct Message {
    sd_bus_message* m = nullptr;
    Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    ~Message() { sd_bus_message_unref(m); }
};

// Owns the sd_bus_error a failed call fills in, and frees it on scope exit.
struct BusError {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&e); }
    // Prefers the service's message, then the error name, then the text for the errno that sd-bus
    // returned as a negative code.
    std::string text(int code) const {
        if (e.message)
            return e.message;
        if (e.name)
            return e.name;
        return std::strerror(code < 0 ? -code : code);
    }
};

// Bytes that held a secret are wiped before they are freed.
struct SecretBytes {
    Bytes bytes;
    ~SecretBytes() {
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

// Appends an a{ss} dictionary. The first negative sd-bus result stops further appends and is
// returned unchanged.
int appendAttributes(sd_bus_message* m, const Attributes& attributes) {
    int r = sd_bus_message_open_container(m, 'a', "{ss}");
    for (const auto& [name, value] : attributes)
        if (r >= 0)
            r = sd_bus_message_append(m, "{ss}", name.c_str(), value.c_str());
    return r < 0 ? r : sd_bus_message_close_container(m);
}

// Copies the byte array out, because the pointer sd-bus returns points into the message's own
// buffer.
int readBytes(sd_bus_message* m, Bytes& out) {
    const void* data = nullptr;
    size_t size = 0;
    const int r = sd_bus_message_read_array(m, 'y', &data, &size);
    if (r >= 0)
        out.assign(static_cast<const unsigned char*>(data),
                   static_cast<const unsigned char*>(data) + size);
    return r;
}

// sd-bus allocates the array and each string. Each string is copied and then freed, and the array
// after it.
int readPaths(sd_bus_message* m, std::vector<std::string>& out) {
    char** paths = nullptr;
    const int r = sd_bus_message_read_strv(m, &paths);
    if (r < 0)
        return r;
    for (char** p = paths; p && *p; ++p) {
        out.emplace_back(*p);
        free(*p);
    }
    free(paths);
    return r;
}

// The session key of dh-ietf1024-sha256-aes128-cbc-pkcs7: the shared secret padded to the prime's
// length, through HKDF-SHA256 with no salt and no info, cut to 16 bytes.
std::optional<SecretBytes> agreeKey(const Bytes& theirPublic, const BIGNUM* ours, const BIGNUM* p,
                                    BN_CTX* ctx) {
    BIGNUM* peer = BN_bin2bn(theirPublic.data(), int(theirPublic.size()), nullptr);
    BIGNUM* limit = BN_dup(p);
    BIGNUM* shared = BN_secure_new();
    std::optional<SecretBytes> key;
    // A public value of 0, 1 or p-1 (or beyond p) would give away the secret.
    if (peer && limit && shared && BN_sub_word(limit, 1) && BN_cmp(peer, BN_value_one()) > 0 &&
        BN_cmp(peer, limit) < 0 && BN_mod_exp(shared, peer, ours, p, ctx)) {
        SecretBytes secret;
        // The shared value is left-padded with zeros to the prime's byte length before it keys
        // HKDF.
        secret.bytes.resize(BN_num_bytes(p));
        SecretBytes derived;
        derived.bytes.resize(16);
        size_t length = derived.bytes.size();
        EVP_PKEY_CTX* kdf = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
        if (BN_bn2binpad(shared, secret.bytes.data(), int(secret.bytes.size())) > 0 && kdf &&
            EVP_PKEY_derive_init(kdf) > 0 && EVP_PKEY_CTX_set_hkdf_md(kdf, EVP_sha256()) > 0 &&
            EVP_PKEY_CTX_set1_hkdf_key(kdf, secret.bytes.data(), int(secret.bytes.size())) > 0 &&
            EVP_PKEY_derive(kdf, derived.bytes.data(), &length) > 0 && length == 16)
            key = std::move(derived);
        EVP_PKEY_CTX_free(kdf);
    }
    BN_free(peer);
    BN_free(limit);
    BN_clear_free(shared);
    return key;
}

bool aes128cbc(bool encrypt, const Bytes& key, const Bytes& iv, const unsigned char* in,
               size_t size, Bytes& out) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // CBC with padding adds at most one block, so size + 16 bytes always holds the output.
    out.assign(size + 16, 0);
    int written = 0;
    int last = 0;
    const bool ok = ctx && key.size() == 16 && iv.size() == 16 &&
                    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(),
                                      encrypt ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx, out.data(), &written, in, int(size)) == 1 &&
                    EVP_CipherFinal_ex(ctx, out.data() + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // After a failure the buffer may hold partial output, so it is wiped before it is cleared.
    if (!ok) {
        OPENSSL_cleanse(out.data(), out.size());
        out.clear();
        return false;
    }
    // Trims to the bytes actually written. Decryption drops the padding, and 5 bytes encrypted
    // come out as 16.
    out.resize(size_t(written + last));
    return true;
}

} // namespace

// Connection state shared by every call: the bus, the session's object path, the AES key, the
// default collection's path and the profile id that tags each item.
struct SecretServiceKeychainStore::Impl {
    sd_bus* bus = nullptr;
    std::string session;
    // Empty for the "plain" algorithm, which a service offers where it has no encryption.
    SecretBytes key;
    std::string collection;
    std::string profileId;
    // Set when the service refused the encrypted session's algorithm.
    bool retryPlain = false;
    // One call at a time: a bus connection is not to be used from two threads at once.
    std::mutex mutex;

    ~Impl() {
        // Closes the service's session object before the bus is released; the result of the call
        // is ignored.
        if (bus && !session.empty()) {
            BusError error;
            sd_bus_call_method(bus, kBusName, session.c_str(), "org.freedesktop.Secret.Session",
                               "Close", &error.e, nullptr, "");
        }
        sd_bus_flush_close_unref(bus);
    }

    // Each item is tagged with the schema and profile as well as service and account, so profiles
    // sharing one keyring never see each other's items.
    Attributes attributes(const std::string& service, const std::string& account) const {
        return {{"xdg:schema", kSchemaName},
                {"profile", profileId},
                {"service", service},
                {"account", account}};
    }

    // Builds a method call to the service's bus name, lets args append the arguments, and sends it
    // with timeout 0, which sd-bus takes as its default. A negative return is an errno-style
    // failure, with details in error.
    int call(const char* path, const char* iface, const char* member, Message& reply,
             BusError& error, const std::function<int(sd_bus_message*)>& args = {}) {
        Message request;
        int r = sd_bus_message_new_method_call(bus, &request.m, kBusName, path, iface, member);
        if (r >= 0 && args)
            r = args(request.m);
        if (r >= 0)
            r = sd_bus_call(bus, request.m, 0, &error.e, &reply.m);
        return r;
    }

    bool openSession(std::string* why) {
        BIGNUM* p = nullptr;
        BN_CTX* ctx = BN_CTX_new();
        BIGNUM* ours = BN_secure_new();
        BIGNUM* generator = BN_new();
        BIGNUM* mine = BN_new();
        BIGNUM* range = nullptr;
        bool ok = false;
        // The private exponent comes from [2, p-2]: a random value below p-3, plus 2.
        if (ctx && ours && generator && mine && BN_hex2bn(&p, kIetf1024Prime) &&
            (range = BN_dup(p)) && BN_sub_word(range, 3) && BN_priv_rand_range(ours, range) &&
            BN_add_word(ours, 2) && BN_set_word(generator, 2)) {
            // The constant-time flag keeps the exponentiation from leaking the exponent through
            // timing.
            BN_set_flags(ours, BN_FLG_CONSTTIME);
            ok = BN_mod_exp(mine, generator, ours, p, ctx) == 1;
        }
        Bytes publicKey;
        if (ok) {
            // The public value is sent unpadded, in as few big-endian bytes as it needs.
            publicKey.resize(BN_num_bytes(mine));
            BN_bn2bin(mine, publicKey.data());
        }
        std::string failure;
        // openWith sets retryPlain only when the service answers NotSupported, and that is the
        // only case that falls back to plain.
        if (ok)
            ok = openWith(kDhAlgorithm, &publicKey, ours, p, ctx, &failure);
        // A service without the encrypted transport still holds the keyring; the bus between
        // two of the user's own processes carries the text then.
        if (!ok && retryPlain)
            ok = openWith("plain", nullptr, nullptr, nullptr, nullptr, &failure);
        BN_free(p);
        BN_free(range);
        BN_free(generator);
        BN_free(mine);
        // The private exponent is cleared as well as freed.
        BN_clear_free(ours);
        BN_CTX_free(ctx);
        if (!ok && why)
            *why = failure;
        return ok;
    }

    bool openWith(const char* algorithm, const Bytes* publicKey, const BIGNUM* ours,
                  const BIGNUM* p, BN_CTX* ctx, std::string* failure) {
        Message reply;
        BusError error;
        int r =
            call(kServicePath, kServiceIface, "OpenSession", reply, error, [&](sd_bus_message* m) {
                int a = sd_bus_message_append(m, "s", algorithm);
                if (a < 0)
                    return a;
                if (!publicKey)
                    return sd_bus_message_append(m, "v", "s", "");
                a = sd_bus_message_open_container(m, 'v', "ay");
                if (a >= 0)
                    a = sd_bus_message_append_array(m, 'y', publicKey->data(), publicKey->size());
                return a < 0 ? a : sd_bus_message_close_container(m);
            });
        if (r < 0) {
            *failure = error.text(r);
            // Only a refusal of the algorithm is worth a second try.
            retryPlain = sd_bus_error_has_name(&error.e, "org.freedesktop.DBus.Error.NotSupported");
            return false;
        }
        Bytes theirPublic;
        const char* path = nullptr;
        // The reply is (variant output, session path). For the encrypted algorithm the variant
        // carries the service's public value; for plain it is skipped.
        if (publicKey) {
            r = sd_bus_message_enter_container(reply.m, 'v', "ay");
            if (r >= 0)
                r = readBytes(reply.m, theirPublic);
            if (r >= 0)
                r = sd_bus_message_exit_container(reply.m);
        } else {
            r = sd_bus_message_skip(reply.m, "v");
        }
        if (r >= 0)
            r = sd_bus_message_read(reply.m, "o", &path);
        if (r < 0 || !path) {
            *failure = "the Secret Service answered OpenSession with an unexpected reply";
            return false;
        }
        // The session path is kept even if key agreement then fails, so the destructor still
        // closes it.
        session = path;
        if (publicKey) {
            auto agreed = agreeKey(theirPublic, ours, p, ctx);
            if (!agreed) {
                *failure = "the Secret Service sent an unusable session key";
                return false;
            }
            // An empty key later marks a plain session, so only the encrypted path fills it.
            key.bytes = std::move(agreed->bytes);
        }
        return true;
    }

    // Runs a prompt the service asked for and waits for the person to finish with it. The
    // prompt's result, if any, goes to `result` (the object paths it unlocked).
    bool prompt(const std::string& path, std::vector<std::string>* result = nullptr) {
        // An empty path or "/" means the service needed no prompt, which counts as success.
        if (path.empty() || path == "/")
            return true;
        struct Outcome {
            bool done = false;
            // dismissed starts true, so a Completed signal whose flag cannot be read counts as
            // dismissed.
            bool dismissed = true;
            std::vector<std::string> paths;
        } outcome;
        sd_bus_slot* slot = nullptr;
        // The match is registered before Prompt is called, so a Completed signal sent right after
        // the call is not missed.
        int r = sd_bus_match_signal(
            bus, &slot, nullptr, path.c_str(), kPromptIface, "Completed",
            [](sd_bus_message* m, void* data, sd_bus_error*) {
                auto* out = static_cast<Outcome*>(data);
                int dismissed = 1;
                out->done = true;
                if (sd_bus_message_read(m, "b", &dismissed) >= 0)
                    out->dismissed = dismissed != 0;
                if (!out->dismissed && sd_bus_message_enter_container(m, 'v', "ao") >= 0)
                    readPaths(m, out->paths);
                return 0;
            },
            &outcome);
        if (r >= 0) {
            Message reply;
            BusError error;
            r = call(path.c_str(), kPromptIface, "Prompt", reply, error,
                     [](sd_bus_message* m) { return sd_bus_message_append(m, "s", ""); });
        }
        const auto deadline = std::chrono::steady_clock::now() + kPromptWait;
        // sd_bus_process returns a positive value while it handles something, so pending messages
        // are drained before each wait. Each wait lasts only for what remains of kPromptWait.
        while (r >= 0 && !outcome.done) {
            r = sd_bus_process(bus, nullptr);
            if (r > 0)
                continue;
            const auto left = deadline - std::chrono::steady_clock::now();
            if (r < 0 || left <= std::chrono::steady_clock::duration::zero())
                break;
            r = sd_bus_wait(
                bus, uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
        }
        sd_bus_slot_unref(slot);
        // A timeout or bus failure dismisses the prompt so no dialog stays open, and the operation
        // counts as failed.
        if (!outcome.done) {
            BusError error;
            sd_bus_call_method(bus, kBusName, path.c_str(), kPromptIface, "Dismiss", &error.e,
                               nullptr, "");
            return false;
        }
        if (result)
            *result = std::move(outcome.paths);
        // A prompt the person dismissed reports false even though it completed.
        return !outcome.dismissed;
    }

    // The items matching `attributes`, locked ones unlocked first when `unlock` is set (a locked
    // item that stays locked is left out).
    std::optional<std::vector<std::string>> search(const Attributes& attributes, bool unlock) {
        Message reply;
        BusError error;
        std::vector<std::string> unlocked;
        std::vector<std::string> locked;
        int r = call(kServicePath, kServiceIface, "SearchItems", reply, error,
                     [&](sd_bus_message* m) { return appendAttributes(m, attributes); });
        // SearchItems returns two path arrays, unlocked then locked, read in that order.
        if (r >= 0)
            r = readPaths(reply.m, unlocked);
        if (r >= 0)
            r = readPaths(reply.m, locked);
        if (r < 0)
            return std::nullopt;
        if (locked.empty())
            return unlocked;
        // Without unlock, locked items are listed too, so remove deletes them by path without
        // reading their secrets.
        if (!unlock) {
            unlocked.insert(unlocked.end(), locked.begin(), locked.end());
            return unlocked;
        }
        auto opened = this->unlock(locked);
        // A failed or dismissed unlock fails the whole search, so load reports absent and items
        // reports unknown.
        if (!opened)
            return std::nullopt;
        unlocked.insert(unlocked.end(), opened->begin(), opened->end());
        return unlocked;
    }

    std::optional<std::vector<std::string>> unlock(const std::vector<std::string>& objects) {
        Message reply;
        BusError error;
        int r = call(kServicePath, kServiceIface, "Unlock", reply, error, [&](sd_bus_message* m) {
            int a = sd_bus_message_open_container(m, 'a', "o");
            for (const std::string& object : objects)
                if (a >= 0)
                    a = sd_bus_message_append(m, "o", object.c_str());
            return a < 0 ? a : sd_bus_message_close_container(m);
        });
        std::vector<std::string> done;
        const char* promptPath = nullptr;
        if (r >= 0)
            r = readPaths(reply.m, done);
        if (r >= 0)
            r = sd_bus_message_read(reply.m, "o", &promptPath);
        if (r < 0)
            return std::nullopt;
        std::vector<std::string> more;
        if (!prompt(promptPath ? promptPath : "/", &more))
            return std::nullopt;
        done.insert(done.end(), more.begin(), more.end());
        return done;
    }

    std::optional<std::string> secretOf(const std::string& item) {
        Message reply;
        BusError error;
        // The secret is requested under this session, so it comes back encrypted with the session
        // key when one was agreed.
        int r = call(item.c_str(), kItemIface, "GetSecret", reply, error, [&](sd_bus_message* m) {
            return sd_bus_message_append(m, "o", session.c_str());
        });
        Bytes iv;
        SecretBytes value;
        if (r >= 0)
            r = sd_bus_message_enter_container(reply.m, 'r', "oayays");
        if (r >= 0)
            r = sd_bus_message_skip(reply.m, "o");
        if (r >= 0)
            r = readBytes(reply.m, iv);
        if (r >= 0)
            r = readBytes(reply.m, value.bytes);
        if (r < 0)
            return std::nullopt;
        // An empty key means a plain session, where the value arrives as it is.
        if (key.bytes.empty())
            return std::string(value.bytes.begin(), value.bytes.end());
        SecretBytes plain;
        // A decryption failure, such as bad padding, reads as absent.
        if (!aes128cbc(false, key.bytes, iv, value.bytes.data(), value.bytes.size(), plain.bytes))
            return std::nullopt;
        return std::string(plain.bytes.begin(), plain.bytes.end());
    }

    // The secret struct for `text` in this session: (session, parameters, value, content type).
    int appendSecret(sd_bus_message* m, const std::string& text) {
        Bytes iv;
        SecretBytes value;
        if (key.bytes.empty()) {
            value.bytes.assign(text.begin(), text.end());
        } else {
            // A fresh random 16-byte IV for each secret, sent as its parameters; plain sessions
            // send an empty one.
            iv.resize(16);
            if (RAND_bytes(iv.data(), int(iv.size())) != 1 ||
                !aes128cbc(true, key.bytes, iv, reinterpret_cast<const unsigned char*>(text.data()),
                           text.size(), value.bytes))
                return -EIO;
        }
        int r = sd_bus_message_open_container(m, 'r', "oayays");
        if (r >= 0)
            r = sd_bus_message_append(m, "o", session.c_str());
        if (r >= 0)
            r = sd_bus_message_append_array(m, 'y', iv.data(), iv.size());
        if (r >= 0)
            r = sd_bus_message_append_array(m, 'y', value.bytes.data(), value.bytes.size());
        if (r >= 0)
            r = sd_bus_message_append(m, "s", "text/plain");
        return r < 0 ? r : sd_bus_message_close_container(m);
    }

    std::optional<Attributes> attributesOf(const std::string& item) {
        Message reply;
        BusError error;
        int r = call(item.c_str(), "org.freedesktop.DBus.Properties", "Get", reply, error,
                     [](sd_bus_message* m) {
                         return sd_bus_message_append(m, "ss", kItemIface, "Attributes");
                     });
        if (r >= 0)
            r = sd_bus_message_enter_container(reply.m, 'v', "a{ss}");
        if (r >= 0)
            r = sd_bus_message_enter_container(reply.m, 'a', "{ss}");
        Attributes attributes;
        // Reading returns 0 at the end of the array, which ends the loop; only a negative result
        // fails the read.
        while (r > 0) {
            const char* name = nullptr;
            const char* value = nullptr;
            r = sd_bus_message_read(reply.m, "{ss}", &name, &value);
            if (r > 0 && name && value)
                attributes[name] = value;
        }
        if (r < 0)
            return std::nullopt;
        return attributes;
    }

    // Where "default" leads; "/" when the service has no default keyring.
    std::optional<std::string> defaultCollection(std::string* why) {
        Message reply;
        BusError error;
        int r = call(kServicePath, kServiceIface, "ReadAlias", reply, error,
                     [](sd_bus_message* m) { return sd_bus_message_append(m, "s", "default"); });
        const char* path = nullptr;
        if (r >= 0)
            r = sd_bus_message_read(reply.m, "o", &path);
        // A failed call or a reply without a path fails, with the bus error's text in why.
        if (r < 0 || !path) {
            if (why)
                *why = error.text(r);
            return std::nullopt;
        }
        return std::string(path);
    }
};

// Only connect builds the store, and it hands over an Impl whose session and collection are
// already set up.
SecretServiceKeychainStore::SecretServiceKeychainStore(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

SecretServiceKeychainStore::~SecretServiceKeychainStore() = default;

std::unique_ptr<SecretServiceKeychainStore>
SecretServiceKeychainStore::connect(const std::string& profileId, std::string* why) {
    auto impl = std::make_unique<Impl>();
    // On failure the pointer is reset, so Impl's destructor has nothing to close.
    const int r = sd_bus_open_user(&impl->bus);
    if (r < 0) {
        impl->bus = nullptr;
        if (why)
            *why = std::string("no session bus: ") + std::strerror(-r);
        return nullptr;
    }
    // Opening a session proves a service answers on the bus, not merely that one could be named.
    if (!impl->openSession(why))
        return nullptr;
    // A service with no default keyring (one started on demand before any login keyring was
    // made) would answer every save with a prompt nobody sees: the profile file serves better.
    const auto collection = impl->defaultCollection(why);
    if (!collection)
        return nullptr;
    if (*collection == "/") {
        if (why)
            *why = "the Secret Service has no default keyring";
        return nullptr;
    }
    impl->collection = *collection;
    impl->profileId = profileId;
    return std::unique_ptr<SecretServiceKeychainStore>(
        new SecretServiceKeychainStore(std::move(impl)));
}

std::optional<std::string> SecretServiceKeychainStore::load(const std::string& service,
                                                            const std::string& account) {
    std::lock_guard lock(impl_->mutex);
    // Locked matches are unlocked first, which may prompt the person. The first match's secret is
    // returned, and a value that is not valid UTF-8 reads as absent.
    const auto found = impl_->search(impl_->attributes(service, account), true);
    if (!found || found->empty())
        return std::nullopt;
    auto value = impl_->secretOf(found->front());
    if (!value || !isValidUtf8(*value))
        return std::nullopt;
    return value;
}

bool SecretServiceKeychainStore::save(const std::string& service, const std::string& account,
                                      const std::string& value) {
    // The keyring holds text; a value with a NUL inside would come back cut short.
    if (value.find('\0') != std::string::npos || !isValidUtf8(value))
        return false;
    std::lock_guard lock(impl_->mutex);
    // Unlocks the default collection first; a refused or dismissed unlock fails the save before
    // anything is written.
    if (!impl_->unlock({impl_->collection}))
        return false;
    // The label is the name a keyring manager shows; the attributes are what later searches match
    // on.
    const std::string label = "Pelorin Wallet: " + account;
    const Attributes attributes = impl_->attributes(service, account);
    Message reply;
    BusError error;
    int r = impl_->call(
        impl_->collection.c_str(), "org.freedesktop.Secret.Collection", "CreateItem", reply, error,
        [&](sd_bus_message* m) {
            // The properties are an a{sv} holding the label and the attributes. The attributes
            // entry nests a dict entry, a variant and an a{ss}, so three closes end the variant,
            // the dict entry and the outer array.
            int a = sd_bus_message_open_container(m, 'a', "{sv}");
            if (a >= 0)
                a = sd_bus_message_append(m, "{sv}", "org.freedesktop.Secret.Item.Label", "s",
                                          label.c_str());
            if (a >= 0)
                a = sd_bus_message_open_container(m, 'e', "sv");
            if (a >= 0)
                a = sd_bus_message_append(m, "s", "org.freedesktop.Secret.Item.Attributes");
            if (a >= 0)
                a = sd_bus_message_open_container(m, 'v', "a{ss}");
            if (a >= 0)
                a = appendAttributes(m, attributes);
            for (int i = 0; i < 3 && a >= 0; ++i)
                a = sd_bus_message_close_container(m);
            if (a >= 0)
                a = impl_->appendSecret(m, value);
            // The final true is CreateItem's replace flag, so an item with the same attributes is
            // overwritten instead of duplicated.
            return a < 0 ? a : sd_bus_message_append(m, "b", 1);
        });
    const char* item = nullptr;
    const char* promptPath = nullptr;
    if (r >= 0)
        r = sd_bus_message_read(reply.m, "oo", &item, &promptPath);
    // CreateItem returns the new item and a prompt path. "/" means no prompt was needed, and a
    // dismissed prompt fails the save.
    return r >= 0 && impl_->prompt(promptPath ? promptPath : "/");
}

bool SecretServiceKeychainStore::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(impl_->mutex);
    // Locked items are matched without unlocking, because deleting needs no secret. The first
    // failing delete or refused prompt ends the loop with false.
    const auto found = impl_->search(impl_->attributes(service, account), false);
    if (!found)
        return false;
    // Nothing to remove is a success here.
    for (const std::string& item : *found) {
        Message reply;
        BusError error;
        const char* promptPath = nullptr;
        int r = impl_->call(item.c_str(), kItemIface, "Delete", reply, error);
        if (r >= 0)
            r = sd_bus_message_read(reply.m, "o", &promptPath);
        if (r < 0 || !impl_->prompt(promptPath ? promptPath : "/"))
            return false;
    }
    return true;
}

std::optional<std::vector<KeychainStore::ItemKey>> SecretServiceKeychainStore::items() {
    std::lock_guard lock(impl_->mutex);
    // Only the schema and profile are matched, so every item of this profile is listed, whatever
    // its service and account.
    const auto found =
        impl_->search({{"xdg:schema", kSchemaName}, {"profile", impl_->profileId}}, true);
    if (!found)
        return std::nullopt;
    std::vector<ItemKey> keys;
    for (const std::string& item : *found) {
        const auto attributes = impl_->attributesOf(item);
        // One unreadable item makes the whole listing unknown, so moveKeychainItems moves nothing
        // instead of part.
        if (!attributes)
            return std::nullopt;
        const auto service = attributes->find("service");
        const auto account = attributes->find("account");
        // Items lacking either attribute are left out of the listing.
        if (service != attributes->end() && account != attributes->end())
            keys.push_back({service->second, account->second});
    }
    return keys;
}

std::unique_ptr<KeychainStore> openKeychainStore(ProfileDb& db, KeychainChoice choice) {
    // The file store is built in every case, since it is the fallback and the source or target of
    // a move.
    auto file = std::make_unique<FileKeychainStore>(db);
    std::string why;
    // Connecting is tried even for the file choice, so items left in the keyring are brought back
    // into the file.
    auto secrets = SecretServiceKeychainStore::connect(profileId(db), &why);
    if (choice == KeychainChoice::file) {
        if (secrets)
            moveKeychainItems(*secrets, *file);
        return file;
    }
    if (!secrets) {
        // Only an explicit secret-service choice makes a missing service fatal; any other choice
        // falls back to the file.
        if (choice == KeychainChoice::secretService)
            throw std::runtime_error("--keychain secret-service: no Secret Service on the "
                                     "session bus (" +
                                     why + ")");
        return file;
    }
    const MoveResult moved = moveKeychainItems(*file, *secrets);
    // After items leave the file, truncating the write-ahead log removes their old values from the
    // log file too.
    if (moved.moved > 0)
        db.truncateJournal();
    // Items the keyring would not take (locked, prompt dismissed) stay readable where they are
    // until a later start moves them; the app must not run as if they were missing.
    if (moved.failed > 0)
        return file;
    return secrets;
}

} // namespace plr
