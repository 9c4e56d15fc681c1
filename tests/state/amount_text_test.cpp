#include "state/amount_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plr {
namespace {

TEST(AmountText, ParsesTheWholeTextInTheCLocale) {
    struct Case {
        std::string text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1.5", 1.5},
        {"0.5", 0.5},
        {"1e-3", 0.001},
        {"+2", 2.0},
        {"-1", -1.0},
        {"0", 0.0},
        {"12.50000000", 12.5},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"\t1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5abc", std::nullopt},
        {"abc", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseAmountText(c.text), c.expected) << '"' << c.text << '"';
}

TEST(AmountText, LeavesInfAndNanToTheCaller) {
    ASSERT_TRUE(parseAmountText("inf"));
    EXPECT_TRUE(std::isinf(*parseAmountText("inf")));
    ASSERT_TRUE(parseAmountText("nan"));
    EXPECT_TRUE(std::isnan(*parseAmountText("nan")));
}

TEST(AmountText, RoundsToWholeSatoshis) {
    EXPECT_EQ(roundToSatoshi(0.1 + 0.2), 0.3);
    EXPECT_EQ(roundToSatoshi(12.5), 12.5);
    EXPECT_EQ(roundToSatoshi(0.123456789), 0.12345679);
}

} // namespace
} // namespace plr
