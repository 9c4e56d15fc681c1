/*
 * Turns hex text into an opaque colour, and keeps the brand palette as colours that are each
 * parsed once, on first use.
 */
#include "ui/plr_color.h"

#include <cstdint>
#include <limits>

namespace plr {
namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QColor colorFromHex(QStringView hex) {
    qsizetype begin = 0;
    qsizetype end = hex.size();
    while (begin < end && !hex[begin].isLetterOrNumber())
        ++begin;
    while (end > begin && !hex[end - 1].isLetterOrNumber())
        --end;

    // Too many digits saturate, as a 64-bit scanner does, instead of wrapping around.
    uint64_t value = 0;
    // Reading stops at the first character that is not a hex digit, so "#1A2B3C" trims to 1A2B3C
    // and gives 0x1A2B3C, while "12G4" reads only 0x12.
    for (qsizetype i = begin; i < end; ++i) {
        const int digit = hexDigit(hex[i]);
        if (digit < 0)
            break;
        // Fifteen digits fill at most 60 bits, so a sixteenth still fits; a seventeenth would
        // overflow the shift, so the value pins to all ones and stays there, making every channel
        // 0xFF.
        if (value > (std::numeric_limits<uint64_t>::max() >> 4)) {
            value = std::numeric_limits<uint64_t>::max();
            continue;
        }
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    // Only the low 24 bits count, so the last six digits decide the colour; three digits such as
    // FFF give 0x000FFF, which is red 0, green 0x0F and blue 0xFF.
    const auto channel = [value](int shift) {
        return static_cast<float>((value >> shift) & 0xFF) / 255.0f;
    };
    return QColor::fromRgbF(channel(16), channel(8), channel(0), 1.0f);
}

QColor PLRColor::gold() {
    // A function-local static is built on the first call only, even when the first calls come from
    // several threads at once.
    static const QColor color = colorFromHex(u"D4D4D4");
    return color;
}

QColor PLRColor::silver() {
    static const QColor color = colorFromHex(u"A6A9AA");
    return color;
}

QColor PLRColor::darkGray() {
    static const QColor color = colorFromHex(u"4D4D4E");
    return color;
}

QColor PLRColor::green() {
    static const QColor color = colorFromHex(u"179E27");
    return color;
}

QColor PLRColor::red() {
    static const QColor color = colorFromHex(u"FF5454");
    return color;
}

} // namespace plr
