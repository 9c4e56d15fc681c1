// The built pelorin-cli as a subprocess against the in-process stand-in node: for outcomes that
// would end the test program itself if they went wrong in-process.
#include "state/state_fixture.h"
#include "support/subprocess.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

namespace plr::testing {
namespace {

using nlohmann::json;

// Fixture: a local HTTPS server with a FakeNode answering on it, a temporary profile directory and
// a config file written into it. The config points the real binary at that server, its pin and a
// test wallet, so the subprocess talks only to this test process.
class CliProgram : public ::testing::Test {
protected:
    TestHttpsServer server;
    FakeNode node{server};
    TempDir profile;
    std::string configFile = profile.writeFile("config.json", json{{"proxy_host", server.host()},
                                                                   {"proxy_port", server.port()},
                                                                   {"server_pin", server.pin()},
                                                                   {"wallet_name", "plr_test"},
                                                                   {"rpc_user", "rpcnodes"},
                                                                   {"rpc_password", "rpcnodes3047"}}
                                                                  .dump());

    // Runs the built binary with the balance command against the fixture's profile and config;
    // Outcome holds the exit status, stdout and stderr.
    Outcome balance() {
        return runProgram(
            {PELORIN_CLI_BIN, "balance", "--profile", profile.path(), "--config", configFile});
    }
};

TEST_F(CliProgram, ANumberTooLargeForADoubleEndsInAMessageNotAnAbort) {
    // 1e999 overflows a double. The program must exit with status 1, print nothing on stdout and
    // give one readable line on stderr rather than aborting.
    node.raw("getwalletinfo", 200,
             R"({"result":{"balance":1e999,"unconfirmed_balance":0,"txcount":1},)"
             R"("error":null,"id":1})");
    const Outcome r = balance();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "The server's answer could not be read: it holds a number too large to read\n");
}

} // namespace
} // namespace plr::testing
