#pragma once

#include "proxy_config.h"

#include <functional>
#include <memory>
#include <string>

namespace plr::proxy {

// The HTTPS front of the node: JSON-RPC on "/" and "/wallet/NAME[/]", the price file on
// "/gbp.json", device registration on "/api/register".
class ProxyServer {
public:
    using Log = std::function<void(const std::string&)>;

    // Opens the devices database and loads the TLS identity; throws DeviceStoreError or
    // TlsIdentityError. `log` gets one line per request, `warn` problems worth a look.
    ProxyServer(const ProxyConfig& config, Log log, Log warn);
    ~ProxyServer();
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    // Checks that the node answers and loads the built-in and registered wallets on it.
    // Throws NodeError.
    void connectNode();

    // Binds the listening socket (port 0: any free port); false when that fails.
    bool bind();
    int port() const;

    // Serves until stop(), from another thread or a signal watcher. False when serving failed.
    bool run();
    void stop();

    struct Impl; // open to the connection type in the implementation file

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace plr::proxy
