// scripts/devnode against ports someone else holds: litecoind keeps running when it loses its
// P2P port (it still has the onion one), so only the script can notice.
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace plr::proxy::testing {
namespace {

constexpr int kBlock = 7; // ports a devnode takes from --port-base on

// Returns a socket listening on the loopback port, or -1 if bind or listen fails. Callers use it
// to test whether a port is free.
int listenOn(int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(sock, 1) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

// A block of ports that were all free, below the ephemeral range so they stay free, with one
// of them held open.
struct TakenPort {
    int base = 0;
    int port = 0;
    int sock = -1;

    // low starts at 32768 and is replaced by the kernel's ephemeral low bound if that can be read.
    // Block starts are multiples of kBlock from 20000 below low; with low 32768 that gives 12768/7
    // = 1824 blocks, and the last port is 32767.
    explicit TakenPort(int offset) {
        int low = 32768;
        std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<int> pick(0, (low - 20000) / kBlock - 1);
        // Up to 200 random blocks are tried. If none has all seven ports free, sock stays -1,
        // which the test asserts on.
        for (int attempt = 0; attempt < 200 && sock < 0; ++attempt) {
            const int first = 20000 + pick(random) * kBlock;
            std::vector<int> held;
            for (int p = first; p < first + kBlock; ++p) {
                const int s = listenOn(p);
                if (s < 0)
                    break;
                held.push_back(s);
            }
            // Reaching kBlock means the inner loop never broke, so every port in the block bound.
            // Only the port at offset stays held; the rest are closed so the script finds them
            // free.
            if (held.size() == kBlock) {
                base = first;
                port = first + offset;
                sock = held[offset];
                // Clearing the slot keeps the held socket out of the close loop below.
                held[offset] = -1;
            }
            for (int s : held)
                if (s >= 0)
                    ::close(s);
        }
    }
    ~TakenPort() {
        if (sock >= 0)
            ::close(sock);
    }
};

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs command through the shell with stderr merged into the captured output. status is the exit
// code, or -1 if the process ended some other way, such as by a signal.
Outcome run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    Outcome outcome;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe.get()))
        outcome.output += buffer.data();
    // release hands the stream to this explicit pclose, which returns the wait status, so the
    // deleter does not close it a second time.
    const int raw = pclose(pipe.release());
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

// Processes whose command line names `text`.
std::vector<std::string> processesNaming(const std::string& text) {
    std::vector<std::string> found;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    // Entries without a readable cmdline read as empty and never match.
    while (const dirent* entry = readdir(proc.get())) {
        std::ifstream in(std::string("/proc/") + entry->d_name + "/cmdline");
        std::stringstream cmdline;
        cmdline << in.rdbuf();
        if (cmdline.str().find(text) != std::string::npos)
            found.push_back(cmdline.str());
    }
    return found;
}

TEST(DevnodePorts, AStartWhosePortIsTakenFailsNamingItAndLeavesNothingRunning) {
    struct Case {
        const char* name;
        int offset;
        const char* says; // followed by the port
    } cases[] = {
        {"node rpc", 0, "Binding RPC on address 127.0.0.1 port "},
        {"node p2p", 1, "Unable to bind to 127.0.0.1:"},
        {"peer p2p", 3, "Unable to bind to 127.0.0.1:"},
    };
    // For each case, a fresh block has one port held and the start script runs against it under a
    // 90 s timeout. The case passes only with exit status 1, the held port named in the output, no
    // ready message, and no process still naming the temporary directory.
    for (const auto& c : cases) {
        const TakenPort taken(c.offset);
        ASSERT_GE(taken.sock, 0) << c.name << ": found no free block of ports";
        const plr::testing::TempDir dir("plr-devnode-ports");
        const Outcome outcome =
            run("timeout 90 " + std::string(PLR_DEVNODE_SCRIPT) + " start --dir " + dir.path() +
                " --port-base " + std::to_string(taken.base) + " --proxy-bin " + PELORIN_PROXY_BIN);
        EXPECT_EQ(outcome.status, 1) << c.name << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(c.says + std::to_string(taken.port)), std::string::npos)
            << c.name << ": " << outcome.output;
        EXPECT_EQ(outcome.output.find("devnode ready"), std::string::npos) << c.name;
        EXPECT_TRUE(processesNaming(dir.path()).empty()) << c.name;
        if (outcome.status == 0) // wrongly ready: leave nothing behind
            run(std::string(PLR_DEVNODE_SCRIPT) + " stop --dir " + dir.path());
    }
}

} // namespace
} // namespace plr::proxy::testing
