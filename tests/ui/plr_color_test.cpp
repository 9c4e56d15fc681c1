/*
 * Checks colorFromHex against a table of texts, including ones with a "#" or "0x" prefix, padded,
 * short, overlong and invalid input; each expected channel is compared as a fraction of 255, and
 * alpha must be fully opaque.
 */
#include "ui/plr_color.h"

#include <gtest/gtest.h>

namespace plr {
namespace {

struct HexCase {
    const char* text;
    int red, green, blue;
};

class ColorFromHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ColorFromHexTest, ReadsBitsSixteenEightAndZero) {
    const QColor color = colorFromHex(QString::fromUtf8(GetParam().text));
    EXPECT_FLOAT_EQ(color.redF(), GetParam().red / 255.0f) << GetParam().text;
    EXPECT_FLOAT_EQ(color.greenF(), GetParam().green / 255.0f) << GetParam().text;
    EXPECT_FLOAT_EQ(color.blueF(), GetParam().blue / 255.0f) << GetParam().text;
    EXPECT_EQ(color.alphaF(), 1.0f);
}

// "fff" expects 0x000FFF read as bits 16, 8 and 0, giving green 0x0F and blue 0xFF; "12G456"
// expects reading to stop at G, leaving 0x12 in blue.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorFromHexTest,
    ::testing::Values(HexCase{"D4D4D4", 212, 212, 212}, HexCase{"FF5454", 255, 84, 84},
                      HexCase{"#FF5454", 255, 84, 84}, HexCase{"  #ff5454;\n", 255, 84, 84},
                      HexCase{"#179E27#", 23, 158, 39}, HexCase{"a6a9aa", 166, 169, 170},
                      HexCase{"12G456", 0, 0, 0x12}, HexCase{"0x10", 0, 0, 0},
                      HexCase{"fff", 0, 0x0f, 0xff}, HexCase{"1FF5454", 255, 84, 84},
                      HexCase{"zz", 0, 0, 0}, HexCase{"", 0, 0, 0}, HexCase{"###", 0, 0, 0},
                      HexCase{"FFFFFFFFFFFFFFFFFF", 255, 255, 255}));

} // namespace
} // namespace plr
