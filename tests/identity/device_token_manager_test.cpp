/*
 * Tests how DeviceTokenManager seeds and reads its keychain items on a temporary profile. On a
 * first start the built-in wallet values from the config are written, but only the non-empty ones;
 * on later starts stored values win. Registration depends on the user, password and wallet name
 * items, all present and non-empty. The device id is a random upper-case UUID kept per profile,
 * the app hash and token are derived from it, the token is written at most once, and unreadable
 * items load as absent.
 */
#include "identity/device_token_manager.h"
#include "support/net_helpers.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <sstream>

namespace plr::testing {
namespace {

// Every item the manager keeps lives under this one service name, so the tests read and write
// items directly through the profile's keychain.
constexpr const char* kService = DeviceTokenManager::keychainService;
// A fixed id makes the derived app hash and token reproducible.
constexpr const char* kFixedId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// 8-4-4-4-12 upper-case hexadecimal, version 4, RFC 4122 variant.
bool isUpperCaseUuidV4(const std::string& id) {
    // Position 14 holds the version digit and position 19 the variant digit, which must be 8, 9, A
    // or B.
    if (id.size() != 36 || id[14] != '4' || std::string("89AB").find(id[19]) == std::string::npos)
        return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Dashes are allowed only at 8, 13, 18 and 23; every other character must be an upper-case
        // hex digit, so a lower-case id fails.
        if (dash ? id[i] != '-' : std::string("0123456789ABCDEF").find(id[i]) == std::string::npos)
            return false;
    }
    return true;
}

class ManagerTest : public ::testing::Test {
protected:
    TempProfile profile;
    // Starts from non-empty built-in values; individual tests clear fields to cover the empty
    // cases.
    Config config = sharedWalletConfig();
    ServerKeyPins pins{profile.keychain(), ""};
    std::ostringstream log;

