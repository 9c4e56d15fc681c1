#pragma once

#include "state/wallet_state.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace plr {

// The last send and how it ended, kept apart from the screen that started it: a tab switch or a
// lock while the node works must not lose the outcome. An answer that never came after the
// request went out is an unknown outcome, not a failure: the node may have paid. Lives on the
// main queue; create with std::make_shared, since the completion holds it weakly.
class SendOutbox : public std::enable_shared_from_this<SendOutbox> {
public:
    enum class Status { idle, sending, succeeded, failed, unknown };

    struct Outcome {
        Status status = Status::idle;
        std::string address; // exactly what went out
        double amount = 0;
        bool feeFromAmount = false;
        std::string txid;    // succeeded
        std::string message; // failed: the error's text; unknown: what the transport saw
        uint64_t serial = 0; // one per send, so a screen can tell a new outcome from one it showed
    };

    explicit SendOutbox(std::weak_ptr<WalletState> wallet);
    SendOutbox(const SendOutbox&) = delete;
    SendOutbox& operator=(const SendOutbox&) = delete;

    const Outcome& outcome() const { return outcome_; }
    bool isSending() const { return outcome_.status == Status::sending; }

    // Marks the send started, then asks the node, with the fee taken out of the amount when
    // `feeFromAmount` (as the confirmation said). Refused (false, nothing sent) while a send is in
    // flight or when the wallet is gone. A success or an unknown outcome refreshes the wallet.
    bool send(const std::string& address, double amount, bool feeFromAmount);
    // The outcome was seen: back to idle. Ignored while sending.
    void acknowledge();

    // Runs on the main queue after every change of the outcome.
    int addObserver(std::function<void()> observer);
    void removeObserver(int id);

private:
    void finish(uint64_t serial, Result<std::string> result);
    void changed();

    std::weak_ptr<WalletState> wallet_;
    Outcome outcome_;
    uint64_t nextSerial_ = 1;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 1;
};

} // namespace plr
