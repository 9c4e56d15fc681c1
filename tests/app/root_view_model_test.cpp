/*
 * Drives RootViewModel's route from the setup flag stored in a throw-away profile's defaults.
 * Parameterised cases check the route chosen at construction. The routing tests then write, remove
 * and rewrite the flag while the model lives. They check that the model reroutes live, and that
 * unlock and lock move only between the lock and main screens. They also check that a write from
 * another thread arrives through the model's own thread, and that an attached app hears lock
 * requests and the unlocked state.
 */
#include "access/setup_flag.h"
#include "app/pelorin_app.h"
#include "app/root_view_model.h"
#include "state/wallet_core.h"
#include "support/temp_profile.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace plr::testing {
namespace {

using Route = RootViewModel::Route;
constexpr const char* kKey = SetupFlag::key;

// One construction case: a label, a step that writes (or skips writing) the flag before the model
// exists, and the route the model should then start on.
struct RouteCase {
    const char* what;
    std::function<void(DefaultsStore&)> stored;
    Route route;
};

// Lets gtest name each parameterised case by its label rather than by a byte dump of the struct.
void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << c.what;
}

class StoredFlagRoutes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(StoredFlagRoutes, AtConstruction) {
    TempProfile profile;
    GetParam().stored(profile.defaults());
    RootViewModel model(profile.defaults());
    EXPECT_EQ(model.route(), GetParam().route) << GetParam().what;
}

// Only a stored bool true leads to the lock screen; the string "true" routes like an absent flag.
INSTANTIATE_TEST_SUITE_P(
    Flags, StoredFlagRoutes,
    ::testing::Values(
        RouteCase{"absent", [](DefaultsStore&) {}, Route::Intro},
        RouteCase{"false", [](DefaultsStore& d) { d.setBool(kKey, false); }, Route::Intro},
        RouteCase{"true", [](DefaultsStore& d) { d.setBool(kKey, true); }, Route::Lock},
        RouteCase{"not a truth value", [](DefaultsStore& d) { d.setString(kKey, "true"); },
                  Route::Intro}));

TEST(Routing, FollowsTheStoredFlagLive) {
    TempProfile profile;
    RootViewModel model(profile.defaults());
    QSignalSpy routeChanged(&model, &RootViewModel::routeChanged);

    profile.defaults().setBool(kKey, true); // first-run setup finished
    EXPECT_EQ(model.route(), Route::Lock);
    model.unlock();
    EXPECT_EQ(model.route(), Route::Main);

    profile.defaults().remove(kKey); // the PIN reset
    EXPECT_EQ(model.route(), Route::Intro);
    EXPECT_FALSE(model.setupComplete());

    // Setup done again: the lock starts afresh, not unlocked from before.
    profile.defaults().setBool(kKey, true);
    EXPECT_EQ(model.route(), Route::Lock);
    // Four changes in all: Intro to Lock, Lock to Main, Main to Intro, Intro to Lock.
    EXPECT_EQ(routeChanged.count(), 4);
}

TEST(Routing, UnlockCountsOnlyOnTheLockScreen) {
    TempProfile profile;
    RootViewModel model(profile.defaults());
    // Unlock on the intro screen is ignored, so finishing setup afterwards still lands on the
    // lock, not on main.
    model.unlock();
    profile.defaults().setBool(kKey, true);
    EXPECT_EQ(model.route(), Route::Lock);
}

TEST(Routing, OtherKeysAndRewritesDoNotReroute) {
    TempProfile profile;
    profile.defaults().setBool(kKey, true);
    RootViewModel model(profile.defaults());
    model.unlock();
    QSignalSpy routeChanged(&model, &RootViewModel::routeChanged);
    // A different key, and then the same true value written again, must leave the main screen in
    // place and emit nothing.
    profile.defaults().setString("plr_pin", "x");
    profile.defaults().setBool(kKey, true);
    EXPECT_EQ(model.route(), Route::Main);
    EXPECT_EQ(routeChanged.count(), 0);
}

TEST(Routing, LockReturnsFromTheMainScreen) {
    TempProfile profile;
    profile.defaults().setBool(kKey, true);
    RootViewModel model(profile.defaults());
    model.unlock();
    model.lock();
    EXPECT_EQ(model.route(), Route::Lock);
}

TEST(Routing, AWriteFromAnotherThreadReachesTheModelOnItsOwnThread) {
    TempProfile profile;
    RootViewModel model(profile.defaults());
    QSignalSpy routeChanged(&model, &RootViewModel::routeChanged);
    std::thread writer([&] { profile.defaults().setBool(kKey, true); });
    writer.join();
    // Right after the join the route has not moved yet; it changes only once wait() spins the
    // event loop on the model's thread.
    EXPECT_EQ(model.route(), Route::Intro);
    ASSERT_TRUE(routeChanged.wait(5000));
    EXPECT_EQ(model.route(), Route::Lock);
}

TEST(Routing, AppLockRequestsReturnToTheLockAndTheAppKnowsWhenTheWalletIsOpen) {
    TempProfile profile;
    SetupFlag(profile.defaults()).markComplete();
    PelorinApp app(nullptr);
    RootViewModel model(profile.defaults());
    model.attachApp(app);
    QSignalSpy open(&app, &PelorinApp::walletUnlockedChanged);
    EXPECT_FALSE(app.walletUnlocked());
    model.unlock();
    EXPECT_TRUE(app.walletUnlocked());
    app.requestLock();
    EXPECT_EQ(model.route(), Route::Lock);
    EXPECT_FALSE(app.walletUnlocked());
    // Two notices: the wallet opening on unlock and closing on the app's lock request.
    EXPECT_EQ(open.count(), 2);
}

} // namespace
} // namespace plr::testing
