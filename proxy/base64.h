#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plr::proxy {

// Standard alphabet with padding.
std::string base64Encode(std::string_view bytes);
// Strict: padded, standard alphabet, no whitespace. nullopt for anything else.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace plr::proxy
