/*
 * Checks what the store does when the node refuses a device's stored credentials. All refused
 * calls of a refresh share one renewal by registration, and each is then sent again with the new
 * pair. A refusal after renewal, or a failed renewal, publishes the kRefused message, and the
 * built-in pair from config is never renewed.
 */
#include "platform/digest.h"
#include "state/state_fixture.h"

namespace plr::testing {
namespace {

using nlohmann::json;
using Pair = std::pair<std::string, std::string>;

// The error message the store publishes when the node rejects the credentials.
const std::string kRefused = "The server refused this wallet's credentials";

class RefusedCredentials : public StateTest {
protected:
    // What an earlier registration left: the device's own pair and wallet.
    void storeDevicePair(const std::string& user, const std::string& password) {
        auto& tokens = core().tokens();
        tokens.keychainSave(DeviceTokenManager::rpcUserKey, user);
        tokens.keychainSave(DeviceTokenManager::rpcPassKey, password);
        tokens.keychainSave(DeviceTokenManager::walletNameKey, "plr_own");
    }
    // A registration answer for dev_1 and plr_own with the given password.
    static std::string registration(const std::string& password) {
        return json{{"rpc_user", "dev_1"}, {"rpc_password", password}, {"wallet_name", "plr_own"}}
            .dump();
    }
};

TEST_F(RefusedCredentials, ARefusedDevicePairIsRenewedOnceForAWholeRefresh) {
    storeDevicePair("dev_1", "old");
    // The node accepts only dev_1/new, so the stored dev_1/old pair is refused.
    node.acceptOnly(Pair{"dev_1", "new"});
    node.registration(200, registration("new"));
    // Every call of the refresh is refused before the renewal can end.
    node.setLatency(std::chrono::milliseconds(50));

    state().refresh();
    settle();
    ASSERT_EQ(node.count("register"), 1u);
    // The registration names this device by its device id.
    EXPECT_EQ(json::parse(node.requestsFor("register")[0].body)["device_id"],
              core().tokens().deviceId());
    EXPECT_EQ(stored(DeviceTokenManager::rpcPassKey), "new");
    EXPECT_FALSE(state().errorMessage()) << *state().errorMessage();
    EXPECT_EQ(state().balance(), 12.5);
    EXPECT_EQ(state().transactions().size(), 1u);
    EXPECT_EQ(state().blockCount(), 812);

    // The header of a resent call: Basic followed by base64 of user:password.
    const std::string renewed = "Basic " + base64Encode("dev_1:new");
    for (const char* method : {"getwalletinfo", "listtransactions", "getblockchaininfo"}) {
        const auto sent = node.requestsFor(method);
        ASSERT_EQ(sent.size(), 2u) << method << ": refused once, then sent again";
        EXPECT_EQ(sent[1].header("Authorization"), renewed) << method;
    }
}

TEST_F(RefusedCredentials, ACallRefusedAfterItsRenewalSaysSo) {
    struct Case {
        const char* name;
        int status;
        std::string answer;
        size_t calls; // getwalletinfo requests
    };
    const Case cases[] = {
        {"the renewed pair is refused too", 200, registration("still-wrong"), 2},
        {"the registration fails", 500, "", 1},
    };
    for (const auto& c : cases) {
        // Resets the request counts so each case counts from zero.
        server.clearRequests();
        storeDevicePair("dev_1", "old");
        node.acceptOnly(Pair{"dev_1", "new"});
        node.registration(c.status, c.answer);
        state().fetchBalance();
        settle();
        EXPECT_EQ(state().errorMessage(), kRefused) << c.name;
        EXPECT_EQ(node.count("register"), 1u) << c.name;
        // A renewed but still refused pair costs one resend, so two calls; a failed registration
        // leaves only the first call.
        EXPECT_EQ(node.count("getwalletinfo"), c.calls) << c.name;
    }
}

TEST_F(RefusedCredentials, TheBuiltInPairIsNotRenewed) {
    // The pair here is the built-in one the fixture seeded, not a device pair.
    ASSERT_EQ(stored(DeviceTokenManager::rpcUserKey), config.rpcUser);
    node.acceptOnly(Pair{"dev_1", "new"});
    node.registration(200, registration("new"));
    state().refresh();
    settle();
    EXPECT_EQ(state().errorMessage(), kRefused);
    EXPECT_EQ(node.count("register"), 0u);
    EXPECT_EQ(node.count("getwalletinfo"), 1u);
}

} // namespace
} // namespace plr::testing
