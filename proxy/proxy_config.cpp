/*
 * Turns the proxy's JSON config file into a ProxyConfig, throwing ProxyConfigError with the file's
 * path on the first problem found. The file must be one JSON object whose keys all come from a
 * fixed set; absent keys keep the defaults already in ProxyConfig, and present ones are checked by
 * type and range through small helper lambdas. The node URL is split into host and port, relative
 * file paths are anchored at the file's own directory, and an empty server name is filled in last.
 */
#include "proxy_config.h"

#include "rpc_route.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <unistd.h>

namespace plr::proxy {
namespace {

// Empty passes, since all_of holds on an empty range, which lets an unset builtin_wallet through;
// the character set keeps '/' and spaces out of a name.
bool safeWalletName(const std::string& name) {
    return name.size() <= 64 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '_' || c == '-' || c == '.';
           });
}

// "proxy.json" gives ".", "/proxy.json" gives "/", "/etc/plr/proxy.json" gives "/etc/plr".
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

void parseNodeUrl(const std::string& url, NodeEndpoint& node) {
    constexpr std::string_view scheme = "http://";
    auto bad = [&] {
        return ProxyConfigError("\"node_url\" must look like http://127.0.0.1:9332 (got \"" + url +
                                "\")");
    };
    if (url.rfind(scheme, 0) != 0)
        throw bad();
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    const auto colon = rest.rfind(':');
    // colon == 0 means an empty host, which also keeps host.front() below from reading an empty
    // string.
    if (colon == std::string::npos || colon == 0)
        throw bad();
    std::string host = rest.substr(0, colon);
    if (host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string port = rest.substr(colon + 1);
    // The port must be one to five digits before stoi runs, so stoi cannot overflow, and then lie
    // in 1 to 65535; a '/' in the host means a path came before the colon.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) ||
        std::stoi(port) < 1 || std::stoi(port) > 65535 || host.find('/') != std::string::npos)
        throw bad();
    node.host = host;
    node.port = std::stoi(port);
}

} // namespace

// Describes for users the keys that loadProxyConfig accepts.
const char* const kProxyConfigHelp =
    R"(config file keys (JSON object; relative paths are taken from the file's directory):
  listen_address       address to listen on (default "0.0.0.0")
  port                 HTTPS port (default 8444; 0 takes any free one)
  server_name          host name or IP for a generated certificate (default: listen_address,
                       or this machine's name when that is a wildcard)
  tls_cert, tls_key    PEM files (default cert.pem, key.pem); made on first start if both absent
  node_url             the node's RPC, "http://HOST:PORT" (required)
  node_cookie_file     the node's .cookie file, or
  node_user, node_password
  builtin_user, builtin_password, builtin_wallet
                       a pair shared by every app of a build, on one wallet (default: none);
                       served only when all three are non-empty
  builtin_methods      what that pair may call (default: the read-only ones, getwalletinfo,
                       listtransactions, getblockchaininfo, getnetworkinfo)
  seed_peers           peers the node may be asked to try once ("addnode" PEER "onetry");
                       every other addnode is refused (default: none)
  price_file           served as /gbp.json (default gbp.json)
  devices_db           SQLite file of registered devices (default devices.db)
  max_body_bytes       request body cap (default 65536)
  register_limit, register_window_seconds
                       registrations per client address per window (default 5 per 3600)
  register_global_limit, register_global_window_seconds
                       new devices (each a node wallet) from all addresses per window
                       (default 60 per 3600)
  wallets_loaded_max   device wallets loaded on the node at once (default 50)
  wallet_idle_seconds  an unused device wallet is unloaded after this (default 600)
  node_connect_timeout_seconds, node_timeout_seconds   (defaults 5, 60)
  worker_threads       calls waiting for the node at once (default 8)
  max_queued_calls     calls queued for a worker; more get 503 at once (default 256)
  keep_alive_timeout_seconds, keep_alive_max_requests  (defaults 5, 10000)
  head_timeout_seconds, body_timeout_seconds
                       TLS handshake plus request head; body and response (defaults 10, 20)
  max_connections, max_connections_per_address         (defaults 1024, 64)
)";

