#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plr::proxy {

// Lower-case hex of `bytes` random bytes from the OpenSSL CSPRNG; throws when it fails.
std::string randomHex(size_t bytes);

// A salted PBKDF2-HMAC-SHA256 verifier as one text: "pbkdf2-sha256$ITER$SALTHEX$HASHHEX".
// The device passwords it protects are random and long, so a modest iteration count suffices;
// it is stored per verifier so it can be raised later.
constexpr int kPbkdf2Iterations = 20000;
std::string makePasswordVerifier(std::string_view password, int iterations = kPbkdf2Iterations);
// Constant-time comparison; false for a malformed verifier.
bool checkPassword(std::string_view verifier, std::string_view password);
// PBKDF2 iterations this thread has run so far: the work a refusal costs, which must not tell
// an unknown user from a known one.
uint64_t pbkdf2IterationsOnThisThread();

// Equality of two secrets without a timing signal for where they differ, nor their lengths.
bool secretsEqual(std::string_view a, std::string_view b);

// What secretsEqual compares: a secret known in advance is hashed once, not on every request.
using SecretDigest = std::array<unsigned char, 32>;
SecretDigest secretDigest(std::string_view secret);
bool digestsEqual(const SecretDigest& a, const SecretDigest& b);

} // namespace plr::proxy
