/*
 * Checks sendCoins: the sendtoaddress params the node receives and the result the completion
 * receives on the main thread. An amount equal to the published balance, confirmed plus
 * unconfirmed, goes out with the fee taken from it, as five params ending in true. Smaller amounts
 * go out as address and amount alone, and sendsWholeBalance agrees. A node refusal reaches only
 * the completion.
 */
#include "state/state_fixture.h"

#include <thread>

namespace plr::testing {
namespace {

using nlohmann::json;

class SendCoins : public StateTest {
protected:
    // Sends and returns the params the node received and what the completion got.
    std::pair<json, std::optional<Result<std::string>>> send(const std::string& address,
                                                             double amount) {
        const size_t before = node.count("sendtoaddress");
        std::optional<Result<std::string>> result;
        const auto mainThread = std::this_thread::get_id();
        state().sendCoins(address, amount, [&](Result<std::string> r) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread) << "completion off the main queue";
            result = std::move(r);
        });
        // Drives the fake clock until the completion has run, then checks that exactly one new
        // request was sent.
        EXPECT_TRUE(clock.runUntil([&] { return result.has_value(); }));
        const auto requests = node.requestsFor("sendtoaddress");
        EXPECT_EQ(requests.size(), before + 1);
        return {json::parse(requests.back().body)["params"], std::move(result)};
    }
};

TEST_F(SendCoins, TheWholeBalanceGoesOutWithTheFeeTakenFromIt) {
    struct Case {
        json info;     // getwalletinfo answer
        double amount; // as typed or as "max"
        json params;
    };
    const Case cases[] = {
        {{{"balance", 12.5}}, 1.5, json::array({"Tdest", 1.5})},
        {{{"balance", 12.5}}, 12.5, json::array({"Tdest", 12.5, "", "", true})},
        {{{"balance", 12.5}}, 12.49999999, json::array({"Tdest", 12.49999999})},
        // The published balance includes the pending amount.
        {{{"balance", 10.0}, {"unconfirmed_balance", 2.5}},
         12.5,
         json::array({"Tdest", 12.5, "", "", true})},
        // A sum with a binary tail goes out as the eight-decimal amount the node accepts.
        {{{"balance", 0.1}, {"unconfirmed_balance", 0.2}},
         0.1 + 0.2,
         json::array({"Tdest", 0.3, "", "", true})},
    };
    // Each case publishes a fresh balance before sending, so both the params and sendsWholeBalance
    // are judged against that balance.
    for (const auto& c : cases) {
        node.answer("getwalletinfo", c.info);
        state().fetchBalance();
        settle();
        const auto [params, result] = send("Tdest", c.amount);
        EXPECT_EQ(params, c.params) << c.info << " amount " << c.amount;
        // Five params mean the whole-balance form.
        EXPECT_EQ(state().sendsWholeBalance(c.amount), c.params.size() == 5);
        ASSERT_TRUE(result && result->ok());
        // f00d is the txid the fake node returns.
        EXPECT_EQ(result->value(), "f00d");
    }
}

TEST_F(SendCoins, ANodeRefusalReachesTheCompletionOnly) {
    node.fail("sendtoaddress", -5, "Invalid Litecoin address");
    const auto [params, result] = send("nonsense", 1);
    ASSERT_TRUE(result && !result->ok());
    // The node's message comes back prefixed with "RPC Error:", while the store's errorMessage
    // stays empty and its balance stays at zero.
    EXPECT_EQ(result->error().errorDescription(), "RPC Error: Invalid Litecoin address");
    EXPECT_FALSE(state().errorMessage());
    EXPECT_EQ(state().balance(), 0);
}

} // namespace
} // namespace plr::testing
