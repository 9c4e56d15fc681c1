#include "state/amount_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace plr {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

constexpr const char* kNotFinite = "\u2014";

bool isLeadingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::optional<double> parseAmountText(const std::string& text) {
    // strtod would skip leading blanks and stop at an embedded NUL; neither counts as a number.
    if (text.empty() || isLeadingSpace(text.front()) || text.find('\0') != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale());
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseCoinAmount(const std::string& text) {
    const auto value = parseAmountText(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // What strtod took as finite is [sign] digits [. digits] [e [sign] digits], or the hex form.
    size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0)
        return std::nullopt;
    std::string digits; // every mantissa digit, the point left out
    int fractionDigits = 0;
    bool inFraction = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            inFraction = true;
            continue;
        }
        digits += text[i];
        fractionDigits += inFraction ? 1 : 0;
    }
    long exponent = 0;
    if (i < text.size()) {
        ++i;
        const bool negative = text[i] == '-';
        if (text[i] == '+' || text[i] == '-')
            ++i;
        // Beyond a few hundred the value is already 0 or refused as infinite; clamp, never wrap.
        for (; i < text.size(); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        exponent = negative ? -exponent : exponent;
    }
    const size_t lastNonZero = digits.find_last_not_of('0');
    if (lastNonZero == std::string::npos)
        return value; // zero, however it is written
    const long trailingZeros = static_cast<long>(digits.size() - 1 - lastNonZero);
    if (fractionDigits - exponent - trailingZeros > kCoinDecimals)
        return std::nullopt;
    return value;
}

namespace {
// Past this many satoshis llround has no int64 answer and returns INT64_MIN, which turned an
// amount of 1e20 coins into a negative count that passed the balance check.
constexpr double kSatoshiLimit = 9.2e18;
} // namespace

int64_t satoshis(double coins) {
    const double scaled = coins * 1e8;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= kSatoshiLimit)
        return std::numeric_limits<int64_t>::max();
    if (scaled <= -kSatoshiLimit)
        return std::numeric_limits<int64_t>::min();
    return std::llround(scaled);
}

std::string decimalText(double value, int decimals) {
    if (!std::isfinite(value) || decimals < 0 || decimals > 17)
        return kNotFinite;
    // to_chars, unlike printf, never reads the locale: no decimal comma, whatever the app set.
    char buffer[400]; // the largest double has 309 digits before the point
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value),
                                            std::chars_format::fixed, decimals);
    if (error != std::errc())
        return kNotFinite;
    std::string text(buffer, end);
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    return value < 0 && !zero ? "-" + text : text;
}

std::string coinText(double coins) {
    return decimalText(coins, 8);
}

std::string plrCoinText(double coins) {
    return "PLR " + coinText(coins);
}

std::string signedCoinText(double coins) {
    const std::string text = coinText(coins);
    if (!std::isfinite(coins) || text.front() == '-')
        return text;
    return "+" + text;
}

double roundToSatoshi(double coins) {
    // Beyond the satoshi range a double has no eight decimals to round anyway.
    if (!std::isfinite(coins) || std::fabs(coins * 1e8) >= kSatoshiLimit)
        return coins;
    return static_cast<double>(std::llround(coins * 1e8)) / 1e8;
}

} // namespace plr
