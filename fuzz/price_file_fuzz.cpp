// The proxy's price file. A file is either refused or gives a positive, finite price and the
// twelve rows in their fixed order.
#include "state/price_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file =
        plr::parsePriceFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!file)
        return 0;
    if (!(file->usdPrice > 0) || !std::isfinite(file->usdPrice) || file->rates.size() != 12)
        std::abort();
    if (file->rates.front().code != "USD" || file->rates.front().rate != 1.0)
        std::abort();
    for (const auto& row : file->rates)
        if (!std::isfinite(row.rate))
            std::abort();
    return 0;
}
