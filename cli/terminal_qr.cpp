/*
 * Encodes text with libqrencode, frees the result through the unique_ptr deleter, and packs each
 * pair of module rows into one line of half-block characters.
 */
#include "cli/terminal_qr.h"

#include <qrencode.h>

#include <memory>

namespace plr::cli {

std::optional<std::vector<std::string>> terminalQr(const std::string& text, int quietZone) {
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return std::nullopt;

    const int modules = code->width;
    const int side = modules + 2 * quietZone;
    // Cells in the quiet zone count as light; inside, bit 0 of each qrencode byte set means dark.
    auto light = [&](int x, int y) {
        x -= quietZone;
        y -= quietZone;
        if (x < 0 || y < 0 || x >= modules || y >= modules)
            return true;
        return (code->data[y * modules + x] & 1) == 0;
    };

    std::vector<std::string> lines;
    for (int y = 0; y < side; y += 2) {
        std::string line;
        for (int x = 0; x < side; ++x) {
            const bool top = light(x, y);
            // With 21 modules and a quiet zone of 4, the side is 29, so the fifteenth line has no
            // lower row and treats it as dark.
            const bool bottom = y + 1 < side ? light(x, y + 1) : false;
            line += top && bottom ? "█" : top ? "▀" : bottom ? "▄" : " ";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace plr::cli
