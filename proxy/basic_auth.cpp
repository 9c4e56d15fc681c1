/*
 * Splits a Basic authorization header into user and password. The scheme is matched
 * case-insensitively and surrounding spaces are trimmed. The rest is strictly base64-decoded and
 * split at the first colon.
 */
#include "basic_auth.h"

#include "platform/digest.h"

#include <strings.h>

namespace plr::proxy {

std::optional<Credentials> parseBasicAuth(std::string_view header) {
    constexpr std::string_view scheme = "Basic ";
    // Using <= rejects a header that is just "Basic " with nothing after it.
    if (header.size() <= scheme.size() ||
        ::strncasecmp(header.data(), scheme.data(), scheme.size()) != 0)
        return std::nullopt;
    std::string_view encoded = header.substr(scheme.size());
    while (!encoded.empty() && encoded.front() == ' ')
        encoded.remove_prefix(1);
    while (!encoded.empty() && encoded.back() == ' ')
        encoded.remove_suffix(1);
    const auto decoded = base64Decode(encoded);
    if (!decoded)
        return std::nullopt;
    const auto colon = decoded->find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    // Only the first colon splits, so "a:b:c" gives user "a" and password "b:c".
    return Credentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

} // namespace plr::proxy
