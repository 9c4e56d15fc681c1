#include "access_policy.h"
#include "basic_auth.h"
#include "platform/digest.h"
#include "secrets.h"

#include <gtest/gtest.h>

namespace plr::proxy {
namespace {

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
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.header;
        if (parsed) {
            EXPECT_EQ(parsed->user, c.expected->first) << c.header;
            EXPECT_EQ(parsed->password, c.expected->second) << c.header;
        }
    }
}

TEST(Base64, DecodesWhatItEncodesForEveryPaddingLength) {
    for (const std::string& text :
         {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
          std::string("abcd"), std::string("\0\xff\x10", 3)})
        EXPECT_EQ(base64Decode(base64Encode(text)), text);
    EXPECT_EQ(base64Decode("YQ=a"), std::nullopt); // data after padding
    EXPECT_EQ(base64Decode("Y==="), std::nullopt);
}

TEST(PasswordVerifier, AcceptsOnlyItsPasswordAndIsSalted) {
    const std::string verifier = makePasswordVerifier("correct horse", 1000);
    EXPECT_EQ(verifier.rfind("pbkdf2-sha256$1000$", 0), 0u) << verifier;
    EXPECT_TRUE(checkPassword(verifier, "correct horse"));
    EXPECT_FALSE(checkPassword(verifier, "correct hors"));
    EXPECT_FALSE(checkPassword(verifier, ""));
    EXPECT_NE(makePasswordVerifier("correct horse", 1000), verifier);
    EXPECT_EQ(verifier.find("correct"), std::string::npos);
}

TEST(PasswordVerifier, RejectsMalformedVerifiers) {
    const std::string good = makePasswordVerifier("pw", 10);
    const std::string hash = good.substr(good.rfind('$') + 1);
    for (const std::string& bad :
         {std::string(""), std::string("pw"), "md5$10$00$" + hash, "pbkdf2-sha256$0$00$" + hash,
          "pbkdf2-sha256$x$00$" + hash, "pbkdf2-sha256$10$0g$" + hash,
          "pbkdf2-sha256$10$00$" + hash.substr(2), good + "$extra"})
        EXPECT_FALSE(checkPassword(bad, "pw")) << bad;
}

TEST(RandomHex, IsLowerCaseHexOfTheAskedLengthAndVaries) {
    const std::string a = randomHex(8);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(randomHex(8), a);
}

class AccessPolicyTest : public ::testing::Test {
protected:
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
    ASSERT_EQ(policy.walletFor({"dev_a", "pw-a"}), "plr_aaaa");
    policy.setDevice("dev_a", "plr_aaaa", makePasswordVerifier("pw-a2", 10));
    EXPECT_EQ(policy.walletFor({"dev_a", "pw-a"}), std::nullopt);
    EXPECT_EQ(policy.walletFor({"dev_a", "pw-a2"}), "plr_aaaa");
}

TEST(AccessPolicy, AnEmptyBuiltInWalletTurnsTheBuiltInPairOff) {
    AccessPolicy policy{"rpcnodes", "rpcnodes3047", ""};
    EXPECT_EQ(policy.walletFor({"rpcnodes", "rpcnodes3047"}), std::nullopt);
}

} // namespace
} // namespace plr::proxy
