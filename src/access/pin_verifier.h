#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plr {

// A PIN kept only as a salted PBKDF2-HMAC-SHA256 verifier:
//   "pbkdf2-sha256$<iterations>$<salt, hex>$<derived key, hex>"
// The iteration count travels in the text so it can be raised later without breaking old PINs.
namespace pin_verifier {

inline constexpr int defaultIterations = 200000;

// Empty only when the system cannot supply random bytes.
std::string make(std::string_view pin, int iterations = defaultIterations);
// Constant-time over the derived key; false for any text that is not a well-formed verifier.
bool matches(std::string_view verifier, std::string_view pin);

struct Parts {
    int iterations = 0;
    std::string salt;
    std::string key;
};
std::optional<Parts> parse(std::string_view verifier);

} // namespace pin_verifier
} // namespace plr
