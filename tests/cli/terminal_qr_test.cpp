/*
 * Draws text as a QR code in half-block characters and reads the drawing back into a grayscale
 * image for ZXing to decode. The tests check the drawing's size in lines and columns and that the
 * decoded text matches the input.
 */
#include "cli/terminal_qr.h"

#define ZX_USE_UTF8 1
#include <ReadBarcode.h>
#include <gtest/gtest.h>

namespace plr::cli {
namespace {

// Reads the half-block drawing back into pixels, light modules white, and decodes it.
std::string decode(const std::vector<std::string>& lines) {
    const int scale = 4;
    std::vector<std::vector<bool>> light;
    for (const auto& line : lines) {
        std::vector<bool> top, bottom;
        // Each character cell holds two modules stacked: full block means both light, upper half
        // means top only, lower half means bottom only, and a space means both dark. The block
        // glyphs take three bytes in UTF-8 and a space takes one, which sets the step through the
        // line.
        for (size_t i = 0; i < line.size();) {
            const std::string glyph = line[i] == ' ' ? " " : line.substr(i, 3);
            i += glyph.size();
            top.push_back(glyph == "█" || glyph == "▀");
            bottom.push_back(glyph == "█" || glyph == "▄");
        }
        light.push_back(top);
        light.push_back(bottom);
    }
    // Each module becomes a 4 by 4 square of pixels, 255 for light and 0 for dark, so the decoder
    // gets a plainly sized image.
    const int width = static_cast<int>(light[0].size()) * scale;
    const int height = static_cast<int>(light.size()) * scale;
    std::vector<uint8_t> pixels(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = light[y / scale][x / scale] ? 255 : 0;
    const auto result =
        ZXing::ReadBarcode(ZXing::ImageView(pixels.data(), width, height, ZXing::ImageFormat::Lum),
                           ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    // An empty string stands for a failed scan, so a drawing that does not decode shows up as a
    // mismatch with the address.
    return result.isValid() ? result.text() : std::string();
}

TEST(TerminalQr, DrawsACodeThatScansBackToTheAddress) {
    const std::string address = "TJ8xq4WnVb3KcR7dMh2YpLz6sFu9gEa5Nw";
    const auto lines = terminalQr(address);
    ASSERT_TRUE(lines);
    // Version 3 is 29 modules; with a 4-module quiet zone 37 columns and 19 lines.
    EXPECT_EQ(lines->size(), 19u);
    for (const auto& line : *lines) {
        size_t columns = 0;
        // Counts code points by skipping UTF-8 continuation bytes (top bits 10), so a three-byte
        // block and a one-byte space each count as one column.
        for (unsigned char c : line)
            columns += (c & 0xC0) != 0x80;
        EXPECT_EQ(columns, 37u);
    }
    EXPECT_EQ(decode(*lines), address);
}

TEST(TerminalQr, LongerTextStillScans) {
    const std::string address = "rltc1qg82wvmtsd0cvz3r4xzcyexjnrn4mx4hkjyuqq2fj0fu4ydz5sgesm4nmaq";
    const auto lines = terminalQr(address);
    ASSERT_TRUE(lines);
    EXPECT_EQ(decode(*lines), address);
}

} // namespace
} // namespace plr::cli
