#pragma once

#include <optional>
#include <string>

namespace plr {

// A typed amount: the whole text must be one number as strtod reads it in the "C" locale.
// Leading whitespace, trailing characters and a comma separator do not parse; inf and nan do,
// so callers apply their own range rules.
std::optional<double> parseAmountText(const std::string& text);

// Coins as the node takes them: at most eight decimals, written in shortest round-trip form.
double roundToSatoshi(double coins);

} // namespace plr
