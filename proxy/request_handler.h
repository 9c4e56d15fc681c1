#pragma once

#include "proxy_config.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plr::proxy {

// One request as the front read it, whatever carried it.
struct HttpRequest {
    std::string method; // "GET", "POST", ...
    std::string path;   // the target without its query
    std::string authorization;
    std::string body;
    std::string remoteAddress;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers; // Content-Type included
    std::string body;
    std::string rpcMethod; // for the log line only; never sent

    void setContent(std::string content, std::string contentType);
    void setHeader(std::string name, std::string value);
};

// The proxy's routes and rules without the transport: JSON-RPC on "/" and "/wallet/NAME[/]",
// the price file on "/gbp.json", device registration on "/api/register". Safe from any thread;
// a call blocks while the node answers.
class RequestHandler {
public:
    using Log = std::function<void(const std::string&)>;

    // Opens the devices database; throws DeviceStoreError. `warn` gets problems worth a look.
    // `transport`, when given, carries the calls to the node instead of config.node.
    RequestHandler(const ProxyConfig& config, Log warn, NodeTransport transport = {});
    ~RequestHandler();
    RequestHandler(const RequestHandler&) = delete;
    RequestHandler& operator=(const RequestHandler&) = delete;

    // Checks that the node answers and loads the built-in wallet on it; device wallets load when
    // a request needs them. Throws NodeError.
    void connectNode();

    HttpResponse handle(const HttpRequest& request);
    // False for requests answered without the node (the price file, unknown routes): those need
    // not queue behind calls that wait for it.
    static bool waitsForNode(const HttpRequest& request) { return request.method == "POST"; }

    // The answer when it needs no slow work: no password hash, no wallet load, no registration,
    // and a method the node has lately answered within a few milliseconds. Otherwise nullopt
    // and nothing was done: handle() serves it on a thread that may wait.
    std::optional<HttpResponse> handleQuickly(const HttpRequest& request);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace plr::proxy
