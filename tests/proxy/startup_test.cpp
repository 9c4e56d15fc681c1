/*
 * Runs the built proxy binary as a child process with various arguments and configs. Each start-up
 * failure must end with its own exit status and message: 2 for bad arguments, 3 for config errors,
 * 4 when the node cannot be reached or refuses the credentials, and 5 when the listen port is
 * taken. FakeNode instances answer as the node or hold a port, and TempDir keeps the generated
 * configs.
 */
#include "fake_node.h"

#include "support/net_helpers.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace plr::proxy::testing {
namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs the program until it exits; only start-up failures end it by themselves.
Outcome runProxy(const std::string& args) {
    // A start that wrongly succeeds would serve forever.
    const std::string command =
        "timeout 20 " + std::string(PELORIN_PROXY_BIN) + " " + args + " 2>&1";
    // With pclose as the deleter, the pipe is closed even if reading throws; the output includes
    // stderr through 2>&1.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    Outcome outcome;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe.get()))
        outcome.output += buffer.data();
    // release hands the handle to this explicit pclose, so the pipe is closed only once and its
    // wait status is kept. A child that did not exit normally gives -1. If timeout has to stop the
    // program it exits with 124, which matches no expected status.
    const int raw = pclose(pipe.release());
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

TEST(Startup, FailsClearlyWithAStatusPerCause) {
    FakeNode refusing;
    refusing.answer("getblockchaininfo", {401, ""});
    // Holds a port so that listening on it fails.
    FakeNode occupant;

    plr::testing::TempDir dir;
    int files = 0;
    // Each call writes a new numbered file, so configs never overwrite each other. extra is
    // inserted after the password, so it must begin with a comma.
    auto config = [&](int nodePort, const std::string& extra) {
        return dir.writeFile("proxy" + std::to_string(++files) + ".json",
                             R"({"listen_address":"127.0.0.1","node_url":"http://127.0.0.1:)" +
                                 std::to_string(nodePort) +
                                 R"(","node_user":"u","node_password":"p")" + extra + "}");
    };
    struct Case {
        std::string name;
        std::string args;
        int status;
        std::string says;
    };
    // closedPort gives a port where connecting fails. The refusing node answers getblockchaininfo
    // with 401.
    const Case cases[] = {
        {"no config", "", 2, "usage"},
        {"unknown flag", "--port 1", 2, "unexpected argument --port"},
        {"missing file", "--config " + dir.path() + "/nope.json", 3, "cannot read config file"},
        {"bad key", "--config " + config(1, R"(,"prot":1)"), 3, "unknown key \"prot\""},
        {"node down", "--config " + config(plr::testing::closedPort(), ""), 4,
         "cannot reach the node at http://127.0.0.1:"},
        {"node refuses", "--config " + config(refusing.port(), ""), 4,
         "refused the proxy's RPC credentials"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runProxy(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos)
            << c.name << ": " << outcome.output;
    }

    FakeNode node;
    // The node here accepts the credentials, so start-up reaches listening, and that fails on the
    // port occupant already holds.
    const Outcome busy = runProxy(
        "--config " + config(node.port(), R"(,"port":)" + std::to_string(occupant.port())));
    EXPECT_EQ(busy.status, 5) << busy.output;
    EXPECT_NE(busy.output.find("cannot listen on 127.0.0.1:" + std::to_string(occupant.port())),
              std::string::npos)
        << busy.output;
    // Even a start that fails this late has printed the pin of the certificate it made.
    EXPECT_NE(busy.output.find("server pin sha256//"), std::string::npos) << busy.output;
}

} // namespace
} // namespace plr::proxy::testing
