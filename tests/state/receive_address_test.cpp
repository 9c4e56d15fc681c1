/*
 * Checks how the store publishes the receive address. An address in the keychain under
 * DeviceTokenManager::receiveAddrKey is republished on the main queue without a node call; only
 * when none is stored does fetchReceiveAddress send one getnewaddress to the current wallet's
 * path. A new address is stored and shown only if nothing was stored meanwhile and the wallet name
 * has not changed, and failed or empty answers store nothing, so the next fetch asks again.
 * Registering a device's own wallet drops the built-in address from the keychain so payers never
 * see it.
 */
#include "state/state_fixture.h"
#include "support/capture.h"

#include <algorithm>

namespace plr::testing {
namespace {

using nlohmann::json;

class ReceiveAddress : public StateTest {
protected:
    // Removes the seeded address so the next fetch has to ask the node.
    void forgetStoredAddress() {
        core().keychain().remove(DeviceTokenManager::keychainService,
                                 DeviceTokenManager::receiveAddrKey);
    }
};

TEST_F(ReceiveAddress, AStoredAddressIsRepublishedWithoutAskingTheNode) {
    state().setReceiveAddress(""); // the receive screen blanks it before asking again
    state().fetchReceiveAddress();
    EXPECT_EQ(state().receiveAddress(), "") << "published on the main queue, not at once";
    settle();
    // config.receiveAddress is the built-in address the fixture seeds into the keychain.
    EXPECT_EQ(state().receiveAddress(), config.receiveAddress);
    EXPECT_EQ(node.count("getnewaddress"), 0u);
}

TEST_F(ReceiveAddress, OnlyOneNewAddressRequestIsInFlight) {
    forgetStoredAddress();
    state().fetchReceiveAddress();
    // The second call comes while the first answer is still out, so it must not send another
    // request.
    state().fetchReceiveAddress();
    settle();
    EXPECT_EQ(node.count("getnewaddress"), 1u);
    // The address the fake node hands out for getnewaddress.
    EXPECT_EQ(state().receiveAddress(), "Tnew1111111111111111111111111111111");
    EXPECT_EQ(stored(DeviceTokenManager::receiveAddrKey), "Tnew1111111111111111111111111111111");

    state().fetchReceiveAddress(); // now stored: no further request
    settle();
    EXPECT_EQ(node.count("getnewaddress"), 1u);
}

TEST_F(ReceiveAddress, AStoredAddressWinsOverANewOne) {
    forgetStoredAddress();
    state().fetchReceiveAddress();
    // Stored while the answer is on its way.
    core().tokens().keychainSave(DeviceTokenManager::receiveAddrKey, "Tstored");
    // The answer arrives after the save and loses to it: both the published and the stored value
    // stay Tstored.
    settle();
    EXPECT_EQ(node.count("getnewaddress"), 1u);
    EXPECT_EQ(state().receiveAddress(), "Tstored");
    EXPECT_EQ(stored(DeviceTokenManager::receiveAddrKey), "Tstored");
}

TEST_F(ReceiveAddress, AFailedOrEmptyAnswerLetsTheNextFetchAskAgain) {
    forgetStoredAddress();
    const std::string before = state().receiveAddress();
    // First a node error, then an empty string: neither may be published, stored or reported as an
    // error.
    node.fail("getnewaddress", -12, "Error: Keypool ran out");
    state().fetchReceiveAddress();
    settle();
    node.answer("getnewaddress", "");
    state().fetchReceiveAddress();
    settle();
    EXPECT_EQ(node.count("getnewaddress"), 2u);
    EXPECT_EQ(state().receiveAddress(), before);
    EXPECT_FALSE(state().errorMessage());
    EXPECT_FALSE(stored(DeviceTokenManager::receiveAddrKey));
}

TEST_F(ReceiveAddress, AnUnregisteredDeviceAsksForNothing) {
    // With no credentials, wallet name or built-in address, the device counts as unregistered.
    config.rpcUser = config.rpcPassword = config.walletName = config.receiveAddress = "";
    state().fetchReceiveAddress();
    settle();
    EXPECT_EQ(node.count("getnewaddress"), 0u);
}

// A build whose built-in wallet is off but whose built-in address is set: the device registers
// a wallet of its own, and payers must be shown an address of that wallet.
TEST_F(ReceiveAddress, ARegisteredWalletIsNeverShownTheBuiltInAddress) {
    config.rpcUser = config.rpcPassword = config.walletName = "";
    node.registration(200, R"({"rpc_user":"u","rpc_password":"p","wallet_name":"plr_own"})");
    std::vector<std::string> shown;
    // Records every value published for the receive address, including passing ones, so even a
    // brief showing of the built-in address is caught.
    state().addDidChangeObserver([&](WalletState::Field field) {
        if (field == WalletState::Field::receiveAddress)
            shown.push_back(state().receiveAddress());
    });
    EXPECT_NE(state().receiveAddress(), config.receiveAddress);

    // Starting registers the device under the blanked config and then asks the new wallet for an
    // address.
    state().startRefreshing();
    ASSERT_TRUE(eventually([&] { return node.count("getnewaddress") == 1; }));
    settle();
    EXPECT_EQ(node.requestsFor("getnewaddress")[0].path, "/wallet/plr_own/");
    EXPECT_EQ(state().receiveAddress(), "Tnew1111111111111111111111111111111");
    EXPECT_EQ(stored(DeviceTokenManager::receiveAddrKey), "Tnew1111111111111111111111111111111");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), config.receiveAddress), 0);
}

