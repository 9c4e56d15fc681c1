#include "state/amount_text.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace plr {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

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

double roundToSatoshi(double coins) {
    if (!std::isfinite(coins))
        return coins;
    return static_cast<double>(std::llround(coins * 1e8)) / 1e8;
}

} // namespace plr
