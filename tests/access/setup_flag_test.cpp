/*
 * Checks that the setup-complete flag survives a profile reopen until it is cleared, that it is
 * stored under the key earlier installs used, and that defaults observers can tell the flag's key
 * from other keys with SetupFlag::isFlagKey.
 */
#include "access/setup_flag.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plr::testing {
namespace {

TEST(SetupFlagTest, CompletionSurvivesARestartUntilCleared) {
    TempProfile profile;
    EXPECT_FALSE(SetupFlag(profile.defaults()).isComplete());
    // markComplete reports success, and the stored value is checked only after a reopen.
    EXPECT_TRUE(SetupFlag(profile.defaults()).markComplete());
    // reopen reloads the stored defaults, so the flag must persist as it would across an app
    // restart.
    profile.reopen();
    EXPECT_TRUE(SetupFlag(profile.defaults()).isComplete());
    // Earlier installs stored the flag under this key: it must still be read.
    EXPECT_EQ(profile.defaults().boolValue("wallet_setup_complete"), true);

    SetupFlag(profile.defaults()).clear();
    profile.reopen();
    EXPECT_FALSE(SetupFlag(profile.defaults()).isComplete());
}

TEST(SetupFlagTest, ObserversTellTheFlagFromOtherKeys) {
    TempProfile profile;
    std::vector<bool> heard;
    profile.defaults().addObserver(
        [&](const std::string& key) { heard.push_back(SetupFlag::isFlagKey(key)); });
    profile.defaults().setString("plr_pin", "x");
    SetupFlag(profile.defaults()).markComplete();
    // The observer runs once per write, in order: the PIN key first (false), then the flag (true).
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

} // namespace
} // namespace plr::testing
