/*
 * Tests SendModel through the SendTest fixture: each test builds a model over the fixture's wallet
 * and outbox, sets fields as the screen would, then checks flags, texts and the requests the node
 * received. The usual order is setToAddress and setAmountText, requestSend to open the
 * confirmation, confirm to start the send, awaitOutcome to let it finish, then dismissResult.
 * node.hold and node.release keep a sendtoaddress request pending so a test can act mid-send. The
 * outbox, shared by every model made from core(), carries a send and its result from a destroyed
 * model to a new one.
 */
#include "screens/wallet/send_fixture.h"

#include <QSignalSpy>

namespace plr::testing {
namespace {

using nlohmann::json;

// With a balance of 0.5, amounts must be positive plain decimals with at most eight places and no
// more than the balance. Spaces, commas, hex floats, inf and nan are all refused; an exponent such
// as 1e-3 is accepted.
TEST_F(SendTest, CanSendNeedsAnAddressAndAnAmountTheNodeTakesUpToTheBalance) {
    setBalance(0.5);
    struct Case {
        const char* address;
        const char* amount;
        bool canSend;
    };
    // 0.50000001 is one unit of the eighth decimal over the balance. The address only has to be
    // non-empty: " " passes.
    const Case cases[] = {
        {"Tdest", "0.5", true}, // the whole balance is allowed
        {"Tdest", "0.50000001", false},
        {"Tdest", "0.25", true},
        {"Tdest", "1e-3", true},
        {"Tdest", " 1", false},
        {"Tdest", "0.1 ", false},
        {"Tdest", "1,5", false},
        {"Tdest", "", false},
        {"Tdest", "0x1p-3", false},
        {"Tdest", "inf", false},
        {"Tdest", "nan", false},
        {"Tdest", "0.123456789", false}, // the node would refuse it; never rounded
        {"Tdest", "-1", false},
        {"Tdest", "0", false},
        {"", "0.25", false},
        {" ", "0.25", true}, // the node judges the address
    };
    auto model = makeModel();
    // Each case reuses one model, so a case's result must not depend on the previous case's
    // fields.
    for (const auto& c : cases) {
        model->setToAddress(c.address);
        model->setAmountText(c.amount);
        // Quotes around the address and amount make whitespace-only and empty cases tell apart in
        // the failure message.
        EXPECT_EQ(model->canSend(), c.canSend) << '"' << c.address << "\" \"" << c.amount << '"';
        // sendEnabled must agree with canSend whenever nothing is sending or showing.
        EXPECT_EQ(model->sendEnabled(), c.canSend);
    }
}

TEST_F(SendTest, SendMaxFillsTheBalanceAndTheConfirmationSaysTheFeeComesOutOfIt) {
    setBalance(0);
    auto model = makeModel();
    // No Max button at zero balance.
    EXPECT_FALSE(model->showSendMax());
    setBalance(3);
    // The same model follows the balance change to 3; no new model is needed.
    EXPECT_TRUE(model->showSendMax());
    EXPECT_EQ(model->sendMaxTitle(), "Send Max (3.00000000 PLR)");
    model->sendMax();
    // Max writes the balance with eight decimals.
    EXPECT_EQ(model->amountText(), "3.00000000");

    model->setToAddress("Tdest");
    model->requestSend();
    ASSERT_TRUE(model->showConfirm());
    EXPECT_EQ(model->confirmMessage(), "Send 3.00000000 PLR to\nTdest");
    EXPECT_FALSE(model->confirmFeeNote().isEmpty());
    model->confirm();
    awaitOutcome();
    // A Max send carries five parameters, ending in true, which goes with the fee being taken out
    // of the amount as resultDetail says. A non-Max send carries only the address and amount.
    EXPECT_EQ(sentParams(), json::array({"Tdest", 3, "", "", true}));
    EXPECT_EQ(model->resultDetail(), "The network fee was taken out of the amount.");
    model->dismissResult();

    // A smaller amount: the fee comes on top, and the confirmation says nothing of it.
    model->setToAddress("A");
    // 2 is below the balance of 3, so the fee is added on top and there is no fee note.
    model->setAmountText("2");
    model->requestSend();
    EXPECT_EQ(model->confirmMessage(), "Send 2.00000000 PLR to\nA");
    EXPECT_EQ(model->confirmFeeNote(), "");
}

// The confirmation's content is fixed at requestSend: later edits and a payment link do not change
// what is sent.
TEST_F(SendTest, WhatTheConfirmationShowsIsWhatIsSentWhateverArrivesMeanwhile) {
    auto model = makeModel();
    QSignalSpy taken(model.get(), &SendModel::prefillTaken);
    model->setToAddress("Tconfirmed");
    model->setAmountText("1.25");
    model->requestSend();
    ASSERT_TRUE(model->showConfirm());

    // A payment link arrives, and the fields change under the open dialog.
    model->setPrefillAddress("Tlinked");
    model->setAmountText("9");
    EXPECT_EQ(taken.count(), 0);
    EXPECT_EQ(model->confirmMessage(), "Send 1.25000000 PLR to\nTconfirmed");

    node.hold("sendtoaddress");
    model->confirm();
    EXPECT_TRUE(model->isSending());
    // While sending, the form cannot start a second send.
    EXPECT_FALSE(model->sendEnabled());
    EXPECT_EQ(taken.count(), 0) << "the link waits while sending";
    node.release();
    awaitOutcome();
    // Only the address and amount are sent; the 9 typed later is ignored.
    EXPECT_EQ(sentParams(), json::array({"Tconfirmed", 1.25}));
    EXPECT_EQ(taken.count(), 0) << "and while the result shows";

    model->dismissResult();
    // Dismissing applies the held link: the address becomes Tlinked, the prefill clears and
    // prefillTaken fires once.
    EXPECT_EQ(taken.count(), 1);
    EXPECT_EQ(model->toAddress(), "Tlinked");
    EXPECT_EQ(model->prefillAddress(), "");
}

TEST_F(SendTest, OneConfirmationSendsOnce) {
    auto model = makeModel();
    model->setToAddress("Tdest");
    model->setAmountText("1");
    // Confirm without an open dialog does nothing.
    model->confirm(); // no dialog open
    EXPECT_FALSE(model->isSending());

    node.hold("sendtoaddress");
    model->requestSend();
    model->confirm(); // Enter
    model->confirm(); // and a click on Send
    model->requestSend();
    // The extra confirms and the second requestSend/confirm pair all happen while the first send
    // is held; the final count of 1 shows none of them sent again.
    model->confirm();
    EXPECT_FALSE(model->showConfirm());
    node.release();
    awaitOutcome();
    EXPECT_EQ(node.count("sendtoaddress"), 1u);
}

// Three node behaviours are tested: an answer, an RPC error, and a dropped connection. Only the
// answer clears the fields on dismiss. The answer and the drop both refresh the balance; the
// refusal does not.
TEST_F(SendTest, EachOutcomeHasItsDialogAndOnlySuccessClearsTheFields) {
    struct Case {
        const char* name;
        std::function<void(FakeNode&)> node;
        QString title;
        QString message; // empty: a transport text
        bool refreshes;
        bool clears;
    };
    const Case cases[] = {
        {"paid", [](FakeNode& n) { n.answer("sendtoaddress", "f00d"); }, "Sent!",
         "Transaction ID:\nf00d", true, true},
        {"refused", [](FakeNode& n) { n.fail("sendtoaddress", -5, "Invalid Litecoin address"); },
         "Error", "RPC Error: Invalid Litecoin address", false, false},
        {"dropped", [](FakeNode& n) { n.drop("sendtoaddress"); }, "Status Unknown",
         "Send status unknown \u2014 check History before sending again", true, false},
    };
    for (const auto& c : cases) {
        // Each case configures the shared node before it makes a fresh model.
        c.node(node);
        auto model = makeModel();
        model->setToAddress("Tdest");
        model->setAmountText("1.5");
        // Counting getwalletinfo calls before and after shows whether the outcome refreshed the
        // balance.
        const size_t balanceCallsBefore = node.count("getwalletinfo");
        model->requestSend();
        model->confirm();
        awaitOutcome();
        // Runs the refresh the outcome started, so the count includes it.
        settle();
        const bool refreshed = node.count("getwalletinfo") > balanceCallsBefore;
        EXPECT_TRUE(model->showResult()) << c.name;
        EXPECT_EQ(model->resultTitle(), c.title) << c.name;
        EXPECT_EQ(model->resultMessage(), c.message) << c.name;
        EXPECT_EQ(model->resultSuccess(), c.title == "Sent!");
        EXPECT_EQ(model->resultTxid(), c.title == "Sent!" ? "f00d" : "");
        // Only an unknown outcome must carry a detail: the transport's own text.
        if (c.title == "Status Unknown") {
            EXPECT_FALSE(model->resultDetail().isEmpty()) << "what the transport saw";
        }
        EXPECT_EQ(refreshed, c.refreshes) << c.name;
        EXPECT_FALSE(model->sendEnabled()) << "no new send while the result shows";

        model->dismissResult();
        EXPECT_FALSE(model->showResult());
        // A failed or unknown send keeps the fields, so the person can check History and retry
        // without retyping.
        EXPECT_EQ(model->toAddress(), c.clears ? "" : "Tdest") << c.name;
        EXPECT_EQ(model->amountText(), c.clears ? "" : "1.5") << c.name;
    }
}

// Leaving the tab or locking destroys the screen; the send goes on and its outcome waits.
TEST_F(SendTest, AScreenMadeAfterTheSendStartedShowsItsOutcome) {
    auto model = makeModel();
    model->setToAddress("Tdest");
    model->setAmountText("2");
    node.hold("sendtoaddress");
    model->requestSend();
    model->confirm();
    // Destroying the model mid-send leaves the request running in the outbox.
    model.reset();

    // The new model shows the send in flight with its fields; the amount comes back normalised, so
    // "2" becomes "2.00000000".
    model = makeModel();
    EXPECT_TRUE(model->isSending());
    EXPECT_EQ(model->toAddress(), "Tdest");
    EXPECT_EQ(model->amountText(), "2.00000000");
    QSignalSpy stage(model.get(), &SendModel::stageChanged);
    node.release();
    awaitOutcome();
    // The new model, not the destroyed one, reports the outcome.
    EXPECT_GT(stage.count(), 0);
    EXPECT_EQ(model->resultTitle(), "Sent!");
    model.reset();

    model = makeModel(); // not yet acknowledged: shown again
    EXPECT_TRUE(model->showResult());
    // Dismissing acknowledges the result: the next model shows nothing and the fields stay empty.
    model->dismissResult();
    EXPECT_EQ(model->toAddress(), "");
    model = makeModel();
    EXPECT_FALSE(model->showResult());
    EXPECT_EQ(model->toAddress(), "");
}

// An empty clipboard leaves the address as it was. Otherwise surrounding spaces, tabs and newlines
// are trimmed.
TEST_F(SendTest, PasteTrimsTheClipboardAndAnEmptyOneChangesNothing) {
    auto model = makeModel();
    model->setToAddress("Tkept");
    QGuiApplication::clipboard()->setText("");
    model->paste();
    EXPECT_EQ(model->toAddress(), "Tkept");
    QGuiApplication::clipboard()->setText(" \tTpasted  \n");
    model->paste();
    EXPECT_EQ(model->toAddress(), "Tpasted");
}

TEST_F(SendTest, AnAddressPresentBeforeTheScreenAppearsIsTakenOnce) {
    SendModel model(*wallet, core().outbox());
    QSignalSpy taken(&model, &SendModel::prefillTaken);
    // A prefill set before appear() waits for it.
    model.setPrefillAddress("Tscanned");
    EXPECT_EQ(model.toAddress(), "");
    model.appear();
    EXPECT_EQ(model.toAddress(), "Tscanned");
    EXPECT_EQ(taken.count(), 1);
    model.setToAddress("Tedited");
    model.setPrefillAddress(""); // the main screen cleared its copy
    // After the prefill was taken and then cleared, appearing again keeps the edited address.
    model.appear();
    EXPECT_EQ(model.toAddress(), "Tedited");
    model.setPrefillAddress("Tnext");
    // Once the screen has appeared, a new prefill replaces even an edited address at once.
    EXPECT_EQ(model.toAddress(), "Tnext");
    EXPECT_EQ(taken.count(), 2);
}

TEST_F(SendTest, TheTransactionIdCanBeCopied) {
    auto model = makeModel();
    model->setToAddress("Tdest");
    model->setAmountText("1");
    model->requestSend();
    model->confirm();
    awaitOutcome();
    // copyTxid puts the result's id on the clipboard and sets txidCopied; dismissing the result
    // clears the flag.
    model->copyTxid();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "f00d");
    EXPECT_TRUE(model->txidCopied());
    model->dismissResult();
    EXPECT_FALSE(model->txidCopied());
}

} // namespace
} // namespace plr::testing
