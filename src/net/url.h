#pragma once

#include <optional>
#include <string>

namespace plr {

struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // without brackets
    int port = 0;       // the scheme's default when none is written
};

// Parses an absolute http(s) URL. Fails on anything a URL cannot hold (spaces, quotes, braces,
// non-ASCII bytes, stray '%'), the way the platform's URL parser refuses such text.
std::optional<UrlParts> parseUrl(const std::string& text);

} // namespace plr
