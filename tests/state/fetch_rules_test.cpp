/*
 * Tests how WalletState turns node answers into its figures. StateTest's scripted node answers or
 * fails each RPC method, and settle() lets the queued answers be applied. The tests cover how the
 * balance is built, the order of transactions, the two sources of the connection count, which
 * failures set errorMessage, and the order of observer calls.
 */
#include "state/state_fixture.h"

namespace plr::testing {
namespace {

using nlohmann::json;
using Field = WalletState::Field;

class FetchRules : public StateTest {};

// The balance shown is balance plus unconfirmed_balance. For example, 10.0 and 2.5 give 12.5, and
// a pending amount of -1.5 gives 8.5. A missing or null pending amount counts as zero, and an
// integer balance reads as a double.
TEST_F(FetchRules, BalanceIncludesThePendingAmount) {
    struct Case {
        json info;
        double balance, pending;
    };
    const Case cases[] = {
        {{{"balance", 10.0}, {"unconfirmed_balance", 2.5}}, 12.5, 2.5},
        {{{"balance", 10.0}}, 10.0, 0},
        {{{"balance", 10.0}, {"unconfirmed_balance", nullptr}}, 10.0, 0},
        {{{"balance", 10.0}, {"unconfirmed_balance", -1.5}}, 8.5, -1.5},
        {{{"balance", 7}}, 7.0, 0},
    };
    for (const auto& c : cases) {
        node.answer("getwalletinfo", c.info);
        state().fetchBalance();
        settle();
        EXPECT_EQ(state().balance(), c.balance) << c.info;
        EXPECT_EQ(state().unconfirmedBalance(), c.pending) << c.info;
    }
}

// Positions a, b, c come back as c, b, a even though their times would sort them b, c, a.
TEST_F(FetchRules, TransactionsAreReversedNotSorted) {
    // Times out of order: the store reverses positions and ignores time.
    auto a = transactionJson("a", "receive", 1), b = transactionJson("b", "send", -2),
         c = transactionJson("c", "generate", 50);
    a["time"] = 300;
    b["time"] = 100;
    c["time"] = 200;
    node.answer("listtransactions", json::array({a, b, c}));
    state().fetchTransactions();
    settle();
    std::vector<std::string> ids;
    for (const auto& tx : state().transactions())
        ids.push_back(tx.txid);
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "a"}));

    const auto request = json::parse(node.requestsFor("listtransactions")[0].body);
    // The request asks for "*", 100, 0, true; the test checks this exact list.
    EXPECT_EQ(request["params"], json::array({"*", 100, 0, true}));

    // An empty list replaces the earlier one instead of being ignored.
    node.answer("listtransactions", json::array());
    state().fetchTransactions();
    settle();
    EXPECT_TRUE(state().transactions().empty());
}

TEST_F(FetchRules, ConnectionsFollowTwoRules) {
    struct Case {
        int64_t reported; // -1: the request fails
        int64_t afterChainInfo, afterPeers;
    };
    const int64_t before = 7;
    // For example, the row {0, 0, 1} means chain info reports zero peers and fetchPeers then shows
    // one. The row {-1, 7, 0} means a failed network call leaves chain info's earlier 7 untouched,
    // while fetchPeers sets 0.
    const Case cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}, {-1, before, 0}};
    auto reportConnections = [&](int64_t count) {
        if (count < 0)
            node.fail("getnetworkinfo", -32603, "Internal error");
        else
            node.answer("getnetworkinfo",
                        {{"version", 1}, {"subversion", "/x/"}, {"connections", count}});
    };
    for (const auto& c : cases) {
        // Each row first brings the count back to 7 with a good answer, so every row starts from
        // the same figure.
        reportConnections(before);
        state().fetchChainInfo();
        settle();
        ASSERT_EQ(state().connections(), before);

        reportConnections(c.reported);
        state().fetchChainInfo();
        settle();
        EXPECT_EQ(state().connections(), c.afterChainInfo) << "reported " << c.reported;
        state().fetchPeers();
        settle();
        EXPECT_EQ(state().connections(), c.afterPeers) << "reported " << c.reported;
    }
}

// Chain info and peer failures leave errorMessage empty and blockCount at 0. Transaction and
// balance failures set it, with the prefix "RPC Error: ".
TEST_F(FetchRules, OnlyBalanceAndHistoryFailuresReachErrorMessage) {
    node.fail("getblockchaininfo", -28, "Loading block index...");
    node.fail("getnetworkinfo", -28, "Loading block index...");
    state().fetchChainInfo();
    state().fetchPeers();
    settle();
    EXPECT_FALSE(state().errorMessage());
    EXPECT_EQ(state().blockCount(), 0);

    node.fail("listtransactions", -18, "Requested wallet does not exist or is not loaded");
    state().fetchTransactions();
    settle();
    EXPECT_EQ(state().errorMessage(),
              "RPC Error: Requested wallet does not exist or is not loaded");

    node.fail("getwalletinfo", -4, "Wallet is busy");
    state().fetchBalance();
    settle();
    EXPECT_EQ(state().errorMessage(), "RPC Error: Wallet is busy");
}

TEST_F(FetchRules, ErrorMessageStaysAfterASuccess) {
    node.fail("getwalletinfo", -4, "Wallet is busy");
    state().fetchBalance();
    settle();
    ASSERT_EQ(state().errorMessage(), "RPC Error: Wallet is busy");

    // A later good answer updates the balance but does not clear the earlier message.
    node.answer("getwalletinfo", {{"balance", 3.0}});
    state().fetchBalance();
    settle();
    EXPECT_EQ(state().balance(), 3.0);
    EXPECT_EQ(state().errorMessage(), "RPC Error: Wallet is busy");
}

TEST_F(FetchRules, ObserversHearEveryAssignmentBeforeAndAfter) {
    std::vector<std::pair<Field, double>> will, did;
    // Will-observers read the value before each assignment and did-observers read it after.
    // fetchBalance assigns balance and then unconfirmedBalance, so the first will-call sees 0 and
    // every later call sees 12.5.
    state().addWillChangeObserver([&](Field f) { will.emplace_back(f, state().balance()); });
    const int id =
        state().addDidChangeObserver([&](Field f) { did.emplace_back(f, state().balance()); });

    state().fetchBalance();
    settle();
    state().fetchBalance(); // the same answer: still an assignment, still heard
    settle();
    using P = std::pair<Field, double>;
    EXPECT_EQ(will, (std::vector<P>{{Field::balance, 0},
                                    {Field::unconfirmedBalance, 12.5},
                                    {Field::balance, 12.5},
                                    {Field::unconfirmedBalance, 12.5}}));
    EXPECT_EQ(did, (std::vector<P>{{Field::balance, 12.5},
                                   {Field::unconfirmedBalance, 12.5},
                                   {Field::balance, 12.5},
                                   {Field::unconfirmedBalance, 12.5}}));

    // Removing the did-observer by its id stops its calls. The will-observer still hears the
    // receive-address assignment.
    state().removeObserver(id);
    state().setReceiveAddress("");
    EXPECT_EQ(did.size(), 4u);
    EXPECT_EQ(will.back().first, Field::receiveAddress);
}

} // namespace
} // namespace plr::testing
