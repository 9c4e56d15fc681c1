// The price file as the proxy serves it, published again with each input. A version that is a
// JSON object is served exactly as written; any other version leaves the last good one served.
#include "price_file.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

struct Published {
    std::filesystem::path dir;
    std::string path;
    std::optional<std::string> lastGood;
    std::optional<plr::proxy::PriceFile> prices;

    Published() {
        char pattern[] = "/tmp/plr-price-fuzz-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        dir = pattern;
        path = (dir / "gbp.json").string();
        prices.emplace(path);
    }
    ~Published() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Published published;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Renamed into place as a publisher does, so the file is never seen half-written.
    const std::string staged = published.path + ".new";
    if (FILE* out = std::fopen(staged.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        std::abort();
    }
    std::filesystem::rename(staged, published.path);

    const auto served = published.prices->content();
    if (nlohmann::json::parse(text, nullptr, false).is_object())
        published.lastGood = text;
    if (served != published.lastGood)
        std::abort();
    return 0;
}
