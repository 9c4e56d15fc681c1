/*
 * Registers devices under one mutex, so registrations run one at a time. The device id and app
 * hash give a key. A known key gets a new password only when the caller proves that device's
 * current pair. A new key passes a rate limit shared by all addresses, then gets a new node
 * wallet, a stored record and an entry in the access policy. restore loads the stored devices into
 * the policy at start.
 */
#include "registrar.h"

#include "access_policy.h"
#include "device_store.h"
#include "node_client.h"
#include "rate_limiter.h"
#include "secrets.h"
#include "wallet_residency.h"

#include <openssl/sha.h>

#include <set>

namespace plr::proxy {
namespace {

constexpr int kMiscError = -4; // what the node answers for a wallet name that is taken

// The two values are joined with a newline rather than simply concatenated, so id "ab" with hash
// "c" and id "a" with hash "bc" give different keys. The SHA-256 digest is then written as 64
// lower-case hex digits.
std::string deviceKey(const RegistrationRequest& request) {
    const std::string joined = request.deviceId + "\n" + request.appHash;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
}

// Named as the wallet the app may be given: "plr_" + 16 lower-case hex.
std::string newWalletName() {
    return "plr_" + randomHex(8);
}

nlohmann::json createWalletParams(const std::string& name) {
    // name, disable_private_keys, blank, passphrase, avoid_reuse, descriptors, load_on_startup:
    // wallets load on demand, so a restarted node does not load every device's wallet.
    return {name, false, false, "", false, false, false};
}

} // namespace

Registrar::Registrar(NodeClient& node, DeviceStore& store, AccessPolicy& policy,
                     WalletResidency& residency, RateLimiter& newWallets)
    : node_(node), store_(store), policy_(policy), residency_(residency), newWallets_(newWallets) {}

Registration Registrar::registerDevice(const RegistrationRequest& request) {
    std::lock_guard lock(mutex_);
    const std::string key = deviceKey(request);

    if (auto known = store_.findByDevice(key)) {
        // Anyone may know a device's identifiers; only its holder knows its pair.
        const auto grant = request.credentials && request.credentials->user == known->rpcUser
                               ? policy_.authorize(*request.credentials)
                               : std::nullopt;
        // Also refused when the pair authenticates but is the shared built-in one, or grants a
        // wallet other than this device's.
        if (!grant || grant->sharedPair || grant->wallet != known->walletName)
            throw RegistrationRefused("this device is registered already: a new password needs "
                                      "its current credentials");
        // Only the verifier goes to the store and the policy. The password itself is only returned
        // to the caller.
        const std::string password = randomHex(20);
        const std::string verifier = makePasswordVerifier(password);
        store_.updateVerifier(key, verifier);
        policy_.setDevice(known->rpcUser, known->walletName, verifier);
        return {known->rpcUser, password, known->walletName};
    }

    // Each new device costs a wallet on the node: per-address limits alone do not bound that.
    if (!newWallets_.allow(""))
        throw RegistrationThrottled("too many registrations just now; try later");
    // The throttle has already counted this registration at this point, even if wallet creation
    // below fails. Its single empty key makes every address share one bucket.
    const std::string password = randomHex(20);
    const std::string verifier = makePasswordVerifier(password);
    std::string wallet;
    // Up to three random names are tried. Only the node's taken-name error gets a retry; any other
    // failure, or a third clash, propagates to the caller.
    for (int attempt = 1;; ++attempt) {
        wallet = newWalletName();
        try {
            residency_.acquire(wallet, [this](const std::string& name) {
                node_.call("/", "createwallet", createWalletParams(name));
            });
            break;
        } catch (const NodeError& e) {
            if (attempt == 3 || e.kind != NodeError::Kind::Rpc || e.code != kMiscError)
                throw;
        }
    }
    // User names are "dev_" plus 16 hex digits, drawn apart from the wallet name.
    DeviceRecord record{key, "dev_" + randomHex(8), wallet, verifier};
    store_.insert(record);
    policy_.setDevice(record.rpcUser, record.walletName, verifier);
    return {record.rpcUser, password, record.walletName};
}

void Registrar::restore(const std::string& builtinWallet,
                        const std::function<void(const std::string&)>& warn) {
    std::lock_guard lock(mutex_);
    if (!builtinWallet.empty()) {
        try {
            residency_.keepLoaded(builtinWallet);
        } catch (const NodeError& e) {
            // Transport and authorization failures abort restore. Any other node error only warns,
            // and the devices below are still restored.
            if (e.kind == NodeError::Kind::Transport || e.kind == NodeError::Kind::Unauthorized)
                throw;
            warn("cannot load wallet " + builtinWallet + ": " + e.what());
        }
    }
    // The set merges duplicate wallet names before they go to adopt.
    std::set<std::string> deviceWallets;
    for (const auto& device : store_.all()) {
        policy_.setDevice(device.rpcUser, device.walletName, device.verifier);
        deviceWallets.insert(device.walletName);
    }
    residency_.adopt(deviceWallets);
}

} // namespace plr::proxy
