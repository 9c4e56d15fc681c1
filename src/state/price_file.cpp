/*
 * Reads a JSON price file, requiring a positive usdPrice, and overlays any per-currency rates on
 * the default table.
 */
#include "state/price_file.h"

#include <nlohmann/json.hpp>

namespace plr {

std::optional<PriceFile> parsePriceFile(std::string_view body) {
    // Malformed text yields a discarded value, not an exception, and the object check below
    // refuses it.
    const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt;
    const auto price = json.find("usdPrice");
    if (price == json.end() || !price->is_number())
        return std::nullopt;
    PriceFile file;
    file.usdPrice = price->get<double>();
    // The negated test refuses zero and negative prices alike.
    if (!(file.usdPrice > 0))
        return std::nullopt;

    file.rates = defaultFiatRates();
    for (auto& row : file.rates) {
        if (row.code == "USD")
            continue;
        // Lowercases the code: "GBP" gives "usd_to_gbp".
        std::string key = "usd_to_";
        for (char c : row.code)
            key += static_cast<char>(c - 'A' + 'a');
        const auto rate = json.find(key);
        // A missing or non-numeric key keeps the fallback rate.
        if (rate != json.end() && rate->is_number())
            row.rate = rate->get<double>();
    }
    return file;
}

} // namespace plr
