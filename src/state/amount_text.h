#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plr {

// A typed amount: the whole text must be one number as strtod reads it in the "C" locale.
// Leading whitespace, trailing characters and a comma separator do not parse; inf and nan do,
// so callers apply their own range rules.
std::optional<double> parseAmountText(const std::string& text);

// An amount as the node takes it, for every place that sends: parseAmountText, and also finite,
// written in decimal (not the hexadecimal form strtod reads) and with at most eight decimals,
// counted on the text so that 0.123456789 is refused rather than rounded. An exponent shifts the
// count: 1e-3 has three decimals, 123456789e-8 eight. The sign and the balance are the caller's.
std::optional<double> parseCoinAmount(const std::string& text);
inline constexpr int kCoinDecimals = 8;

// Whole satoshis of an amount, for comparing coin figures without a binary tail.
int64_t satoshis(double coins);

// Coins as the node takes them: at most eight decimals, written in shortest round-trip form.
double roundToSatoshi(double coins);

// Coin amounts as every screen and the CLI show them: eight decimals with a point, whatever the
// process locale. A figure that is not finite shows as "—"; a zero never shows a minus.
std::string coinText(double coins);       // "12.50000000"
std::string plrCoinText(double coins);    // "PLR 12.50000000"
std::string signedCoinText(double coins); // "+1.50000000", "-0.25000000": the sign of the value

// Any other fixed-point figure (fiat values, prices): `decimals` places, a point, no locale;
// "—" when not finite.
std::string decimalText(double value, int decimals);

} // namespace plr
