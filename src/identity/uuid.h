#pragma once

#include <optional>
#include <string>

namespace plr {

// A random (version 4) UUID in upper-case 8-4-4-4-12 form; none when no randomness is available.
std::optional<std::string> randomUuid();

} // namespace plr
