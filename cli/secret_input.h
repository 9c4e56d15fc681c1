#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace plr::cli {

// Longer than any private key in text form: a longer line is not one, and is not kept.
constexpr size_t kMaxSecretLine = 256;

struct SecretLine {
    enum class Status { ok, ended, tooLong };
    Status status = Status::ended;
    std::string text; // without its line end and surrounding blanks
};

// Reads one line from `in`. When `terminalFd` is a terminal, it does not echo while the line is
// typed, and its settings are restored afterwards whatever happens.
SecretLine readSecretLine(std::istream& in, int terminalFd);

} // namespace plr::cli
