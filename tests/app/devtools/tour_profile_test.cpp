/*
 * Tests makeTourProfile. The user's profile is filled with RPC credentials, a server key pin, a
 * PIN and a setup flag, and a tour profile is made from it. The tour profile's database is then
 * opened directly to check what was carried over.
 */
#include "app/devtools/tour_profile.h"
#include "identity/device_token_manager.h"
#include "net/server_key_pins.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

namespace plr::testing {
namespace {

// The proxy host and port match the pin recorded below, so the pin lookup in the copy uses the
// same endpoint.
LoadedProfile userProfile(const TempProfile& profile) {
    LoadedProfile loaded;
    loaded.profile.dir = profile.dir();
    loaded.config.proxyHost = "127.0.0.1";
    loaded.config.proxyPort = 18444;
    return loaded;
}

// The throwaway profile carries over what the user's profile trusts and who it is on the node,
// and nothing that guards the wallet on this device.
TEST(TourProfileTest, CopiesCredentialsAndTheServerKeyPinButNotThePinOrSetup) {
    TempProfile user;
    using T = DeviceTokenManager;
    user.keychain().save(T::keychainService, T::rpcUserKey, "u");
    user.keychain().save(T::keychainService, T::walletNameKey, "w");
    user.defaults().setString("plr_pin", "secret");
    user.defaults().setBool("wallet_setup_complete", true);
    // A pin first seen for the proxy endpoint; the copy must return it for the same host and port.
    ServerKeyPins(user.keychain(), "").recordFirstSeen("127.0.0.1", 18444, "sha256//pinned=");

    const TourProfile tour = makeTourProfile(userProfile(user));
    ProfileDb db(tour.loaded.profile.dbPath());
    Keychain keychain(db);
    DefaultsStore defaults(db);
    EXPECT_EQ(keychain.load(T::keychainService, T::rpcUserKey), "u");
    EXPECT_EQ(keychain.load(T::keychainService, T::walletNameKey), "w");
    EXPECT_EQ(ServerKeyPins(keychain, "").expectedPin("127.0.0.1", 18444), "sha256//pinned=");
    // has_value being false means the keys are absent, not just empty or false.
    EXPECT_FALSE(defaults.stringValue("plr_pin").has_value());
    EXPECT_FALSE(defaults.boolValue("wallet_setup_complete").has_value());
}

} // namespace
} // namespace plr::testing
