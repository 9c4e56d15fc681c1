/*
 * Runs a program through the shell under timeout. Its stdin comes from a scratch file or
 * /dev/null, its stdout is read through a pipe, and its stderr goes to a file in a scratch
 * directory that is removed on return.
 */
#include "support/subprocess.h"

#include "support/temp_profile.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace plr::testing {
namespace {

std::string quote(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

Outcome runProgram(const std::vector<std::string>& words, int limitSeconds,
                   const std::string& input) {
    TempDir scratch("plr-run");
    std::string stdinPath = "/dev/null";
    if (!input.empty()) {
        stdinPath = scratch.path() + "/in";
        std::ofstream(stdinPath, std::ios::binary) << input;
    }
    // `timeout` hands on a signal that ended the program as status 128 + N.
    std::string command = "timeout " + std::to_string(limitSeconds);
    for (const auto& word : words)
        command += " " + quote(word);
    command += " <" + quote(stdinPath) + " 2>" + quote(scratch.path() + "/err");
    Outcome result;
    FILE* pipe = ::popen(command.c_str(), "r");
    // If popen fails, the status stays -1 and the output stays empty.
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // A normal exit passes its status through, including 124 from timeout when the limit passes. A
    // signal N gives 128 + N, so SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(scratch.path() + "/err");
    std::stringstream err;
    err << in.rdbuf();
    result.err = err.str();
    return result;
}

} // namespace plr::testing
