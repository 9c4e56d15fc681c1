/*
 * Checks SendOutbox, which holds one send at a time and its outcome. send starts a send and
 * returns false while one is in flight; the status goes from sending to succeeded, failed or
 * unknown, and acknowledge returns a finished outcome to idle. A node refusal leaves the wallet
 * alone, while paid, dropped and timed-out sends refresh it. The fee flag sent is the one given to
 * send, and observers hear each change until removed.
 */
#include "state/send_outbox.h"
#include "state/state_fixture.h"

namespace plr::testing {
namespace {

using nlohmann::json;
using Status = SendOutbox::Status;

class Outbox : public StateTest {
protected:
    SendOutbox& outbox() { return core().outbox(); }
    // Runs the main queue until the send has ended.
    void awaitOutcome() {
        ASSERT_TRUE(eventually([&] { return !outbox().isSending(); }));
    }
};

TEST_F(Outbox, EachWayASendEndsAndWhetherTheWalletRefreshes) {
    struct Case {
        const char* name;
        // Sets the fake node's answer to sendtoaddress for this case.
        std::function<void(FakeNode&)> node;
        Status status;
        std::string text; // txid or message
        bool refreshes;
    };
    const Case cases[] = {
        {"paid", [](FakeNode& n) { n.answer("sendtoaddress", "f00d"); }, Status::succeeded, "f00d",
         true},
        {"refused", [](FakeNode& n) { n.fail("sendtoaddress", -6, "Insufficient funds"); },
         Status::failed, "RPC Error: Insufficient funds", false},
        {"dropped", [](FakeNode& n) { n.drop("sendtoaddress"); }, Status::unknown, "", true},
        {"gateway timed out",
         [](FakeNode& n) {
             // A gateway error status carrying a JSON-RPC error still leaves the outcome unknown,
             // with the node's message.
             n.raw(
                 "sendtoaddress", 504,
                 R"({"result":null,"error":{"code":-32603,"message":"the node did not answer in time"},"id":1})");
         },
         Status::unknown, "RPC Error: the node did not answer in time", true},
    };
    for (const auto& c : cases) {
        c.node(node);
        settle();
        const size_t balanceCalls = node.count("getwalletinfo");
        const size_t sends = node.count("sendtoaddress");
        // The third argument says whether the fee comes out of the amount.
        ASSERT_TRUE(outbox().send("Tdest", 1.5, false)) << c.name;
        EXPECT_EQ(outbox().outcome().status, Status::sending) << c.name;
        awaitOutcome();
        const auto& outcome = outbox().outcome();
        EXPECT_EQ(outcome.status, c.status) << c.name;
        // Even where the connection was reused and then dropped: never a second payment.
        EXPECT_EQ(node.count("sendtoaddress"), sends + 1) << c.name;
        EXPECT_EQ(outcome.address, "Tdest");
        EXPECT_EQ(outcome.amount, 1.5);
        if (c.status == Status::succeeded) {
            EXPECT_EQ(outcome.txid, c.text);
        } else if (!c.text.empty()) {
            EXPECT_EQ(outcome.message, c.text) << c.name;
        } else {
            // A dropped send has no node message, but the outcome must still carry some text.
            EXPECT_FALSE(outcome.message.empty()) << c.name;
        }
        settle();
        // A refresh shows up as a new getwalletinfo call.
        EXPECT_EQ(node.count("getwalletinfo") > balanceCalls, c.refreshes) << c.name;
        // Acknowledging resets the outbox for the next case.
        outbox().acknowledge();
        EXPECT_EQ(outbox().outcome().status, Status::idle);
    }
}

TEST_F(Outbox, ASecondSendWhileOneIsInFlightIsRefused) {
    // Holding the answer keeps the first send in flight for the rest of the checks.
    node.hold("sendtoaddress");
    ASSERT_TRUE(outbox().send("Tfirst", 1, false));
    EXPECT_FALSE(outbox().send("Tsecond", 2, false));
    outbox().acknowledge(); // nothing to acknowledge yet
    EXPECT_TRUE(outbox().isSending());
    ASSERT_TRUE(eventually([&] { return node.count("sendtoaddress") == 1; }));
    node.release();
    awaitOutcome();
    EXPECT_EQ(outbox().outcome().address, "Tfirst");
    const auto sent = node.requestsFor("sendtoaddress");
    ASSERT_EQ(sent.size(), 1u);
    // Only the first send went out, as address and amount with no fee flag.
    EXPECT_EQ(json::parse(sent[0].body)["params"], json::array({"Tfirst", 1}));
}

// What was confirmed goes out, even if a refresh moved the balance since.
TEST_F(Outbox, TheFeeRuleIsTheOneConfirmed) {
    node.answer("getwalletinfo", {{"balance", 3.0}});
    state().fetchBalance();
    settle();
    // The first send asks for the fee to come out; the second sends the full balance of 3 without
    // it, and neither follows the balance.
    ASSERT_TRUE(outbox().send("Tdest", 2.5, true));
    awaitOutcome();
    ASSERT_TRUE(outbox().send("Tdest", 3, false));
    awaitOutcome();
    const auto sent = node.requestsFor("sendtoaddress");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(json::parse(sent[0].body)["params"], json::array({"Tdest", 2.5, "", "", true}));
    EXPECT_EQ(json::parse(sent[1].body)["params"], json::array({"Tdest", 3}));
    EXPECT_FALSE(outbox().outcome().feeFromAmount);
}

TEST_F(Outbox, ObserversHearEachChangeAndMayLeaveMidSend) {
    int seen = 0;
    const int id = outbox().addObserver([&] { ++seen; });
    node.hold("sendtoaddress");
    ASSERT_TRUE(outbox().send("Tdest", 1, false));
    // Starting the send notified once, with the status sending.
    EXPECT_EQ(seen, 1);
    outbox().removeObserver(id); // the screen went away
    node.release();
    awaitOutcome();
    // Removed before the answer arrived, the observer hears nothing of the success.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(outbox().outcome().status, Status::succeeded);
}

} // namespace
} // namespace plr::testing
