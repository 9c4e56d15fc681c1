#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plr {

// Standard Base64 with padding, no line breaks.
std::string base64Encode(std::string_view bytes);
// Strict: padded, standard alphabet, no whitespace. nullopt for anything else.
std::optional<std::string> base64Decode(std::string_view text);
// SHA-256 as 64 lowercase hexadecimal characters.
std::string sha256Hex(std::string_view bytes);
// SHA-256 as raw bytes.
std::string sha256(std::string_view bytes);

} // namespace plr
