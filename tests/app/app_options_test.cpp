/*
 * Checks parseAppOptions on argument lists. It covers the shared profile and config flags, the
 * tour directory and size, a single link, and toolkit options passed through. Bad input must throw
 * ConfigError with a one-line reason.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace plr::testing {
namespace {

// Prepends the program name as argv[0]. The pointers point into args, the by-value parameter,
// which outlives the call.
AppOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "pelorin-wallet");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    return parseAppOptions(int(argv.size()), argv.data());
}

TEST(AppOptions, ReadsTheSharedFlagsTheTourAndALink) {
    const AppOptions options =
        parse({"--profile", "/p", "--config", "/c.json", "--tour", "/out", "pelorin:TAbc"});
    EXPECT_EQ(options.profile.profileDir, "/p");
    EXPECT_EQ(options.profile.configFile, "/c.json");
    EXPECT_EQ(options.tourDir, "/out");
    EXPECT_EQ(options.link, "pelorin:TAbc");
    EXPECT_FALSE(options.help);
    // Without --tour-size the tour defaults to 390x844; the second parse shows WIDTHxHEIGHT
    // overriding it.
    EXPECT_EQ(options.tourWidth, 390);
    EXPECT_EQ(options.tourHeight, 844);
    const AppOptions desktop = parse({"--tour", "/out", "--tour-size", "1280x800"});
    EXPECT_EQ(desktop.tourWidth, 1280);
    EXPECT_EQ(desktop.tourHeight, 800);
}

TEST(AppOptions, LeavesTheToolkitsOwnOptionsAndTheirValuesAlone) {
    // -platform takes a value, so "offscreen" is not taken as the link; only the final argument
    // is.
    const AppOptions options = parse({"-platform", "offscreen", "-reverse", "pelorin:TAbc"});
    EXPECT_EQ(options.link, "pelorin:TAbc");
}

struct BadCase {
    std::vector<std::string> args;
    const char* reason;
};

// Lets gtest print a failing case as its arguments.
void PrintTo(const BadCase& c, std::ostream* out) {
    for (const auto& arg : c.args)
        *out << arg << ' ';
}

class BadFlags : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFlags, FailWithAOneLineReason) {
    try {
        parse(GetParam().args);
        // Reached only if parse returned. Any exception other than ConfigError escapes and fails
        // the test.
        FAIL() << "accepted";
    } catch (const ConfigError& e) {
        // The reason is matched as a substring; for example, every malformed size must at least
        // name --tour-size.
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
}

// The size cases cover a missing height, a size under 360x640, a trailing 'x' and no value at all.
// Port 0 is rejected, and two links are refused.
INSTANTIATE_TEST_SUITE_P(Flags, BadFlags,
                         ::testing::Values(BadCase{{"--bogus"}, "unknown option --bogus"},
                                           BadCase{{"--tour"}, "--tour needs a directory"},
                                           BadCase{{"--profile"}, "--profile needs a value"},
                                           BadCase{{"--tour-size", "1280"}, "--tour-size"},
                                           BadCase{{"--tour-size", "100x100"}, "at least 360x640"},
                                           BadCase{{"--tour-size", "800x600x"}, "--tour-size"},
                                           BadCase{{"--tour-size"}, "--tour-size"},
                                           BadCase{{"--proxy-port", "0"}, "--proxy-port"},
                                           BadCase{{"pelorin:TA", "pelorin:TB"}, "only one link"}));

} // namespace
} // namespace plr::testing
