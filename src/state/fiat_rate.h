#pragma once

#include <string>
#include <vector>

namespace plr {

// Units of a currency per US dollar.
struct FiatRate {
    std::string code;
    std::string symbol;
    double rate = 0;

    bool operator==(const FiatRate&) const = default;
};

// The twelve rows, in order, at their fallback rates.
const std::vector<FiatRate>& defaultFiatRates();

} // namespace plr
