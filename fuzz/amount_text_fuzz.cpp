// A typed or scanned amount, and what the send path does with it: an amount accepted for sending
// keeps its sign through rounding and the satoshi count, and shows as a figure.
#include "state/amount_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto amount = plr::parseAmountText(text))
        (void)plr::decimalText(*amount, 4);
    const auto coins = plr::parseCoinAmount(text);
    if (!coins)
        return 0;
    if (!std::isfinite(*coins))
        std::abort();
    const double rounded = plr::roundToSatoshi(*coins);
    const int64_t count = plr::satoshis(*coins);
    if (!std::isfinite(rounded) || (*coins > 0 && (rounded < 0 || count < 0)) ||
        (*coins < 0 && (rounded > 0 || count > 0)))
        std::abort();
    if (plr::coinText(*coins).empty() || plr::signedCoinText(rounded).empty())
        std::abort();
    return 0;
}
