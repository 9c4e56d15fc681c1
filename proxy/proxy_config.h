#pragma once

#include "node_client.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace plr::proxy {

struct ProxyConfig {
    std::string listenAddress = "0.0.0.0";
    int port = 8444;
    std::string serverName; // subjectAltName of a generated certificate
    std::string tlsCert = "cert.pem";
    std::string tlsKey = "key.pem";
    NodeEndpoint node;
    // A pair shared by every app of a build, on one wallet: off unless all three are set.
    std::string builtinUser;
    std::string builtinPassword;
    std::string builtinWallet;
    // What the shared pair may call; empty: the read-only methods only.
    std::vector<std::string> builtinMethods;
    // The only peers "addnode" may name, and then only with "onetry".
    std::vector<std::string> seedPeers;
    std::string priceFile = "gbp.json";
    std::string devicesDb = "devices.db";
    size_t maxBodyBytes = 64 * 1024;
    int registerLimit = 5; // registrations per client address and window
    int registerWindowSeconds = 3600;
    // New devices from all addresses together: each one makes a wallet on the node.
    int registerGlobalLimit = 60;
    int registerGlobalWindowSeconds = 3600;
    // Device wallets kept loaded on the node at once (least recently used ones are unloaded
    // first), and how long an unused one stays loaded.
    int walletsLoadedMax = 50;
    int walletIdleSeconds = 600;
    int nodeConnectTimeoutSeconds = 5;
    int nodeTimeoutSeconds = 60;
    // Calls waiting for the node at once; connections themselves hold no thread. Kept below the
    // node's own queue (litecoind: 4 threads, 16 queued), which refuses calls over it.
    int workerThreads = 8;
    // Calls queued for a worker at once; more are refused with 503 at once rather than kept
    // waiting longer than any client would.
    int maxQueuedCalls = 256;
    int keepAliveTimeoutSeconds = 5;
    int keepAliveMaxRequests = 10000;
    int headTimeoutSeconds = 10; // TLS handshake plus the request head
    int bodyTimeoutSeconds = 20; // the rest of the request, and writing the response
    int maxConnections = 1024;
    int maxConnectionsPerAddress = 64;
};

struct ProxyConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a JSON config file. Relative paths in it are taken from the file's directory. Unknown
// keys, wrong types and values out of range throw ProxyConfigError naming the key.
ProxyConfig loadProxyConfig(const std::string& path);

extern const char* const kProxyConfigHelp;

} // namespace plr::proxy
