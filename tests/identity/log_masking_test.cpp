/*
 * Checks maskJsonMember, which replaces the value of each member with the given name by stars and
 * keeps all other text as it was, and utf8Prefix, which cuts a string after a count of code points
 * rather than bytes.
 */
#include "identity/log_masking.h"

#include <gtest/gtest.h>

namespace plr {
namespace {

TEST(LogMasking, HidesTheValueOfTheNamedMemberOnly) {
    // String values keep their quotes around the stars, while numbers and objects lose theirs.
    // Duplicate members are both masked, the name appearing as a value is left alone, an
    // unterminated string is masked and closed, and text that is not JSON comes back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"rpc_user":"u","rpc_password":"s3cret","wallet_name":"w"})",
         R"({"rpc_user":"u","rpc_password":"***","wallet_name":"w"})"},
        {R"({ "rpc_password" : "a\"b,c}" , "x":1})", R"({ "rpc_password" : "***" , "x":1})"},
        {R"({"rpc_password":12345,"wallet_name":"w"})",
         R"({"rpc_password":***,"wallet_name":"w"})"},
        {R"({"rpc_password":{"nested":"s"},"x":[1]})", R"({"rpc_password":***,"x":[1]})"},
        {R"({"rpc\u005fpassword":"s"})", R"({"rpc\u005fpassword":"***"})"},
        {R"({"rpc_password":"a","rpc_password":"b"})",
         R"({"rpc_password":"***","rpc_password":"***"})"},
        {R"({"note":"rpc_password","rpc_user":"rpc_password"})",
         R"({"note":"rpc_password","rpc_user":"rpc_password"})"},
        {R"({"rpc_password":"unterminated)", R"({"rpc_password":"***")"},
        {"not json at all", "not json at all"},
    };
    for (const auto& [body, shown] : cases)
        EXPECT_EQ(maskJsonMember(body, "rpc_password"), shown) << body;
}

TEST(LogMasking, PrefixCountsCodePoints) {
    EXPECT_EQ(utf8Prefix("abc", 2), "ab");
    // The first three code points take two, three and four bytes, so the prefix is nine bytes and
    // the trailing x is dropped.
    EXPECT_EQ(utf8Prefix("\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80x", 3),
              "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80");
    // A count beyond the string's length returns the whole string.
    EXPECT_EQ(utf8Prefix("ab", 200), "ab");
}

} // namespace
} // namespace plr
