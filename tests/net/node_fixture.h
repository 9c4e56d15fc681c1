/*
 * Shared fixture for network tests. NodeTest brings up a TestHttpsServer, a temporary profile
 * whose keychain backs ServerKeyPins, one HttpSession over those pins, and a PLRRPCClient aimed at
 * the server's port with FakeCredentials. Members are built in declaration order, so each one can
 * use those declared above it.
 */
#pragma once

#include "net/http_session.h"
#include "net/rpc_client.h"
#include "net/server_key_pins.h"
#include "net/wallet_credentials.h"
#include "platform/config.h"
#include "support/capture.h"
#include "support/net_helpers.h"
#include "support/temp_profile.h"
#include "support/test_https_server.h"

#include <gtest/gtest.h>

namespace plr::testing {

// Returns whatever the test assigns; every field starts empty.
struct FakeCredentials : WalletCredentials {
    std::optional<std::string> walletName, rpcUser, rpcPassword;
    std::optional<std::string> storedWalletName() const override { return walletName; }
    std::optional<std::string> storedRpcUser() const override { return rpcUser; }
    std::optional<std::string> storedRpcPassword() const override { return rpcPassword; }
};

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

    // Makes one RPC call through the fixture's client and blocks for its result. A false wait is
    // recorded as a failure.
    template <class T>
    Result<T> callAndWait(const std::string& method, nlohmann::json params, bool useWallet) {
        Capture<Result<T>> done;
        client.call<T>(method, std::move(params), useWallet, done.callback());
        EXPECT_TRUE(done.wait());
        return done.value();
    }
};

} // namespace plr::testing