    // Each call builds a new manager over the same keychain, the way a fresh start of the app
    // would.
    std::shared_ptr<DeviceTokenManager> start() {
        return std::make_shared<DeviceTokenManager>(profile.keychain(), config, pins, log);
    }
    std::optional<std::string> item(const char* key) {
        return profile.keychain().load(kService, key);
    }
};

TEST_F(ManagerTest, FirstStartSeedsTheBuiltInValues) {
    auto manager = start();
    EXPECT_TRUE(manager->isRegistered());
    // The wallet name and credentials come from the config on a first start; no token exists until
    // generateAndStoreToken runs.
    EXPECT_EQ(manager->keychainLoad(DeviceTokenManager::walletNameKey), "plr_7f3e91b04d5c2a68");
    EXPECT_EQ(item(DeviceTokenManager::rpcUserKey), "rpcnodes");
    EXPECT_EQ(item(DeviceTokenManager::rpcPassKey), "rpcnodes3047");
    EXPECT_EQ(item(DeviceTokenManager::receiveAddrKey), config.receiveAddress);
    EXPECT_FALSE(item(DeviceTokenManager::tokenKey));
}

TEST_F(ManagerTest, LaterStartsKeepWhatIsStored) {
    std::string firstId;
    {
        auto manager = start();
        firstId = manager->deviceId();
        // What a registration and a fetched address leave behind.
        manager->keychainSave(DeviceTokenManager::rpcUserKey, "dev-user");
        manager->keychainSave(DeviceTokenManager::rpcPassKey, "dev-pass");
        manager->keychainSave(DeviceTokenManager::walletNameKey, "device_wallet_9");
        manager->keychainSave(DeviceTokenManager::receiveAddrKey, "TFetchedAddress");
    }
    // Reopening the profile and starting again models a restart: the stored values, not the
    // config's, must remain, and the device id must not be regenerated.
    profile.reopen();
    auto manager = start();
    EXPECT_EQ(manager->deviceId(), firstId);
    EXPECT_EQ(item(DeviceTokenManager::rpcUserKey), "dev-user");
    EXPECT_EQ(item(DeviceTokenManager::rpcPassKey), "dev-pass");
    EXPECT_EQ(item(DeviceTokenManager::walletNameKey), "device_wallet_9");
    EXPECT_EQ(item(DeviceTokenManager::receiveAddrKey), "TFetchedAddress");
}

TEST_F(ManagerTest, EmptyBuiltInValuesAreNotWrittenSoTheDeviceRegisters) {
    // Empty built-in fields are skipped rather than stored as empty strings, so the non-empty
    // password is still seeded while isRegistered is false.
    config.walletName.clear();
    config.rpcUser.clear();
    auto manager = start();
    EXPECT_FALSE(item(DeviceTokenManager::walletNameKey));
    EXPECT_FALSE(item(DeviceTokenManager::rpcUserKey));
    EXPECT_EQ(item(DeviceTokenManager::rpcPassKey), "rpcnodes3047");
    EXPECT_FALSE(manager->isRegistered());
}

// Every copy of a build knows its built-in pair: by default there is none, and each device
// registers a wallet of its own.
TEST(DefaultBuild, NamesNoSharedWalletSoADeviceIsNotRegistered) {
    const Config built = builtInConfig();
    EXPECT_EQ(built.rpcUser, "");
    EXPECT_EQ(built.rpcPassword, "");
    EXPECT_EQ(built.walletName, "");
    EXPECT_EQ(built.receiveAddress, "");
    TempProfile profile;
    ServerKeyPins pins{profile.keychain(), ""};
    std::ostringstream log;
    // With nothing built in, constructing a manager writes none of the four wallet items.
    DeviceTokenManager manager(profile.keychain(), built, pins, log);
    EXPECT_FALSE(manager.isRegistered());
    for (const char* key : {DeviceTokenManager::rpcUserKey, DeviceTokenManager::rpcPassKey,
                            DeviceTokenManager::walletNameKey, DeviceTokenManager::receiveAddrKey})
        EXPECT_FALSE(profile.keychain().load(kService, key)) << key;
}

TEST_F(ManagerTest, TheBuiltInAddressIsSeededOnlyWithTheBuiltInWallet) {
    struct Case {
        const char* name;
        std::optional<std::string> storedWallet; // before the start
        std::string builtInWallet;
        bool seeded;
    };
    // The address is seeded only when the wallet that ends up stored is the built-in one: with no
    // stored wallet and a non-empty built-in, or with the built-in name already stored. A
    // different stored wallet, or an empty built-in name, leaves it unset.
    const Case cases[] = {
        {"fresh profile", std::nullopt, "plr_7f3e91b04d5c2a68", true},
        {"built-in wallet stored", "plr_7f3e91b04d5c2a68", "plr_7f3e91b04d5c2a68", true},
        {"registered wallet stored", "plr_0123456789abcdef", "plr_7f3e91b04d5c2a68", false},
        {"no built-in wallet", std::nullopt, "", false},
        {"registered, no built-in wallet", "plr_0123456789abcdef", "", false},
    };
    for (const auto& c : cases) {
        // Each case gets its own profile so seeding from one case cannot leak into the next.
        TempProfile fresh;
        ServerKeyPins freshPins(fresh.keychain(), "");
        if (c.storedWallet)
            fresh.keychain().save(kService, DeviceTokenManager::walletNameKey, *c.storedWallet);
        Config built = config;
        built.walletName = c.builtInWallet;
        DeviceTokenManager manager(fresh.keychain(), built, freshPins, log);
        EXPECT_EQ(fresh.keychain().load(kService, DeviceTokenManager::receiveAddrKey),
                  c.seeded ? std::optional(config.receiveAddress) : std::nullopt)
            << c.name;
    }
}

TEST_F(ManagerTest, RegisteredOnlyWhenAllThreeItemsAreNonEmpty) {
    auto manager = start();
    // For each of the three items in turn, an empty value and a missing item both make the device
    // unregistered; writing "x" back shows the other two were still enough.
    for (const char* key : {DeviceTokenManager::rpcUserKey, DeviceTokenManager::rpcPassKey,
                            DeviceTokenManager::walletNameKey}) {
        manager->keychainSave(key, "");
        EXPECT_FALSE(manager->isRegistered()) << key;
        profile.keychain().remove(kService, key);
        EXPECT_FALSE(manager->isRegistered()) << key;
        manager->keychainSave(key, "x");
        EXPECT_TRUE(manager->isRegistered()) << key;
    }
}

TEST_F(ManagerTest, DeviceIdIsARandomUpperCaseUuidKeptPerProfile) {
    auto manager = start();
    const std::string id = manager->deviceId();
    EXPECT_TRUE(isUpperCaseUuidV4(id)) << id;
    // The generated id is kept in the keychain, and a manager on another profile gets a different
    // one.
    EXPECT_EQ(item(DeviceTokenManager::deviceIdKey), id);

    TempProfile other;
    ServerKeyPins otherPins(other.keychain(), "");
    DeviceTokenManager elsewhere(other.keychain(), config, otherPins, log);
    EXPECT_NE(elsewhere.deviceId(), id);
}

TEST_F(ManagerTest, AppHashAndTokenAreSha256OfTheDeviceId) {
    profile.keychain().save(kService, DeviceTokenManager::deviceIdKey, kFixedId);
    auto manager = start();
    // The app hash is available right after construction; the token is written only when
    // generateAndStoreToken is called.
    EXPECT_EQ(manager->appHash(),
              "522b7ae5446ae17b3f15a1a97dccbe0a3a98ecc9073526e04a253dc5d0946cad");
    manager->generateAndStoreToken();
    EXPECT_EQ(item(DeviceTokenManager::tokenKey),
              "5aa5faf5a728f8afe0adb9a78291a517aead9a98161bb3f9e211d188a3dbc816");
}

TEST_F(ManagerTest, TokenIsStoredOnceEvenWhenTheDeviceIdChanges) {
    auto manager = start();
    manager->generateAndStoreToken();
    const auto first = item(DeviceTokenManager::tokenKey);
    ASSERT_TRUE(first);
    // After the stored id changes, a second call leaves the first token in place: any stored
    // token, even an empty one, stops a new write.
    profile.keychain().save(kService, DeviceTokenManager::deviceIdKey, kFixedId);
    manager->generateAndStoreToken();
    EXPECT_EQ(item(DeviceTokenManager::tokenKey), first);

    // Any stored value counts, even an empty one.
    profile.keychain().save(kService, DeviceTokenManager::tokenKey, "");
    manager->generateAndStoreToken();
    EXPECT_EQ(item(DeviceTokenManager::tokenKey), "");
}

TEST_F(ManagerTest, UnreadableKeychainItemsLoadAsAbsent) {
    auto manager = start();
    // Bytes that are not valid UTF-8 are written straight into the keychain table, bypassing the
    // keychain API; loading that item then yields nothing, and isRegistered and storedWalletName
    // follow.
    profile.db().put(ProfileDb::Table::keychain, kService, DeviceTokenManager::walletNameKey,
                     "generic", "\xff\xfe");
    EXPECT_FALSE(manager->keychainLoad(DeviceTokenManager::walletNameKey));
    EXPECT_FALSE(manager->isRegistered());
    EXPECT_FALSE(manager->storedWalletName());
}

} // namespace
} // namespace plr::testing
