#pragma once

#include <string>
#include <string_view>

namespace plr {

// The text with the value of every member named `key` replaced by *** (a string value keeps its
// quotes). Works on malformed JSON too, as far as it can be read.
std::string maskJsonMember(std::string_view text, std::string_view key);

// At most `count` code points of valid UTF-8 text.
std::string utf8Prefix(std::string_view text, size_t count);

} // namespace plr