TEST_F(ReceiveAddress, RegisteringAwayFromTheBuiltInWalletDropsItsAddressForGood) {
    // The fixture seeds the built-in address into the keychain.
    ASSERT_EQ(stored(DeviceTokenManager::receiveAddrKey), config.receiveAddress);
    node.registration(200, R"({"rpc_user":"u","rpc_password":"p","wallet_name":"plr_own"})");
    Capture<bool> registered;
    core().tokens().registerDevice(registered.callback());
    ASSERT_TRUE(registered.wait());
    ASSERT_TRUE(registered.value());
    EXPECT_FALSE(stored(DeviceTokenManager::receiveAddrKey));

    restart(); // the built-in values are seeded again where absent
    EXPECT_FALSE(stored(DeviceTokenManager::receiveAddrKey));
    // No address is published until one is asked of the registered wallet.
    EXPECT_EQ(state().receiveAddress(), "");
    state().fetchReceiveAddress();
    settle();
    ASSERT_EQ(node.count("getnewaddress"), 1u);
    EXPECT_EQ(node.requestsFor("getnewaddress")[0].path, "/wallet/plr_own/");
    EXPECT_EQ(state().receiveAddress(), "Tnew1111111111111111111111111111111");
}

// An address asked of the previous wallet must not be stored for the new one.
TEST_F(ReceiveAddress, AnAddressOfThePreviousWalletIsDropped) {
    forgetStoredAddress();
    state().fetchReceiveAddress(); // sent to the built-in wallet
    // Renaming the wallet while the first answer is on its way makes that answer stale, so a
    // second request goes to the new wallet and only its answer is stored.
    core().tokens().keychainSave(DeviceTokenManager::walletNameKey, "plr_own");
    ASSERT_TRUE(eventually([&] { return node.count("getnewaddress") == 2; }));
    settle();
    const auto asked = node.requestsFor("getnewaddress");
    EXPECT_EQ(asked[0].path, "/wallet/" + config.walletName + "/");
    EXPECT_EQ(asked[1].path, "/wallet/plr_own/");
    EXPECT_EQ(node.count("getnewaddress"), 2u);
    EXPECT_EQ(stored(DeviceTokenManager::receiveAddrKey), "Tnew1111111111111111111111111111111");
}

} // namespace
} // namespace plr::testing
