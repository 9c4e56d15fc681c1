/*
 * Tests the proxy's authentication pieces, starting at the header. parseBasicAuth and the base64
 * helpers turn an Authorization header into a user and password, makePasswordVerifier and
 * checkPassword build and check salted PBKDF2 verifier strings, and randomHex makes random hex
 * strings. AccessPolicy maps a credential pair to a wallet and then decides which RPC methods that
 * grant may call. AccessPolicyTest gives each test the built-in shared pair plus two devices with
 * cheap 10-iteration verifiers, so walletFor and authorizeFromCache can be compared around
 * remembered successes. Hashing work is measured with pbkdf2IterationsOnThisThread, a per-thread
 * counter, instead of by timing.
 */
#include "access_policy.h"
#include "basic_auth.h"
#include "platform/digest.h"
#include "secrets.h"

#include <gtest/gtest.h>

#include <array>

namespace plr::proxy {
namespace {

// The table pins that the scheme word is case-insensitive, that the split is at the first colon so
// passwords may contain colons, and that an empty user and password still parse. A missing colon,
// another scheme, bad base64 or an empty payload give no credentials.
TEST(BasicAuth, ParsesOnlyWellFormedHeaders) {
    struct Case {
        std::string header;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    const Case cases[] = {
        {"Basic cnBjbm9kZXM6cnBjbm9kZXMzMDQ3", {{"rpcnodes", "rpcnodes3047"}}},
        {"basic cnBjbm9kZXM6cnBjbm9kZXMzMDQ3", {{"rpcnodes", "rpcnodes3047"}}},
        {"Basic " + base64Encode("u:pa:ss"), {{"u", "pa:ss"}}}, // the first colon splits
        {"Basic " + base64Encode(":"), {{"", ""}}},
        {"Basic " + base64Encode("nocolon"), std::nullopt},
        {"Bearer cnBjbm9kZXM6cnBjbm9kZXMzMDQ3", std::nullopt},
        {"Basic cnBjbm9kZXM6cnBjbm9kZXMzMDQ", std::nullopt}, // unpadded
        {"Basic cnBj*m9kZXM6cnBjbm9kZXMzMDQ3", std::nullopt},
        {"Basic ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseBasicAuth(c.header);
        // ASSERT ends the test on a presence mismatch, so the dereferences below never touch an
        // empty optional.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.header;
        if (parsed) {
            EXPECT_EQ(parsed->user, c.expected->first) << c.header;
            EXPECT_EQ(parsed->password, c.expected->second) << c.header;
        }
    }
}

// Inputs of zero to four bytes cover every length remainder modulo three, so each padding form
// round-trips. The last input holds a NUL and a high byte, to show that the codec carries
// arbitrary bytes and not just text.
TEST(Base64, DecodesWhatItEncodesForEveryPaddingLength) {
    for (const std::string& text :
         {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
          std::string("abcd"), std::string("\0\xff\x10", 3)})
        EXPECT_EQ(base64Decode(base64Encode(text)), text);
    // Padding may only end the input, so a '=' followed by data, or three '=' in one
    // four-character group, is refused.
    EXPECT_EQ(base64Decode("YQ=a"), std::nullopt); // data after padding
    EXPECT_EQ(base64Decode("Y==="), std::nullopt);
}

TEST(PasswordVerifier, AcceptsOnlyItsPasswordAndIsSalted) {
    // Verifiers have the form pbkdf2-sha256$iterations$salt$hash. A second verifier for the same
    // password differs from this one, which shows a fresh salt per call, and the password text
    // never appears in the string.
    const std::string verifier = makePasswordVerifier("correct horse", 1000);
    // rfind with position 0 can only match at the start, so this is a starts-with check on the
    // scheme and the iteration count.
    EXPECT_EQ(verifier.rfind("pbkdf2-sha256$1000$", 0), 0u) << verifier;
    EXPECT_TRUE(checkPassword(verifier, "correct horse"));
    EXPECT_FALSE(checkPassword(verifier, "correct hors"));
    EXPECT_FALSE(checkPassword(verifier, ""));
    EXPECT_NE(makePasswordVerifier("correct horse", 1000), verifier);
    EXPECT_EQ(verifier.find("correct"), std::string::npos);
}

TEST(PasswordVerifier, RejectsMalformedVerifiers) {
    const std::string good = makePasswordVerifier("pw", 10);
    // The hash is the text after the last '$'. It is reused in every bad case so that only the one
    // altered field makes each case invalid.
    const std::string hash = good.substr(good.rfind('$') + 1);
    // Each case breaks one thing: an unknown scheme, zero or non-numeric iterations, a non-hex
    // salt, a hash two characters short, or an extra field.
    for (const std::string& bad :
         {std::string(""), std::string("pw"), "md5$10$00$" + hash, "pbkdf2-sha256$0$00$" + hash,
          "pbkdf2-sha256$x$00$" + hash, "pbkdf2-sha256$10$0g$" + hash,
          "pbkdf2-sha256$10$00$" + hash.substr(2), good + "$extra"})
        EXPECT_FALSE(checkPassword(bad, "pw")) << bad;
}

TEST(RandomHex, IsLowerCaseHexOfTheAskedLengthAndVaries) {
    const std::string a = randomHex(8);
    // randomHex takes a byte count, so 8 bytes give 16 hex digits. The inequality below fails only
    // if two 64-bit random draws collide.
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(randomHex(8), a);
}

class AccessPolicyTest : public ::testing::Test {
protected:
    // The built-in pair maps to plr_builtin. SetUp adds two devices with 10-iteration verifiers to
    // keep the tests fast.
    AccessPolicy policy{"rpcnodes", "rpcnodes3047", "plr_builtin"};
    void SetUp() override {
        policy.setDevice("dev_a", "plr_aaaa", makePasswordVerifier("pw-a", 10));
        policy.setDevice("dev_b", "plr_bbbb", makePasswordVerifier("pw-b", 10));
    }
};

TEST_F(AccessPolicyTest, EachPairReachesExactlyItsOwnWallet) {
    struct Case {
        Credentials credentials;
        std::optional<std::string> wallet;
    };
    // The cases cross each user with another's password and add a one-character-short password, an
    // unknown user and the empty pair, so a grant needs the exact user and password together.
    const Case cases[] = {
        {{"rpcnodes", "rpcnodes3047"}, "plr_builtin"},
        {{"dev_a", "pw-a"}, "plr_aaaa"},
        {{"dev_b", "pw-b"}, "plr_bbbb"},
        {{"dev_a", "pw-b"}, std::nullopt},
        {{"rpcnodes", "pw-a"}, std::nullopt},
        {{"rpcnodes", "rpcnodes304"}, std::nullopt},
        {{"dev_c", "pw-a"}, std::nullopt},
        {{"", ""}, std::nullopt},
    };
    for (int round = 0; round < 2; ++round) // the second round runs on remembered checks
        for (const auto& c : cases)
            EXPECT_EQ(policy.walletFor(c.credentials), c.wallet)
                << c.credentials.user << ":" << c.credentials.password << " round " << round;
}

TEST_F(AccessPolicyTest, ANewPasswordRetiresTheOldOneEvenAfterItWasChecked) {
    // dev_a's success with pw-a is remembered first. The refusal that follows therefore shows that
    // setDevice drops the remembered result as well as replacing the verifier.
    ASSERT_EQ(policy.walletFor({"dev_a", "pw-a"}), "plr_aaaa");
    policy.setDevice("dev_a", "plr_aaaa", makePasswordVerifier("pw-a2", 10));
    EXPECT_EQ(policy.walletFor({"dev_a", "pw-a"}), std::nullopt);
    EXPECT_EQ(policy.walletFor({"dev_a", "pw-a2"}), "plr_aaaa");
}

// Without the hash only what was verified before passes; a new password retires the remembered
// one, and a miss tells nothing about whether the user exists.
TEST_F(AccessPolicyTest, TheCacheOnlyRemembersVerifiedPasswordsAndForgetsThemOnANewOne) {
    const auto fromCache = [&](const std::string& user, const std::string& password) {
        // authorizeFromCache answers without hashing. The lambda reduces its grant to the wallet
        // name so results compare against optional strings.
        const auto grant = policy.authorizeFromCache({user, password});
        return grant ? std::optional(grant->wallet) : std::nullopt;
    };
    // The counter must stay unchanged across the next three lookups, so even the built-in pair and
    // an unknown user are answered without PBKDF2.
    const auto before = pbkdf2IterationsOnThisThread();
    EXPECT_EQ(fromCache("rpcnodes", "rpcnodes3047"), "plr_builtin");
    EXPECT_EQ(fromCache("dev_a", "pw-a"), std::nullopt) << "not verified yet";
    EXPECT_EQ(fromCache("dev_c", "pw-a"), std::nullopt);
    EXPECT_EQ(pbkdf2IterationsOnThisThread(), before) << "the cache never hashes";

    ASSERT_EQ(policy.walletFor({"dev_a", "pw-a"}), "plr_aaaa");
    EXPECT_EQ(fromCache("dev_a", "pw-a"), "plr_aaaa");
    // A trailing space makes a different password, so the remembered entry matches only the exact
    // text.
    EXPECT_EQ(fromCache("dev_a", "pw-a "), std::nullopt);
    EXPECT_EQ(fromCache("dev_b", "pw-a"), std::nullopt) << "one device's password, another's name";

    policy.setDevice("dev_a", "plr_aaaa", makePasswordVerifier("pw-a2", 10));
    EXPECT_EQ(fromCache("dev_a", "pw-a"), std::nullopt);
    EXPECT_EQ(fromCache("dev_a", "pw-a2"), std::nullopt) << "verified once before it is remembered";
}

TEST(AccessPolicy, AnyEmptyPartTurnsTheBuiltInPairOff) {
    // Each row leaves the wallet, the password, or both user and password empty. walletFor with
    // that same pair must refuse, so a partly configured built-in pair grants nothing.
    const std::array<std::array<std::string, 3>, 3> halves = {{{"rpcnodes", "rpcnodes3047", ""},
                                                               {"rpcnodes", "", "plr_builtin"},
                                                               {"", "", "plr_builtin"}}};
    for (const auto& [user, password, wallet] : halves) {
        AccessPolicy policy{user, password, wallet};
        EXPECT_EQ(policy.walletFor({user, password}), std::nullopt) << user << ":" << password;
    }
}

TEST(AccessPolicy, TheSharedPairMayCallOnlyReadOnlyMethodsUnlessConfigured) {
    // The shared pair gets the default method rule here and an explicit list below. The third
    // policy has no usable built-in pair and only a device, and the grant's sharedPair flag picks
    // which rule allows applies.
    AccessPolicy readOnly{"rpcnodes", "rpcnodes3047", "plr_builtin"};
    AccessPolicy listed{
        "rpcnodes", "rpcnodes3047", "plr_builtin", {"getwalletinfo", "sendtoaddress"}};
    AccessPolicy devices{"", "", ""};
    devices.setDevice("dev_a", "plr_aaaa", makePasswordVerifier("pw-a", 10));
    const auto shared = readOnly.authorize({"rpcnodes", "rpcnodes3047"});
    ASSERT_TRUE(shared && shared->sharedPair);
    const auto own = devices.authorize({"dev_a", "pw-a"});
    ASSERT_TRUE(own && !own->sharedPair);
    struct Case {
        std::string method;
        bool readOnly, listed, device;
    };
    // With the default rule the four read-only methods pass, while getnewaddress is refused even
    // though its name starts with get. The explicit list replaces that default, so only its two
    // methods pass. A device's own grant passes every method in the table.
    const Case cases[] = {
        {"getwalletinfo", true, true, true},      {"listtransactions", true, false, true},
        {"getblockchaininfo", true, false, true}, {"getnetworkinfo", true, false, true},
        {"sendtoaddress", false, true, true},     {"importprivkey", false, false, true},
        {"getnewaddress", false, false, true},    {"addnode", false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readOnly.allows(*shared, c.method), c.readOnly) << c.method;
        EXPECT_EQ(listed.allows(*shared, c.method), c.listed) << c.method;
        EXPECT_EQ(devices.allows(*own, c.method), c.device) << c.method;
    }
}

// Timing would tell which user names exist if a refusal cost less for an unknown one, so every
// refusal runs the same password hash. Counted, not timed.
TEST_F(AccessPolicyTest, EveryRefusalCostsTheSameHashingWork) {
    // work returns how many PBKDF2 iterations one refused walletFor call ran on this thread.
    auto work = [&](const Credentials& credentials) {
        const uint64_t before = pbkdf2IterationsOnThisThread();
        EXPECT_EQ(policy.walletFor(credentials), std::nullopt)
            << credentials.user << ":" << credentials.password;
        return pbkdf2IterationsOnThisThread() - before;
    };
    // The device verifiers here are cheap test ones; the stored ones use the default count.
    policy.setDevice("dev_a", "plr_aaaa", makePasswordVerifier("pw-a"));
    ASSERT_EQ(policy.walletFor({"dev_a", "pw-a"}), "plr_aaaa"); // a remembered success
    // An unknown user costs one full default-strength hash. Every other refusal must match that
    // figure: a wrong password for a known device, checked twice so the second check follows a
    // remembered success, a wrong password for the built-in pair, and the empty pair.
    const uint64_t unknown = work({"nobody", "pw-a"});
    EXPECT_EQ(unknown, static_cast<uint64_t>(kPbkdf2Iterations));
    EXPECT_EQ(work({"dev_a", "wrong"}), unknown);
    EXPECT_EQ(work({"dev_a", "wrong"}), unknown)
        << "a remembered success must not shortcut a refusal";
    EXPECT_EQ(work({"rpcnodes", "wrong"}), unknown);
    EXPECT_EQ(work({"", ""}), unknown);
}

} // namespace
} // namespace plr::proxy
