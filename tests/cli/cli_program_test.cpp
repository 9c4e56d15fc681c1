// The built pelorin-cli as a subprocess against the in-process stand-in node: for outcomes that
// would end the test program itself if they went wrong in-process.
#include "state/state_fixture.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace plr::testing {
namespace {

using nlohmann::json;

struct Outcome {
    int status = -1; // 128 + N: ended by signal N
    std::string out, err;
};

std::string quote(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// stdin from /dev/null, stdout and stderr captured; bounded by `timeout`, which passes a signal
// that ended the program on as status 128 + N.
Outcome runCli(const std::vector<std::string>& args) {
    TempDir scratch("plr-cli-program");
    std::string command = "timeout 60 " + quote(PELORIN_CLI_BIN);
    for (const auto& arg : args)
        command += " " + quote(arg);
    command += " </dev/null 2>" + quote(scratch.path() + "/err");
    Outcome result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(scratch.path() + "/err");
    std::stringstream err;
    err << in.rdbuf();
    result.err = err.str();
    return result;
}

class CliProgram : public ::testing::Test {
protected:
    TestHttpsServer server;
    FakeNode node{server};
    TempDir profile;
    std::string configFile = profile.writeFile("config.json", json{{"proxy_host", server.host()},
                                                                   {"proxy_port", server.port()},
                                                                   {"server_pin", server.pin()},
                                                                   {"wallet_name", "plr_test"}}
                                                                  .dump());

    Outcome balance() {
        return runCli({"balance", "--profile", profile.path(), "--config", configFile});
    }
};

TEST_F(CliProgram, ANumberTooLargeForADoubleEndsInAMessageNotAnAbort) {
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
