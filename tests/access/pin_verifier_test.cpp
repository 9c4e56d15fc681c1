/*
 * Checks the PIN verifier's stored text and its matching. make derives a text of scheme, iteration
 * count, hex salt and hex key from a PIN. parse splits that text, and matches recomputes the key
 * from a candidate PIN using the count and salt read back. The tests cover the default format, a
 * fresh salt on each call, a text derived by another PBKDF2 run, wrong PINs against one stored
 * text, and tampered texts that must never match the right PIN.
 */
#include "access/pin_verifier.h"

#include <gtest/gtest.h>

#include <regex>

namespace plr {
namespace {

// Low counts keep the table quick; the stored text carries its own count.
constexpr int kFast = 1000;

// The default call must give 200000 iterations, 32 lower-case hex digits of salt and 64 of key,
// joined by '$' after the scheme name.
TEST(PinVerifierTest, StoredTextIsSchemeCountSaltAndKey) {
    const std::string text = pin_verifier::make("012345");
    EXPECT_TRUE(
        std::regex_match(text, std::regex(R"(pbkdf2-sha256\$200000\$[0-9a-f]{32}\$[0-9a-f]{64})")))
        << text;
    // The PIN itself must not appear anywhere in the stored text.
    EXPECT_EQ(text.find("012345"), std::string::npos);
    EXPECT_TRUE(pin_verifier::matches(text, "012345"));
    // "12345" is "012345" with the leading zero dropped, so PINs are compared as digit strings,
    // not as numbers.
    EXPECT_FALSE(pin_verifier::matches(text, "12345"));
}

TEST(PinVerifierTest, SaltIsFreshEachTime) {
    const std::string a = pin_verifier::make("111111", kFast);
    const std::string b = pin_verifier::make("111111", kFast);
    // Two calls with the same PIN must draw different salts, so the whole texts differ too, yet
    // each still verifies.
    EXPECT_NE(pin_verifier::parse(a)->salt, pin_verifier::parse(b)->salt);
    EXPECT_NE(a, b);
    EXPECT_TRUE(pin_verifier::matches(a, "111111"));
    EXPECT_TRUE(pin_verifier::matches(b, "111111"));
}

// The key in this text was derived outside this code, so matching it shows make and matches use
// the standard derivation and hex encoding.
TEST(PinVerifierTest, AcceptsATextDerivedElsewhere) {
    // Python's hashlib.pbkdf2_hmac("sha256", b"024680", bytes(range(16)), 1000).
    const std::string text = "pbkdf2-sha256$1000$000102030405060708090a0b0c0d0e0f$"
                             "e161151a96ca682d15580926db1b5291c126ed2e72348a4767ea5c5cf4d4142f";
    EXPECT_TRUE(pin_verifier::matches(text, "024680"));
    EXPECT_FALSE(pin_verifier::matches(text, "024681"));
}

struct WrongCase {
    const char* name;
    std::string pin;
};

class PinVerifierWrongTest : public ::testing::TestWithParam<WrongCase> {};

TEST_P(PinVerifierWrongTest, OtherPinsDoNotMatch) {
    // static makes the stored text once, and every parameter case shares it, so each case skips a
    // derivation.
    static const std::string stored = pin_verifier::make("024680", kFast);
    EXPECT_FALSE(pin_verifier::matches(stored, GetParam().pin));
}

// The last argument names each case, so a failure reads as for example
// Pins/PinVerifierWrongTest.OtherPinsDoNotMatch/LastDigit.
INSTANTIATE_TEST_SUITE_P(Pins, PinVerifierWrongTest,
                         ::testing::Values(WrongCase{"LastDigit", "024681"},
                                           WrongCase{"Shorter", "02468"},
                                           WrongCase{"Longer", "0246800"}, WrongCase{"Empty", ""},
                                           WrongCase{"LeadingZeroDropped", "24680"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TamperCase {
    const char* name;
    std::string (*tamper)(std::string);
};

class PinVerifierTamperTest : public ::testing::TestWithParam<TamperCase> {};

TEST_P(PinVerifierTamperTest, TamperedTextNeverMatches) {
    const std::string stored = pin_verifier::make("024680", kFast);
    // The untampered text must match first, so a false result below comes from the change alone.
    ASSERT_TRUE(pin_verifier::matches(stored, "024680"));
    const std::string tampered = GetParam().tamper(stored);
    // Each tamper must really alter the text, or the check below would prove nothing.
    ASSERT_NE(tampered, stored);
    EXPECT_FALSE(pin_verifier::matches(tampered, "024680")) << tampered;
}

std::string flipLastKeyDigit(std::string s) {
    // A last character '0' becomes '1' and any other becomes '0', so the key always changes.
    s.back() = s.back() == '0' ? '1' : '0';
    return s;
}
std::string flipFirstSaltDigit(std::string s) {
    // The salt starts one past the second '$'. In "pbkdf2-sha256$1000$00…", at lands on the first
    // salt digit.
    const size_t at = s.find('$', s.find('$') + 1) + 1;
    s[at] = s[at] == '0' ? '1' : '0';
    return s;
}
std::string replaceCount(std::string s, const std::string& count) {
    const size_t from = s.find('$') + 1;
    // Replaces only the count field between the first and second '$'. For example
    // "pbkdf2-sha256$1000$…" with "0" gives "pbkdf2-sha256$0$…".
    return s.replace(from, s.find('$', from) - from, count);
}

// Every count variant must fail, including one written with a leading zero that reads as the same
// number, as well as zero, a negative count, a count past 32 bits and a very large count.
INSTANTIATE_TEST_SUITE_P(
    Texts, PinVerifierTamperTest,
    ::testing::Values(
        TamperCase{"KeyDigit", flipLastKeyDigit}, TamperCase{"SaltDigit", flipFirstSaltDigit},
        TamperCase{"CountChanged", [](std::string s) { return replaceCount(s, "1001"); }},
        TamperCase{"CountZero", [](std::string s) { return replaceCount(s, "0"); }},
        TamperCase{"CountLeadingZero", [](std::string s) { return replaceCount(s, "01000"); }},
        TamperCase{"CountNegative", [](std::string s) { return replaceCount(s, "-1000"); }},
        TamperCase{"CountHuge", [](std::string s) { return replaceCount(s, "4000000000"); }},
        TamperCase{"CountTooMany", [](std::string s) { return replaceCount(s, "20000000"); }},
        TamperCase{"KeyTruncated", [](std::string s) { return s.substr(0, s.size() - 2); }},
        TamperCase{"UpperCaseHex",
                   [](std::string s) {
                       // The loop starts at the last '$', before the key, so only the key's hex
                       // digits change case; toupper leaves '$' alone.
                       for (size_t i = s.rfind('$'); i < s.size(); ++i)
                           s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
                       return s;
                   }},
        TamperCase{"ExtraField", [](std::string s) { return s + "$00"; }},
        TamperCase{"OtherScheme", [](std::string s) { return "pbkdf2-sha1" + s.substr(13); }},
        TamperCase{"PlainPin", [](std::string) { return std::string("024680"); }},
        TamperCase{"Empty", [](std::string) { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plr
