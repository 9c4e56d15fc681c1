/*
 * Validates and splits absolute http and https URLs. A character pre-check first rejects text a
 * URL cannot hold, then libcurl parses it and yields the scheme, the bare host and the effective
 * port.
 */
#include "net/url.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace plr {
namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// RFC 3986 characters, with brackets only inside the authority (IPv6 literals).
bool holdsOnlyUrlCharacters(const std::string& text) {
    static const char* allowed = "-._~:/?#[]@!$&'()*+,;=";
    const size_t schemeEnd = text.find("://");
    const size_t authorityEnd =
        schemeEnd == std::string::npos ? 0 : text.find_first_of("/?#", schemeEnd + 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // A '%' needs two hex digits after it, so "%4" at the end or "%zz" fails.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            continue;
        }
        if ((c == '[' || c == ']') && i >= authorityEnd)
            return false;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || !(std::isalnum(u) || std::strchr(allowed, c)))
            return false;
    }
    return true;
}

// Returns empty on any libcurl failure; libcurl's string is freed once copied out.
std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, flags) != CURLUE_OK || !value)
        return {};
    std::string out(value);
    curl_free(value);
    return out;
}

} // namespace

std::optional<UrlParts> parseUrl(const std::string& text) {
    if (text.empty() || !holdsOnlyUrlCharacters(text))
        return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    UrlParts parts;
    parts.scheme = part(url.get(), CURLUPART_SCHEME);
    parts.host = part(url.get(), CURLUPART_HOST);
    if (parts.host.size() > 1 && parts.host.front() == '[' && parts.host.back() == ']')
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    const std::string port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    parts.port = port.empty() ? 0 : std::atoi(port.c_str());
    // Only http and https pass, and only with a host and a nonzero port.
    if ((parts.scheme != "https" && parts.scheme != "http") || parts.host.empty() || !parts.port)
        return std::nullopt;
    return parts;
}

} // namespace plr
