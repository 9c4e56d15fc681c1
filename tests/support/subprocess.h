#pragma once

#include <string>
#include <vector>

namespace plr::testing {

struct Outcome {
    int status = -1; // the exit status; 128 + N when signal N ended the program
    std::string out, err;
};

// Runs a program with stdin from /dev/null (or `input`) and stdout, stderr captured (no
// terminal), ended by `timeout` after `limitSeconds`.
Outcome runProgram(const std::vector<std::string>& words, int limitSeconds = 60,
                   const std::string& input = {});

} // namespace plr::testing
