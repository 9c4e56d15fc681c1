/*
 * Checks the single line that formatRequestLog builds from a method, path, RPC method, status and
 * milliseconds. The tests cover its layout, a dash in place of an absent RPC method, and how
 * client-supplied text is changed before it is written. Each hostile case gives a substring that
 * must be absent and one that must be present.
 */
#include "request_log.h"

#include <gtest/gtest.h>

#include <regex>

namespace plr::proxy {
namespace {

TEST(RequestLog, OneLineWithMethodPathRpcMethodStatusAndMilliseconds) {
    const std::string line =
        formatRequestLog({"POST", "/wallet/plr_7f3e91b04d5c2a68/", "getwalletinfo", 200, 3.46});
    // The line starts with a UTC timestamp to the second ending in Z, and 3.46 is printed with two
    // decimals followed by ms.
    EXPECT_TRUE(std::regex_match(
        line, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ POST /wallet/plr_7f3e91b04d5c2a68/ )"
                         R"(getwalletinfo 200 3\.46ms)")))
        << line;
    EXPECT_NE(formatRequestLog({"GET", "/gbp.json", "", 200, 0}).find(" GET /gbp.json - 200 "),
              std::string::npos);
}

TEST(RequestLog, ClientTextThatCouldCarryASecretOrForgeALineIsNotWrittenAsIs) {
    struct Case {
        std::string path;
        std::string rpcMethod;
        std::string absent;
        std::string present;
    };
    // An RPC method name that is not recognised is logged as (other), and a newline becomes ?. An
    // overlong path is cut, so 200 repeated characters never appear and ... marks the cut.
    const Case cases[] = {
        // A key pasted where a method name belongs is not echoed.
        {"/wallet/w", "cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy",
         "cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy", " (other) "},
        {"/wallet/w", "importprivkey", "", " importprivkey "},
        {"/a\nFAKE LINE", "", "\n", "/a?FAKE?LINE"},
        {"/" + std::string(500, 'x'), "", std::string(200, 'x'), "..."},
    };
    for (const auto& c : cases) {
        const std::string line = formatRequestLog({"POST", c.path, c.rpcMethod, 200, 1});
        // An empty string would be found in any line, so those cases check only what must be
        // present.
        if (!c.absent.empty()) {
            EXPECT_EQ(line.find(c.absent), std::string::npos) << line;
        }
        EXPECT_NE(line.find(c.present), std::string::npos) << line;
    }
}

} // namespace
} // namespace plr::proxy
