#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plr::cli {

// A QR code (byte mode, level M) of `text` for a terminal: each line holds two module rows drawn
// with half blocks, light modules in the foreground colour (as qrencode's UTF8 output does, for
// the usual light-on-dark terminal), surrounded by a quiet zone. Nothing when encoding fails.
std::optional<std::vector<std::string>> terminalQr(const std::string& text, int quietZone = 4);

} // namespace plr::cli
