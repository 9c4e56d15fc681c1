/*
 * Scans the bytes once. ASCII bytes pass singly, and each longer sequence must match its lead
 * byte's length and ranges. The first bad byte returns false.
 */
#include "platform/utf8.h"

namespace plr {

bool isValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        // Only the second byte gets lead-specific bounds: E0 needs at least A0, ED at most 9F, F0
        // at least 90, F4 at most 8F.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        // A truncated tail, such as a lone C3 at the end, fails here before any read past the end.
        if (i + len > n)
            return false;
        const auto c1 = static_cast<unsigned char>(bytes[i + 1]);
        if (c1 < lo || c1 > hi)
            return false;
        for (int k = 2; k < len; ++k) {
            const auto ck = static_cast<unsigned char>(bytes[i + k]);
            if (ck < 0x80 || ck > 0xBF)
                return false;
        }
        i += len;
    }
    return true;
}

} // namespace plr
