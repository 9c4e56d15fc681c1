/*
 * Checks the proxy's registration input and its per-key rate limiting through their public calls
 * only. parseRegistration returns either a RegistrationRequest or an error string. RateLimiter is
 * driven by a clock the test supplies, so time moves only when the test advances it. The first
 * test walks the boundaries of the identifier rules, and the limiter tests trace a sliding window
 * event by event.
 */
#include "rate_limiter.h"
#include "registration.h"

#include <gtest/gtest.h>

namespace plr::proxy {
namespace {

TEST(RegistrationRequest, TakesSaneIdentifiersOnly) {
    const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    const std::string hash(64, 'a');
    struct Case {
        std::string body;
        bool ok;
        std::string mentions; // the member the error names
    };
    // The cases mark the device_id bounds: 128 characters pass and 129 fail, and empty, space,
    // NUL, non-ASCII and non-string values all fail, while unknown members are tolerated. A body
    // that is not an object, or not JSON at all, must still produce an error that names device_id.
    const Case cases[] = {
        {R"({"device_id":")" + uuid + R"(","app_hash":")" + hash + R"("})", true, ""},
        {R"({"device_id":"unknown-device","app_hash":")" + hash + R"(","extra":1})", true, ""},
        {R"({"device_id":")" + std::string(128, 'x') + R"(","app_hash":"h"})", true, ""},
        {R"({"device_id":")" + std::string(129, 'x') + R"(","app_hash":"h"})", false, "device_id"},
        {R"({"device_id":"","app_hash":"h"})", false, "device_id"},
        {R"({"device_id":"a b","app_hash":"h"})", false, "device_id"},
        {R"({"device_id":"a\u0000b","app_hash":"h"})", false, "device_id"},
        {R"({"device_id":"é","app_hash":"h"})", false, "device_id"},
        {R"({"device_id":42,"app_hash":"h"})", false, "device_id"},
        {R"({"app_hash":"h"})", false, "device_id"},
        {R"({"device_id":"d","app_hash":null})", false, "app_hash"},
        {R"({"device_id":"d"})", false, "app_hash"},
        {R"(["d","h"])", false, "device_id"},
        {"not json", false, "device_id"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseRegistration(c.body);
        if (c.ok) {
            EXPECT_TRUE(std::holds_alternative<RegistrationRequest>(parsed)) << c.body;
            continue;
        }
        // A failure must come back as the string alternative; ASSERT ends the test before a null
        // message could be dereferenced.
        const auto* message = std::get_if<std::string>(&parsed);
        ASSERT_NE(message, nullptr) << c.body;
        EXPECT_NE(message->find(c.mentions), std::string::npos) << c.body << " -> " << *message;
    }
}

TEST(RateLimiter, AllowsTheLimitPerKeyWithinASlidingWindow) {
    // The clock starts at its epoch, and the lambda captures now by reference, so each later
    // change is seen by the limiter.
    auto now = RateLimiter::Clock::time_point{};
    RateLimiter limiter(2, std::chrono::seconds(60), [&] { return now; });
    EXPECT_TRUE(limiter.allow("10.0.0.1"));
    now += std::chrono::seconds(30);
    EXPECT_TRUE(limiter.allow("10.0.0.1"));
    // Events at 0 s and 30 s fill the limit of 2 per 60 s, so a third at 30 s is refused.
    EXPECT_FALSE(limiter.allow("10.0.0.1"));
    EXPECT_TRUE(limiter.allow("10.0.0.2")); // each address has its own budget
    now += std::chrono::seconds(30);        // the first event has left the window
    // At 60 s only the 30 s event is still inside the window, so one more is allowed and the next
    // is refused.
    EXPECT_TRUE(limiter.allow("10.0.0.1"));
    EXPECT_FALSE(limiter.allow("10.0.0.1"));
    now += std::chrono::seconds(61);
    // At 121 s the events at 30 s and 60 s are both older than 60 s, so the whole budget is back.
    EXPECT_TRUE(limiter.allow("10.0.0.1"));
}

TEST(RateLimiter, RefusedAttemptsDoNotExtendTheWait) {
    auto now = RateLimiter::Clock::time_point{};
    RateLimiter limiter(1, std::chrono::seconds(10), [&] { return now; });
    EXPECT_TRUE(limiter.allow("a"));
    // Refused tries at 1 s to 9 s must not count as events; if they did, the window would keep
    // sliding and the try at 10 s would fail.
    for (int i = 0; i < 9; ++i) {
        now += std::chrono::seconds(1);
        EXPECT_FALSE(limiter.allow("a"));
    }
    // At 10 s the event from 0 s is exactly one window old and already counts as gone.
    now += std::chrono::seconds(1);
    EXPECT_TRUE(limiter.allow("a"));
}

} // namespace
} // namespace plr::proxy
