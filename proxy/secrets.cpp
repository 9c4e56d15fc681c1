/*
 * Hashes and checks device passwords with salted PBKDF2-HMAC-SHA256, draws random hex tokens, and
 * compares secrets through their SHA-256 digests in constant time. makePasswordVerifier writes a
 * four-field '$'-separated text. checkPassword splits that text, validates each field and derives
 * the hash again with the stored salt and iteration count. Every derivation adds its iterations to
 * a per-thread counter, so a caller can measure the work a check cost.
 */
#include "secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace plr::proxy {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::string toHex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // Each byte becomes two digits, high nibble first, so 0x3a gives "3a" and the output is
        // twice the input length.
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

std::optional<std::vector<unsigned char>> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<unsigned char> out(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        // Exactly two characters are parsed per byte; a character that is not a hex digit stops
        // from_chars early, which the ptr check catches. Both letter cases are accepted.
        const auto r = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, out[i], 16);
        if (r.ec != std::errc() || r.ptr != hex.data() + 2 * i + 2)
            return std::nullopt;
    }
    return out;
}

// Per thread, so requests served on other threads never change this thread's count.
thread_local uint64_t iterationsRun = 0;

std::array<unsigned char, kHashBytes>
derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations) {
    std::array<unsigned char, kHashBytes> out{};
    iterationsRun += static_cast<uint64_t>(iterations);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

} // namespace

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("the random number generator failed");
    return toHex(buffer.data(), buffer.size());
}

std::string makePasswordVerifier(std::string_view password, int iterations) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("the random number generator failed");
    const auto hash = derive(password, salt, iterations);
    // With 20000 iterations the result is "pbkdf2-sha256$20000$", then 32 hex digits of salt, a
    // '$' and 64 hex digits of hash.
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" +
           toHex(salt.data(), salt.size()) + "$" + toHex(hash.data(), hash.size());
}

bool checkPassword(std::string_view verifier, std::string_view password) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const auto end = verifier.find('$', start);
        // Empty fields are kept, so "a$$b" gives three parts; an extra or missing separator then
        // fails the count check below.
        parts.push_back(verifier.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // A malformed verifier returns here or below before derive runs, so it adds nothing to the
    // iteration counter.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    int iterations = 0;
    const auto r = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // Text after the digits, or a count below 1, refuses the verifier.
    if (r.ec != std::errc() || r.ptr != parts[1].data() + parts[1].size() || iterations < 1)
        return false;
    const auto salt = fromHex(parts[2]);
    const auto expected = fromHex(parts[3]);
    // The salt may be any even-length hex, while the stored hash must decode to exactly the 32
    // bytes derive produces.
    if (!salt || !expected || expected->size() != kHashBytes)
        return false;
    const auto actual = derive(password, *salt, iterations);
    return CRYPTO_memcmp(actual.data(), expected->data(), kHashBytes) == 0;
}

uint64_t pbkdf2IterationsOnThisThread() {
    return iterationsRun;
}

SecretDigest secretDigest(std::string_view secret) {
    // SHA256() looks the algorithm up on every call, which costs more than the hashing itself.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    SecretDigest out{};
    if (!sha256 ||
        EVP_Digest(secret.data(), secret.size(), out.data(), nullptr, sha256, nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
    return out;
}

bool digestsEqual(const SecretDigest& a, const SecretDigest& b) {
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool secretsEqual(std::string_view a, std::string_view b) {
    // Hashing first gives both operands 32 bytes, so neither the secrets' lengths nor where they
    // differ affects the comparison time.
    return digestsEqual(secretDigest(a), secretDigest(b));
}

} // namespace plr::proxy
