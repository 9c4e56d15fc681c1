/*
 * Checks that PriceFile returns the raw text of a JSON price file, reads it again after each
 * change, and keeps the last text that parsed as an object while the file is malformed, not an
 * object, empty or removed. content() returns nullopt only while no good version has been seen.
 */
#include "price_file.h"

#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace plr::proxy {
namespace {

// Writes a sibling file and renames it over the target, so a reader sees either the whole old file
// or the whole new one.
void write(const std::string& path, const std::string& text) {
    // Replaced the way publishers do it: a new file renamed over the old one.
    const std::string temp = path + ".new";
    std::ofstream(temp) << text;
    std::rename(temp.c_str(), path.c_str());
}

TEST(PriceFile, ServesTheFileAndReadsItAgainWhenItChanges) {
    plr::testing::TempDir dir;
    const std::string path = dir.path() + "/gbp.json";
    PriceFile prices(path);
    // nullopt because the file does not exist yet.
    EXPECT_EQ(prices.content(), std::nullopt);

    write(path, R"({"usdPrice":0.05})");
    EXPECT_EQ(prices.content(), R"({"usdPrice":0.05})");
    write(path, R"({"usdPrice":0.06})");
    EXPECT_EQ(prices.content(), R"({"usdPrice":0.06})");

    // Rewritten in place, same size, within the same second.
    std::ofstream(path, std::ios::trunc) << R"({"usdPrice":0.07})";
    EXPECT_EQ(prices.content(), R"({"usdPrice":0.07})");
}

TEST(PriceFile, KeepsTheLastGoodVersionWhileTheFileIsBrokenOrGone) {
    plr::testing::TempDir dir;
    const std::string path = dir.path() + "/gbp.json";
    PriceFile prices(path);
    write(path, R"({"usdPrice":0.05})");
    ASSERT_EQ(prices.content(), R"({"usdPrice":0.05})");
    // Truncated JSON, a valid array rather than an object, and an empty file; each must leave the
    // 0.05 text in place.
    for (const std::string broken : {R"({"usdPrice":0.0)", "[1,2]", ""}) {
        write(path, broken);
        EXPECT_EQ(prices.content(), R"({"usdPrice":0.05})") << broken;
    }
    // A removed file also keeps the last good text, and recreating the file is picked up on the
    // next read.
    std::remove(path.c_str());
    EXPECT_EQ(prices.content(), R"({"usdPrice":0.05})");
    write(path, R"({"usdPrice":0.08})");
    EXPECT_EQ(prices.content(), R"({"usdPrice":0.08})");
}

} // namespace
} // namespace plr::proxy
