/*
 * Drives the devnode script from tests. Each helper builds an argument list, runs the script
 * through runProgram, fails the test on a non-zero exit and returns the trimmed output. The
 * devnode directory comes from an environment variable and is empty when that variable is unset.
 */
#include "support/devnode_tool.h"

#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plr::testing {

std::string devnodeDir() {
    const char* dir = std::getenv("PLR_DEVNODE_DIR");
    return dir ? dir : "";
}

std::string devnodeTool(std::vector<std::string> args) {
    args.insert(args.begin(), PLR_DEVNODE_SCRIPT);
    const Outcome r = runProgram(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out = r.out;
    // Trims only trailing newlines and spaces, so "abc \n" gives "abc"; tabs and leading spaces
    // stay.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::string nodeRpc(const std::string& wallet, const std::vector<std::string>& call) {
    std::vector<std::string> args = {"rpc", "--dir", devnodeDir()};
    if (!wallet.empty())
        args.insert(args.end(), {"--wallet", wallet});
    args.insert(args.end(), call.begin(), call.end());
    return devnodeTool(std::move(args));
}

void mineBlocks(int blocks) {
    devnodeTool({"mine", std::to_string(blocks), "--dir", devnodeDir()});
}

std::string otherWalletName() {
    std::ifstream env(devnodeDir() + "/devnode.env");
    for (std::string line; std::getline(env, line);)
        if (line.rfind("OTHER_WALLET=", 0) == 0)
            return line.substr(13);
    return "";
}

} // namespace plr::testing
