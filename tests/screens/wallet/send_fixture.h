#pragma once

#include "app/wallet_model.h"
#include "screens/wallet/send_model.h"
#include "state/send_outbox.h"
#include "state/state_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
// Failures show the text, not its UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace plr::testing {

// The Send screen's model over a real wallet core, a stand-in node on loopback HTTPS, and
// virtual time.
class SendTest : public StateTest {
protected:
    void SetUp() override {
        wallet = std::make_unique<WalletModel>(core().walletPtr());
        setBalance(10);
    }
    void TearDown() override {
        node.release();
        wallet.reset();
    }

    std::unique_ptr<SendModel> makeModel() {
        auto model = std::make_unique<SendModel>(*wallet, core().outbox());
        model->appear();
        return model;
    }
    void setBalance(double balance) {
        node.answer("getwalletinfo", {{"balance", balance}, {"unconfirmed_balance", 0}});
        state().fetchBalance();
        settle();
    }
    // Runs the main queue until no send is in flight.
    void awaitOutcome() {
        ASSERT_TRUE(eventually([&] { return !core().outbox().isSending(); }));
    }
    nlohmann::json sentParams(size_t index = 0) {
        const auto sent = node.requestsFor("sendtoaddress");
        return index < sent.size() ? nlohmann::json::parse(sent[index].body)["params"]
                                   : nlohmann::json();
    }

    std::unique_ptr<WalletModel> wallet;
};

} // namespace plr::testing
