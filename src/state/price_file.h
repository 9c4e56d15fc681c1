#pragma once

#include "state/fiat_rate.h"

#include <optional>
#include <string_view>
#include <vector>

namespace plr {

// What a usable price file yields: the coin's USD price and the twelve rows, in order.
struct PriceFile {
    double usdPrice = 0;
    std::vector<FiatRate> rates;
};

// Nothing unless the body is a JSON object whose "usdPrice" is a number above 0. Each
// "usd_to_*" member that is a number is taken as is; a missing or non-number one falls back.
std::optional<PriceFile> parsePriceFile(std::string_view body);

} // namespace plr
