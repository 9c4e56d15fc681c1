/*
 * Checks which texts parseUrl accepts, and the host and port it returns for certificate pinning.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace plr {
namespace {

TEST(Url, AcceptsWhatAUrlCanHoldAndRefusesTheRest) {
    // A percent escape is accepted only with two hex digits. A raw space, quote, brace, bracket or
    // non-ASCII byte in the path is refused, as are a space in the host, a non-https scheme and
    // the empty string.
    const std::pair<const char*, bool> cases[] = {
        {"https://node.pelorin.me:8444/", true},
        {"https://node.pelorin.me:8444/wallet/", true},
        {"https://node.pelorin.me:8444/wallet/plr_7f3e91b04d5c2a68/", true},
        {"https://[::1]:8444/", true},
        {"https://h:8444/wallet/a%20b/", true},
        {"https://h:8444/wallet/a b/", false},
        {"https://h:8444/wallet/a\"b/", false},
        {"https://h:8444/wallet/a{b}/", false},
        {"https://h:8444/wallet/a[0]/", false},
        {"https://h:8444/wallet/a%zz/", false},
        {"https://h:8444/wallet/\xc3\xa4/", false},
        {"https://bad host:8444/", false},
        {"ftp://h/", false},
        {"", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(parseUrl(text).has_value(), ok) << text;
}

TEST(Url, GivesHostAndPortForPinning) {
    auto explicitPort = parseUrl("https://[::1]:8444/wallet/");
    ASSERT_TRUE(explicitPort);
    // A bracketed IPv6 host comes back without its brackets.
    EXPECT_EQ(explicitPort->host, "::1");
    EXPECT_EQ(explicitPort->port, 8444);
    auto defaultPort = parseUrl("https://node.pelorin.me/");
    ASSERT_TRUE(defaultPort);
    // When the URL gives no port, https yields 443.
    EXPECT_EQ(defaultPort->port, 443);
}

} // namespace
} // namespace plr
