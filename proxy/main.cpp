/*
 * Parses the command line and loads the configuration, creating or reusing the TLS certificate and
 * printing its key pin. It then builds the proxy server, connects it to the node, binds and serves
 * until SIGINT or SIGTERM. Each stage that fails returns its own exit status. Output from every
 * thread goes through line() under one mutex, so lines do not interleave.
 */
#include "node_client.h"
#include "proxy_config.h"
#include "proxy_server.h"
#include "tls_identity.h"

#include "device_store.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// Exit statuses, so that scripts can tell the cause apart.
constexpr int kExitUsage = 2;
// Configuration, certificate, server construction and device store failures.
constexpr int kExitConfig = 3;
// The node could not be reached or refused the proxy.
constexpr int kExitNode = 4;
// Binding failed, or serving stopped on an error.
constexpr int kExitListen = 5;

const char* const kUsage = "usage: pelorin-proxy --config FILE\n"
                           "       pelorin-proxy --help\n";

std::mutex outputMutex;

// Flushing after each line makes it appear at once even when output is piped.
void line(std::FILE* stream, const std::string& text) {
    std::lock_guard lock(outputMutex);
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

int fatal(int status, const std::string& message) {
    line(stderr, "pelorin-proxy: " + message);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    using namespace plr::proxy;
    std::string configPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << "\n" << kProxyConfigHelp;
            return 0;
        }
        // A trailing --config without a value falls through to the unexpected-argument error; when
        // --config is repeated, the last value wins.
        if (arg == "--config" && i + 1 < argc) {
            configPath = argv[++i];
            continue;
        }
        std::cerr << "pelorin-proxy: unexpected argument " << arg << "\n" << kUsage;
        return kExitUsage;
    }
    if (configPath.empty()) {
        std::cerr << kUsage;
        return kExitUsage;
    }

    // Signals are taken by one watcher thread; every other thread inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask must be set before any thread starts, so that every thread inherits it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, a write to a closed socket returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    ProxyConfig config;
    try {
        config = loadProxyConfig(configPath);
        // ensureCertificate reports true only when it had to make a certificate.
        if (ensureCertificate(config.tlsCert, config.tlsKey, config.serverName))
            line(stdout,
                 "made a self-signed certificate for " + config.serverName + ": " + config.tlsCert);
        line(stdout, "server pin " + publicKeyPin(config.tlsCert));
    } catch (const std::exception& e) {
        return fatal(kExitConfig, e.what());
    }

    std::unique_ptr<ProxyServer> server;
    try {
        server = std::make_unique<ProxyServer>(
            config, [](const std::string& text) { line(stdout, text); },
            [](const std::string& text) { line(stderr, "warning: " + text); });
    } catch (const std::exception& e) {
        return fatal(kExitConfig, e.what());
    }
    try {
        // Only NodeError and DeviceStoreError are mapped here, to statuses 4 and 3.
        server->connectNode();
    } catch (const NodeError& e) {
        return fatal(kExitNode, e.what());
    } catch (const DeviceStoreError& e) {
        return fatal(kExitConfig, e.what());
    }
    // The message uses errno as bind left it.
    if (!server->bind())
        return fatal(kExitListen, "cannot listen on " + config.listenAddress + ":" +
                                      std::to_string(config.port) + ": " + std::strerror(errno));

    std::thread watcher([&] {
        int signal = 0;
        // Whichever of the two signals arrives, the watcher stops the server, which makes run()
        // return.
        sigwait(&signals, &signal);
        server->stop();
    });
    line(stdout, "listening on " + config.listenAddress + ":" + std::to_string(server->port()) +
                     ", node " + config.node.host + ":" + std::to_string(config.node.port));
    // Blocks on this thread until stop() is called or serving fails.
    const bool served = server->run();
    // Stopped by a signal, or the server failed: wake the watcher if it still waits.
    pthread_kill(watcher.native_handle(), SIGTERM);
    // The SIGTERM sent above is blocked in every thread, so sigwait consumes it without ending the
    // process; join then cannot hang.
    watcher.join();
    if (!served)
        return fatal(kExitListen, "stopped serving after an error");
    line(stdout, "stopped");
    return 0;
}
