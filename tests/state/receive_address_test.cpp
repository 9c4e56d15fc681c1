#include "state/state_fixture.h"

namespace plr::testing {
namespace {

using nlohmann::json;

class ReceiveAddress : public StateTest {
protected:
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
    EXPECT_EQ(state().receiveAddress(), config.receiveAddress);
    EXPECT_EQ(node.count("getnewaddress"), 0u);
}

TEST_F(ReceiveAddress, OnlyOneNewAddressRequestIsInFlight) {
    forgetStoredAddress();
    state().fetchReceiveAddress();
    state().fetchReceiveAddress();
    settle();
    EXPECT_EQ(node.count("getnewaddress"), 1u);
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
    settle();
    EXPECT_EQ(node.count("getnewaddress"), 1u);
    EXPECT_EQ(state().receiveAddress(), "Tstored");
    EXPECT_EQ(stored(DeviceTokenManager::receiveAddrKey), "Tstored");
}

TEST_F(ReceiveAddress, AFailedOrEmptyAnswerLetsTheNextFetchAskAgain) {
    forgetStoredAddress();
    const std::string before = state().receiveAddress();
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
    config.rpcUser = config.rpcPassword = config.walletName = config.receiveAddress = "";
    state().fetchReceiveAddress();
    settle();
    EXPECT_EQ(node.count("getnewaddress"), 0u);
}

} // namespace
} // namespace plr::testing
