/*
 * Copies the text one character at a time, keeping everything except the values that follow a
 * member name equal to `key`, which become ***. Small scanners find where a quoted string ends,
 * skip whitespace and find where a value ends. They never parse the whole document, so malformed
 * input is still handled. utf8Prefix cuts by code point, judging each sequence's length from its
 * lead byte.
 */
#include "identity/log_masking.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace plr {
namespace {

constexpr size_t npos = std::string_view::npos;

// Returns one past the closing quote. A backslash skips the next character, so an escaped quote
// does not close the string. Returns npos when the string is unterminated.
size_t stringEnd(std::string_view s, size_t open) {
    for (size_t i = open + 1; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return npos;
}

size_t skipSpace(std::string_view s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    return i;
}

// End of the value at `i`: a string, a bracketed value, or a bare token.
size_t valueEnd(std::string_view s, size_t i) {
    if (i >= s.size())
        return i;
    if (s[i] == '"') {
        const size_t end = stringEnd(s, i);
        return end == npos ? s.size() : end;
    }
    // Braces and brackets share one depth counter. Strings are skipped whole, so brackets inside
    // quotes do not count.
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        for (size_t j = i; j < s.size(); ++j) {
            if (s[j] == '"') {
                j = stringEnd(s, j);
                if (j == npos)
                    return s.size();
                // Steps back because the loop's ++j would otherwise pass over the character after
                // the string.
                --j;
            } else if (s[j] == '{' || s[j] == '[') {
                ++depth;
            } else if ((s[j] == '}' || s[j] == ']') && --depth == 0) {
                return j + 1;
            }
        }
        // An unclosed value runs to the end, so the whole rest gets masked.
        return s.size();
    }
    // A bare token such as `12}` ends at the `}`, a comma or whitespace.
    size_t j = i;
    while (j < s.size() && s[j] != ',' && s[j] != '}' && s[j] != ']' && s[j] != ' ' &&
           s[j] != '\n' && s[j] != '\r' && s[j] != '\t')
        ++j;
    return j;
}

// The text a JSON string token stands for, escapes resolved; empty when it is malformed.
std::string decoded(std::string_view token) {
    // Comparing decoded text lets a name written with escape sequences still match `key`.
    auto value = nlohmann::json::parse(token, nullptr, false);
    return value.is_string() ? value.get<std::string>() : std::string();
}

} // namespace

std::string maskJsonMember(std::string_view s, std::string_view key) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '"') {
            out += s[i++];
            continue;
        }
        const size_t end = stringEnd(s, i);
        if (end == npos) {
            out.append(s.substr(i));
            break;
        }
        const std::string_view token = s.substr(i, end - i);
        out.append(token);
        i = end;
        const size_t colon = skipSpace(s, i);
        // Only a string followed by a colon is a member name; string values are copied unchanged.
        if (colon >= s.size() || s[colon] != ':' || decoded(token) != key)
            continue;
        const size_t value = skipSpace(s, colon + 1);
        out.append(s.substr(i, value - i));
        const size_t valueStop = valueEnd(s, value);
        // Example: `{"k": "x"}` with key k gives `{"k": "***"}`. When the value is empty because
        // the text ends at the colon, nothing is written.
        if (valueStop > value)
            out += s[value] == '"' ? "\"***\"" : "***";
        i = valueStop;
    }
    return out;
}

std::string utf8Prefix(std::string_view text, size_t count) {
    size_t i = 0;
    for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // 0xxxxxxx counts as one byte, 110xxxxx as two, 1110xxxx as three and anything higher as
        // four.
        i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    // The min keeps a truncated final sequence within the text.
    return std::string(text.substr(0, std::min(i, text.size())));
}

} // namespace plr
