#include "registrar.h"

#include "access_policy.h"
#include "device_store.h"
#include "node_client.h"
#include "secrets.h"

#include <openssl/sha.h>

#include <set>

namespace plr::proxy {
namespace {

constexpr int kWalletNotFound = -18;
constexpr int kMiscError = -4; // what the node answers for a wallet name that is taken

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
    // name, disable_private_keys, blank, passphrase, avoid_reuse, descriptors, load_on_startup
    return {name, false, false, "", false, false, true};
}

} // namespace

Registrar::Registrar(NodeClient& node, DeviceStore& store, AccessPolicy& policy)
    : node_(node), store_(store), policy_(policy) {}

void Registrar::ensureLoaded(const std::string& wallet) {
    const auto loaded = node_.call("/", "listwallets");
    if (loaded.is_array())
        for (const auto& name : loaded)
            if (name == wallet)
                return;
    try {
        node_.call("/", "loadwallet", {wallet, true});
    } catch (const NodeError& e) {
        if (e.kind != NodeError::Kind::Rpc || e.code != kWalletNotFound)
            throw;
        // The node lost the wallet's files: give the device an empty wallet of the same name
        // rather than an account that can never work.
        node_.call("/", "createwallet", createWalletParams(wallet));
    }
}

Registration Registrar::registerDevice(const RegistrationRequest& request) {
    std::lock_guard lock(mutex_);
    const std::string key = deviceKey(request);
    const std::string password = randomHex(20);
    const std::string verifier = makePasswordVerifier(password);

    if (auto known = store_.findByDevice(key)) {
        ensureLoaded(known->walletName);
        store_.updateVerifier(key, verifier);
        policy_.setDevice(known->rpcUser, known->walletName, verifier);
        return {known->rpcUser, password, known->walletName};
    }

    std::string wallet;
    for (int attempt = 1;; ++attempt) {
        wallet = newWalletName();
        try {
            node_.call("/", "createwallet", createWalletParams(wallet));
            break;
        } catch (const NodeError& e) {
            if (attempt == 3 || e.kind != NodeError::Kind::Rpc || e.code != kMiscError)
                throw;
        }
    }
    DeviceRecord record{key, "dev_" + randomHex(8), wallet, verifier};
    store_.insert(record);
    policy_.setDevice(record.rpcUser, record.walletName, verifier);
    return {record.rpcUser, password, record.walletName};
}

void Registrar::restore(const std::string& builtinWallet,
                        const std::function<void(const std::string&)>& warn) {
    std::lock_guard lock(mutex_);
    std::set<std::string> loaded;
    if (const auto list = node_.call("/", "listwallets"); list.is_array())
        for (const auto& name : list)
            if (name.is_string())
                loaded.insert(name.get<std::string>());

    auto load = [&](const std::string& wallet) {
        if (loaded.count(wallet))
            return;
        try {
            node_.call("/", "loadwallet", {wallet, true});
            loaded.insert(wallet);
        } catch (const NodeError& e) {
            if (e.kind == NodeError::Kind::Transport || e.kind == NodeError::Kind::Unauthorized)
                throw;
            warn("cannot load wallet " + wallet + ": " + e.what());
        }
    };
    if (!builtinWallet.empty())
        load(builtinWallet);
    for (const auto& device : store_.all()) {
        policy_.setDevice(device.rpcUser, device.walletName, device.verifier);
        load(device.walletName);
    }
}

} // namespace plr::proxy