ProxyConfig loadProxyConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw ProxyConfigError("cannot read config file " + path);
    // Parsing without exceptions turns a syntax error into a discarded value, reported like a
    // non-object.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw ProxyConfigError("config file " + path + " must hold one JSON object");

    // Any key outside this set is refused, so a misspelt key fails loading instead of leaving its
    // setting at the default.
    static const std::set<std::string> known = {"listen_address",
                                                "port",
                                                "server_name",
                                                "tls_cert",
                                                "tls_key",
                                                "node_url",
                                                "node_cookie_file",
                                                "node_user",
                                                "node_password",
                                                "builtin_user",
                                                "builtin_password",
                                                "builtin_wallet",
                                                "builtin_methods",
                                                "seed_peers",
                                                "register_global_limit",
                                                "register_global_window_seconds",
                                                "wallets_loaded_max",
                                                "wallet_idle_seconds",
                                                "price_file",
                                                "devices_db",
                                                "max_body_bytes",
                                                "register_limit",
                                                "register_window_seconds",
                                                "node_connect_timeout_seconds",
                                                "node_timeout_seconds",
                                                "worker_threads",
                                                "keep_alive_timeout_seconds",
                                                "keep_alive_max_requests",
                                                "head_timeout_seconds",
                                                "body_timeout_seconds",
                                                "max_connections",
                                                "max_queued_calls",
                                                "max_connections_per_address"};
    for (const auto& item : json.items())
        if (!known.count(item.key()))
            throw ProxyConfigError("config file " + path + ": unknown key \"" + item.key() + "\"");

    ProxyConfig config;
    const std::string base = directoryOf(path);
    auto fail = [&](const char* key, const std::string& want) {
        throw ProxyConfigError("config file " + path + ": \"" + key + "\" must be " + want);
    };
    // An absent key keeps the default already in config; allowEmpty admits "" for settings where
    // empty means off.
    auto text = [&](const char* key, std::string& out, bool allowEmpty = false) {
        if (!json.contains(key))
            return;
        if (!json[key].is_string() || (!allowEmpty && json[key].get<std::string>().empty()))
            fail(key, allowEmpty ? "a string" : "a non-empty string");
        out = json[key].get<std::string>();
    };
    // Only non-empty relative paths change: with the file at /etc/plr/proxy.json, "cert.pem"
    // becomes "/etc/plr/cert.pem"; absolute paths and "" stay as they are.
    auto resolve = [&](std::string& file) {
        if (!file.empty() && file.front() != '/')
            file = base + "/" + file;
    };
    // Only JSON integers within min to max pass, so 8444.0 or "8444" fail; "port": 70000 fails
    // with "an integer from 0 to 65535". The checked value is then cast to the field's own type.
    auto integer = [&](const char* key, auto& out, long long min, long long max) {
        if (!json.contains(key))
            return;
        const auto& v = json[key];
        if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > max)
            fail(key, "an integer from " + std::to_string(min) + " to " + std::to_string(max));
        out = static_cast<std::remove_reference_t<decltype(out)>>(v.get<long long>());
    };

    text("listen_address", config.listenAddress);
    integer("port", config.port, 0, 65535);
    text("server_name", config.serverName);
    text("tls_cert", config.tlsCert);
    text("tls_key", config.tlsKey);

    std::string nodeUrl;
    text("node_url", nodeUrl);
    // An absent or empty node_url fails here; parseNodeUrl's own message is rethrown with the
    // file's path in front.
    if (nodeUrl.empty())
        fail("node_url", "given, as \"http://HOST:PORT\" of the node's RPC");
    try {
        parseNodeUrl(nodeUrl, config.node);
    } catch (const ProxyConfigError& e) {
        throw ProxyConfigError("config file " + path + ": " + e.what());
    }
    text("node_cookie_file", config.node.cookieFile);
    text("node_user", config.node.user);
    text("node_password", config.node.password);
    // Exactly one way of logging in to the node must be given. Either half of a user/password pair
    // sets pair, so both ways or neither fail the first check, and a lone half fails the second:
    // user only gives pair true with no cookie file, passing the first check and failing the
    // second.
    const bool pair = !config.node.user.empty() || !config.node.password.empty();
    if (pair == !config.node.cookieFile.empty())
        fail("node_cookie_file", "given, or else both node_user and node_password (not both ways)");
    if (pair && (config.node.user.empty() || config.node.password.empty()))
        fail("node_password", "given together with node_user");

    // All three builtin values may be empty, since the help text serves the shared pair only when
    // all three are non-empty.
    text("builtin_user", config.builtinUser, true);
    text("builtin_password", config.builtinPassword, true);
    text("builtin_wallet", config.builtinWallet, true);
    if (!safeWalletName(config.builtinWallet))
        fail("builtin_wallet", "at most 64 letters, digits or _ - .");
    // HTTP Basic credentials are split at the first ':' of "user:password", so a ':' in the user
    // would shift it into the password.
    if (config.builtinUser.find(':') != std::string::npos)
        fail("builtin_user", "free of ':'");
    // A list holds at most 64 strings of 1 to 255 characters, and each item is checked before it
    // is added to out.
    auto textList = [&](const char* key, std::vector<std::string>& out) {
        if (!json.contains(key))
            return;
        const auto& v = json[key];
        if (!v.is_array() || v.size() > 64)
            fail(key, "a list of at most 64 strings");
        for (const auto& item : v) {
            if (!item.is_string() || item.get<std::string>().empty() ||
                item.get<std::string>().size() > 255)
                fail(key, "a list of non-empty strings");
            out.push_back(item.get<std::string>());
        }
    };
    textList("builtin_methods", config.builtinMethods);
    // Each builtin method must be one that isNodeMethod or isWalletMethod accepts, so the pair
    // cannot be granted a method the proxy does not route.
    for (const auto& method : config.builtinMethods)
        if (!isNodeMethod(method) && !isWalletMethod(method))
            fail("builtin_methods", "methods the proxy serves (not \"" + method + "\")");
    // seed_peers gets only the list checks; its strings are not parsed as addresses here.
    textList("seed_peers", config.seedPeers);

    text("price_file", config.priceFile);
    text("devices_db", config.devicesDb);
    // Resolution runs on the fields after reading, so defaults held in ProxyConfig are anchored at
    // the config file's directory just like values from the file; an empty cookie file stays
    // empty.
    for (std::string* file : {&config.tlsCert, &config.tlsKey, &config.node.cookieFile,
                              &config.priceFile, &config.devicesDb})
        resolve(*file);

    // Values outside these ranges fail loading rather than being clamped; note the lower bounds of
    // 2 worker threads and 1000 keep-alive requests.
    integer("max_body_bytes", config.maxBodyBytes, 1024, 64LL * 1024 * 1024);
    integer("register_limit", config.registerLimit, 1, 1000000);
    integer("register_window_seconds", config.registerWindowSeconds, 1, 7 * 24 * 3600);
    integer("register_global_limit", config.registerGlobalLimit, 1, 1000000);
    integer("register_global_window_seconds", config.registerGlobalWindowSeconds, 1, 7 * 24 * 3600);
    integer("wallets_loaded_max", config.walletsLoadedMax, 1, 100000);
    integer("wallet_idle_seconds", config.walletIdleSeconds, 1, 7 * 24 * 3600);
    integer("node_connect_timeout_seconds", config.nodeConnectTimeoutSeconds, 1, 600);
    integer("node_timeout_seconds", config.nodeTimeoutSeconds, 1, 3600);
    integer("worker_threads", config.workerThreads, 2, 4096);
    integer("max_queued_calls", config.maxQueuedCalls, 1, 1000000);
    integer("keep_alive_timeout_seconds", config.keepAliveTimeoutSeconds, 1, 3600);
    integer("keep_alive_max_requests", config.keepAliveMaxRequests, 1000, 100000000);
    integer("head_timeout_seconds", config.headTimeoutSeconds, 1, 600);
    integer("body_timeout_seconds", config.bodyTimeoutSeconds, 1, 3600);
    integer("max_connections", config.maxConnections, 1, 1000000);
    integer("max_connections_per_address", config.maxConnectionsPerAddress, 1, 1000000);

    if (config.serverName.empty()) {
        const bool wildcard = config.listenAddress == "0.0.0.0" || config.listenAddress == "::";
        if (!wildcard) {
            config.serverName = config.listenAddress;
        } else {
            // The buffer starts as "localhost" and gethostname may write all but its last byte,
            // which stays zero, so the name is terminated even when cut short.
            char name[256] = "localhost";
            ::gethostname(name, sizeof name - 1);
            config.serverName = name;
        }
    }
    return config;
}

} // namespace plr::proxy
