/*
 * Wraps OpenSSL for Base64 encoding and SHA-256, raw or as hex.
 */
#include "net/digest.h"

#include <openssl/evp.h>

#include <vector>

namespace plr {

std::string base64Encode(std::string_view bytes) {
    // Four characters per started group of three bytes, plus the NUL EVP_EncodeBlock writes; 5
    // bytes need 4*((5+2)/3)+1 = 9.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    // n excludes that NUL.
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

std::string sha256(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string sha256Hex(std::string_view bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Two lowercase digits per byte, high nibble first: 32 bytes give 64 characters.
    for (unsigned char byte : sha256(bytes)) {
        out += hex[byte >> 4];
        out += hex[byte & 0xf];
    }
    return out;
}

} // namespace plr
