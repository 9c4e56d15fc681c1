#include "state/amount_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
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
    if (!std::isfinite(coins))
        return coins;
    return static_cast<double>(std::llround(coins * 1e8)) / 1e8;
}

} // namespace plr
