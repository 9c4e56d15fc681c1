/*
 * Base64 encoding and strict decoding plus SHA-256 digests, both raw and as hex. Encoding and
 * hashing go through OpenSSL's EVP calls. Decoding is done by hand so that it can refuse anything
 * outside the padded standard alphabet.
 */
#include "platform/digest.h"

#include <openssl/evp.h>

#include <vector>

namespace plr {

std::string base64Encode(std::string_view bytes) {
    // Four output characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes: 5 bytes give 4*((5+2)/3)+1 = 9.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    // The returned count leaves out that NUL, so the string stops before it.
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

std::optional<std::string> base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // '=' counts only in the last quartet, at position 2 or 3. A later non-pad character
            // then fails the pad check, so "QQ=A" is refused while "QQ==" is accepted.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0)
                return std::nullopt; // data after padding
            v[k] = value(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        // Four 6-bit values make 24 bits. One pad drops the low byte and two pads drop two, so
        // "QQ==" yields the single byte 0x41.
        const unsigned triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<char>((triple >> 16) & 0xff));
        if (pad < 2)
            out.push_back(static_cast<char>((triple >> 8) & 0xff));
        if (pad < 1)
            out.push_back(static_cast<char>(triple & 0xff));
    }
    return out;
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
    for (unsigned char byte : sha256(bytes)) {
        out += hex[byte >> 4];
        out += hex[byte & 0xf];
    }
    return out;
}

} // namespace plr
