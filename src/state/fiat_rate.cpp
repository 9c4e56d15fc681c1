/*
 * Holds the built-in rate table that price files override.
 */
#include "state/fiat_rate.h"

namespace plr {

const std::vector<FiatRate>& defaultFiatRates() {
    // Built once, on the first call, and returned by reference.
    static const std::vector<FiatRate> rates = {
        {"USD", "$", 1.0},  {"GBP", "£", 0.79},  {"EUR", "€", 0.92}, {"JPY", "¥", 149.0},
        {"MXN", "$", 17.4}, {"NOK", "kr", 9.5},  {"INR", "₹", 83.0}, {"KRW", "₩", 1340.0},
        {"ILS", "₪", 3.7},  {"EGP", "E£", 50.9}, {"PHP", "₱", 56.0}, {"AUD", "A$", 1.53},
    };
    return rates;
}

} // namespace plr
