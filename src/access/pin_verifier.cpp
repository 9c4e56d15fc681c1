/*
 * Builds and checks PIN verifier strings. make draws a random salt, runs PBKDF2-HMAC-SHA256 over
 * the PIN, and joins the scheme, iteration count, hex salt and hex key with '$'. parse splits such
 * a string back into its parts and rejects anything malformed. matches derives a key from the
 * candidate PIN with the stored salt and count, then compares it with the stored key. The hex
 * helpers accept only lowercase digits, which is the form toHex writes.
 */
#include "access/pin_verifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

namespace plr::pin_verifier {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kKeyBytes = 32;
// A tampered count must not stall the lock screen.
constexpr int kMaxIterations = 10'000'000;

std::string toHex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High nibble first, so byte 0x3c becomes "3c".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

int nibble(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Uppercase letters are rejected, so only text in the form toHex writes parses.
    return -1;
}

std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    return out;
}

std::optional<std::string> derive(std::string_view pin, const std::string& salt, int iterations) {
    std::string key(kKeyBytes, '\0');
    // The call returns 1 on success; any other result gives no key at all rather than a partial
    // one.
    const int ok = PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()),
                                     reinterpret_cast<const unsigned char*>(salt.data()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                     static_cast<int>(key.size()),
                                     reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1)
        return std::nullopt;
    return key;
}

} // namespace

std::string make(std::string_view pin, int iterations) {
    std::string salt(kSaltBytes, '\0');
    // A count outside 1 to 10,000,000 and a failed random draw both produce an empty string.
    if (iterations < 1 || iterations > kMaxIterations ||
        RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) !=
            1)
        return {};
    const auto key = derive(pin, salt, iterations);
    if (!key)
        return {};
    return std::string(kScheme) + '$' + std::to_string(iterations) + '$' + toHex(salt) + '$' +
           toHex(*key);
}

std::optional<Parts> parse(std::string_view verifier) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = verifier.find('$', start);
        // When end is npos, end - start wraps to a huge count and substr takes the rest, so the
        // last field is kept: "a$b" yields "a" and "b".
        fields.push_back(verifier.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // There must be exactly four fields, so an extra '$' anywhere fails.
    if (fields.size() != 4 || fields[0] != kScheme)
        return std::nullopt;

    Parts parts;
    const std::string_view count = fields[1];
    const auto [end, ec] =
        std::from_chars(count.data(), count.data() + count.size(), parts.iterations);
    // The whole field must be digits with no leading zero, so "0200" and "200x" fail. An empty
    // field fails in from_chars before front() is read.
    if (ec != std::errc() || end != count.data() + count.size() || count.front() == '0' ||
        parts.iterations < 1 || parts.iterations > kMaxIterations)
        return std::nullopt;

    auto salt = fromHex(fields[2]);
    auto key = fromHex(fields[3]);
    // The salt may be longer than 16 bytes but not shorter. The key must be exactly 32 bytes,
    // which the fixed-length comparison in matches relies on.
    if (!salt || salt->size() < kSaltBytes || !key || key->size() != kKeyBytes)
        return std::nullopt;
    parts.salt = std::move(*salt);
    parts.key = std::move(*key);
    return parts;
}

bool matches(std::string_view verifier, std::string_view pin) {
    const auto parts = parse(verifier);
    if (!parts)
        return false;
    const auto key = derive(pin, parts->salt, parts->iterations);
    // CRYPTO_memcmp compares all 32 bytes in a time that does not depend on where they first
    // differ.
    return key && CRYPTO_memcmp(key->data(), parts->key.data(), kKeyBytes) == 0;
}

} // namespace plr::pin_verifier
