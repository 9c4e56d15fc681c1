#pragma once

#include "net/http_session.h"
#include "net/rpc_client.h"
#include "net/server_key_pins.h"
#include "net/wallet_credentials.h"
#include "platform/config.h"
#include "support/capture.h"
#include "support/temp_profile.h"
#include "support/test_https_server.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plr::testing {

struct FakeCredentials : WalletCredentials {
    std::optional<std::string> walletName, rpcUser, rpcPassword;
    std::optional<std::string> storedWalletName() const override { return walletName; }
    std::optional<std::string> storedRpcUser() const override { return rpcUser; }
    std::optional<std::string> storedRpcPassword() const override { return rpcPassword; }
};

inline Config configFor(int port) {
    Config config = builtInConfig();
    config.proxyHost = "127.0.0.1";
    config.proxyPort = port;
    config.serverPin.clear();
    return config;
}

// A port on 127.0.0.1 that nothing listens on.
inline int closedPort() {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(sock);
    return ntohs(addr.sin_port);
}

// The header fields a request carried, less the ones the transport adds.
inline std::vector<std::pair<std::string, std::string>> callerHeaders(const RecordedRequest& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& field : r.headers)
        if (field.first != "Host" && field.first != "Content-Length")
            out.push_back(field);
    return out;
}

// One server, one profile, the shared session and a client pointed at the server.
class NodeTest : public ::testing::Test {
protected:
    TestHttpsServer server;
    TempProfile profile;
    ServerKeyPins pins{profile.keychain(), ""};
    HttpSession session{pins};
    FakeCredentials credentials;
    Config config = configFor(server.port());
    PLRRPCClient client{config, session, credentials};

    template <class T>
    Result<T> callAndWait(const std::string& method, nlohmann::json params, bool useWallet) {
        Capture<Result<T>> done;
        client.call<T>(method, std::move(params), useWallet, done.callback());
        EXPECT_TRUE(done.wait());
        return done.value();
    }
};

} // namespace plr::testing
