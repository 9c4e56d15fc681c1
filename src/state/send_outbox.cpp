/*
 * Runs one send at a time through WalletState and keeps its outcome for screens to read later.
 * send() marks the outcome as sending with a fresh serial. It then hands the wallet a completion
 * that holds this outbox weakly. finish() applies the answer only if its serial still matches and
 * the status is still sending. acknowledge() returns a settled outcome to idle, and changed()
 * tells the observers after each change.
 */
#include "state/send_outbox.h"

namespace plr {

SendOutbox::SendOutbox(std::weak_ptr<WalletState> wallet) : wallet_(std::move(wallet)) {}

bool SendOutbox::send(const std::string& address, double amount, bool feeFromAmount) {
    auto wallet = wallet_.lock();
    if (!wallet || isSending())
        return false;
    // Marked before the node is asked: a second confirmation arriving meanwhile is refused.
    outcome_ = Outcome{Status::sending, address, amount, feeFromAmount, {}, {}, nextSerial_++};
    changed();
    std::weak_ptr<SendOutbox> weak = weak_from_this();
    const uint64_t serial = outcome_.serial;
    // The completion carries the serial of this send, and if the outbox is gone by then the answer
    // is simply dropped.
    wallet->sendCoins(address, amount, feeFromAmount, [weak, serial](Result<std::string> result) {
        if (auto self = weak.lock())
            self->finish(serial, std::move(result));
    });
    return true;
}

void SendOutbox::finish(uint64_t serial, Result<std::string> result) {
    // An answer for an earlier serial, or one arriving after this send already ended, is ignored.
    if (serial != outcome_.serial || !isSending())
        return;
    bool refresh = true;
    if (result) {
        outcome_.status = Status::succeeded;
        outcome_.txid = result.value();
    } else if (result.error().outcomeUnknown()) {
        // The request went out and no answer came back: History tells whether it was paid.
        outcome_.status = Status::unknown;
        outcome_.message = result.error().errorDescription();
    } else {
        outcome_.status = Status::failed;
        outcome_.message = result.error().errorDescription();
        // Only a plain failure skips the wallet refresh; succeeded and unknown both ask for one.
        refresh = false;
    }
    changed();
    if (auto wallet = wallet_.lock(); wallet && refresh)
        wallet->refresh();
}

void SendOutbox::acknowledge() {
    if (isSending() || outcome_.status == Status::idle)
        return;
    outcome_.status = Status::idle;
    changed();
}

int SendOutbox::addObserver(std::function<void()> observer) {
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void SendOutbox::removeObserver(int id) {
    observers_.erase(id);
}

void SendOutbox::changed() {
    // A copy: an observer may remove itself or others.
    const auto observers = observers_;
    // Skips an observer removed by one that ran earlier in this same pass.
    for (const auto& [id, observer] : observers)
        if (observers_.count(id))
            observer();
}

} // namespace plr
