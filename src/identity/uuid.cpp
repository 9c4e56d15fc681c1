/*
 * Fills 16 bytes from OpenSSL's generator and prints them as upper-case hex.
 */
#include "identity/uuid.h"

#include <openssl/rand.h>

#include <cstdio>

namespace plr {

std::optional<std::string> randomUuid() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1)
        return std::nullopt;
    // High nibble of byte 6 becomes 4 (version); the top two bits of byte 8 become 10 (variant).
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 dashes and the NUL.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return std::string(text);
}

} // namespace plr
