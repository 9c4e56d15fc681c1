#pragma once

#include "platform/config.h"

#include <stdexcept>
#include <string>

namespace plr::cli {

enum class Command {
    help,
    status,
    balance,
    history,
    receive,
    send,
    importKey,
    registerDevice,
    price,
    forgetServerKey,
};

struct CliArgs {
    ProfileOptions profile;
    bool json = false;
    Command command = Command::help;
    int limit = 0;             // history: 0 lists everything the wallet holds
    bool newAddress = false;   // receive
    std::string address;       // send
    bool sendMax = false;      // send: the whole balance
    double amount = 0;         // send, when not max
    bool yes = false;          // send without asking
    bool keyFromStdin = false; // import-key "-": else typed at the terminal, never from argv
    std::string label;         // import-key
};

// Wrong flags, missing or extra arguments, or an amount that is not a positive number.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Shared flags may come before or after the command.
CliArgs parseCliArgs(int argc, char** argv);

extern const char* const kUsage;

} // namespace plr::cli
