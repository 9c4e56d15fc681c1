/*
 * Parses the command line, answering a usage error with exit status 2 and a hint, then runs the
 * command on the standard streams.
 */
#include "cli/cli_args.h"
#include "cli/commands.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace plr::cli;
    CliArgs args;
    try {
        args = parseCliArgs(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "pelorin-cli: " << e.what() << " (see pelorin-cli --help)\n";
        return 2;
    }
    // Each terminal flag comes from isatty on the matching descriptor.
    CliIo io{
        std::cout,   std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1, ::isatty(STDERR_FILENO) == 1,
        STDIN_FILENO};
    return runCommand(args, io);
}
