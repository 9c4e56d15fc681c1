#pragma once

#include "cli/cli_args.h"

#include <istream>
#include <ostream>

namespace plr::cli {

struct CliIo {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool inIsTerminal = false;
    bool errIsTerminal = false;
    int inFd = -1; // the descriptor behind `in`, for turning the terminal's echo off
};

// Runs one command and returns the exit status: 0 done, 1 the node, the proxy or the network
// failed (the error text on err), 2 usage or invalid input (a one-line reason on err).
int runCommand(const CliArgs& args, CliIo& io);

} // namespace plr::cli
