/*
 * Tests the amount text helpers. parseAmountText reads a whole string as a double in the C locale.
 * parseCoinAmount also requires a finite value written with at most eight decimals. roundToSatoshi
 * and satoshis convert to whole satoshis, and satoshis saturates at the int64 limits. coinText,
 * plrCoinText and signedCoinText print eight decimals, with a dash for values that are not finite.
 * Each table test streams the failing input, so a failed row names itself.
 */
#include "state/amount_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace plr {
namespace {

TEST(AmountText, ParsesTheWholeTextInTheCLocale) {
    struct Case {
        std::string text;
        std::optional<double> expected;
    };
    // Leading or trailing whitespace, a comma decimal, trailing letters and an embedded NUL all
    // reject. The NUL case, built with an explicit length of 2, shows the full std::string is
    // checked, not just its C-string prefix.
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
    // The plain parser accepts inf and nan, so any caller that needs a finite number must check
    // for itself.
    ASSERT_TRUE(parseAmountText("inf"));
    EXPECT_TRUE(std::isinf(*parseAmountText("inf")));
    ASSERT_TRUE(parseAmountText("nan"));
    EXPECT_TRUE(std::isnan(*parseAmountText("nan")));
}

// What may be sent: the node refuses more than eight decimals ("Invalid amount"), and a rounded
// figure in the confirmation would not be what the user typed.
TEST(AmountText, ACoinAmountIsFiniteDecimalWithAtMostEightDecimals) {
    struct Case {
        std::string text;
        std::optional<double> expected;
    };
    // Decimals are counted on the value as written. For example, 100e-10 is 1e-8 and passes, while
    // 0.10000000000000001 is written with seventeen decimals and is rejected. Zero passes whatever
    // its exponent. Hex, infinite, NaN, overflowing and out-of-range exponent forms all reject.
    const Case cases[] = {
        {"0.5", 0.5},
        {"0.12345678", 0.12345678},
        {"0.123456780000", 0.12345678}, // trailing zeros add no decimal
        {"1e-3", 0.001},
        {"1E-8", 1e-8},
        {"123456789e-8", 1.23456789},
        {"100e-10", 1e-8}, // the mantissa's own zeros count against the exponent
        {"1.5e2", 150.0},
        {"-1", -1.0}, // the sign is the caller's rule
        {"0", 0.0},
        {"0e-999", 0.0},
        {"0.123456789", std::nullopt},
        {"1e-9", std::nullopt},
        {"0.10000000000000001", std::nullopt},
        {"1e-99999999999999999999", std::nullopt},
        {"0x1p-3", std::nullopt},
        {"-0X10", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCoinAmount(c.text), c.expected) << '"' << c.text << '"';
}

TEST(AmountText, RoundsToWholeSatoshis) {
    // 0.1 + 0.2 is not exactly 0.3 as a double; rounding to eight decimals yields the same double
    // as the literal 0.3.
    EXPECT_EQ(roundToSatoshi(0.1 + 0.2), 0.3);
    EXPECT_EQ(roundToSatoshi(12.5), 12.5);
    EXPECT_EQ(roundToSatoshi(0.123456789), 0.12345679);
}

// A huge typed amount once rounded to a negative figure and counted as negative satoshis, so it
// passed "not above the balance" and would have been sent as a negative amount.
TEST(AmountText, HugeAmountsKeepTheirSignAndSaturate) {
    struct Case {
        const char* text;
        int64_t satoshis;
    };
    // 9e10 coins is 9e18 satoshis, which is still below INT64_MAX and comes back exact. The larger
    // inputs in both signs saturate instead of wrapping.
    for (const Case& c : {Case{"1e20", INT64_MAX}, Case{"99999999999999999999", INT64_MAX},
                          Case{"-1e20", INT64_MIN}, Case{"92233720368", INT64_MAX},
                          Case{"90000000000", 9000000000000000000}}) {
        SCOPED_TRACE(c.text);
        const auto amount = parseCoinAmount(c.text);
        ASSERT_TRUE(amount);
        EXPECT_EQ(satoshis(*amount), c.satoshis);
        // Rounding such a large value leaves it unchanged and keeps its sign, so a huge negative
        // input cannot turn positive.
        EXPECT_EQ(roundToSatoshi(*amount), *amount);
        EXPECT_EQ(std::signbit(roundToSatoshi(*amount)), std::signbit(*amount));
    }
    EXPECT_GT(satoshis(1e20), satoshis(5.0));
    // A NaN amount counts as zero satoshis.
    EXPECT_EQ(satoshis(std::nan("")), 0);
}

TEST(AmountText, CoinTextsInTheirThreeForms) {
    struct Case {
        double coins;
        const char* plain;
        const char* plr;
        const char* sign;
    };
    // Negative zero and -0.000000001 both round to zero at eight decimals, so they print unsigned
    // in plain form and with "+" in signed form.
    const Case cases[] = {
        {12.5, "12.50000000", "PLR 12.50000000", "+12.50000000"},
        {-0.25, "-0.25000000", "PLR -0.25000000", "-0.25000000"},
        {0, "0.00000000", "PLR 0.00000000", "+0.00000000"},
        {-0.0, "0.00000000", "PLR 0.00000000", "+0.00000000"},
        {-0.000000001, "0.00000000", "PLR 0.00000000", "+0.00000000"},
        {0.123456789, "0.12345679", "PLR 0.12345679", "+0.12345679"},
        {1234567.12345678, "1234567.12345678", "PLR 1234567.12345678", "+1234567.12345678"},
        {21e6, "21000000.00000000", "PLR 21000000.00000000", "+21000000.00000000"},
        {1e300, nullptr, nullptr, nullptr}, // fits: checked by length below
        {std::nan(""), "\u2014", "PLR \u2014", "\u2014"},
        {INFINITY, "\u2014", "PLR \u2014", "\u2014"},
        {-INFINITY, "\u2014", "PLR \u2014", "\u2014"},
    };
    for (const auto& c : cases) {
        if (!c.plain) {
            // 1e300 prints as 301 integer digits, then a point and eight decimals, giving 310
            // characters.
            EXPECT_EQ(coinText(c.coins).size(), 301u + 9u) << c.coins;
            continue;
        }
        EXPECT_EQ(coinText(c.coins), c.plain) << c.coins;
        EXPECT_EQ(plrCoinText(c.coins), c.plr) << c.coins;
        EXPECT_EQ(signedCoinText(c.coins), c.sign) << c.coins;
    }
}

} // namespace
} // namespace plr
