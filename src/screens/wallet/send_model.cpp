/*
 * Backs the Send screen's QML properties. The user fills in recipient and amount, requestSend
 * copies them into a confirmation, and confirm hands that copy to the shared outbox. The outbox
 * holds the send's status and outcome, so every result property reads from it, and an observer
 * registered at construction turns each outbox change into stageChanged. canSend is cached in
 * canSend_ and recomputed whenever a field or the balance changes, so sendEnabled and its signal
 * stay in step. A prefilled address waits until appear() has run and nothing is being confirmed or
 * sent, and then replaces the recipient once.
 */
#include "screens/wallet/send_model.h"

#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "state/amount_text.h"
#include "state/send_outbox.h"
#include "state/wallet_core.h"
#include "state/wallet_state.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plr {
namespace {

using Status = SendOutbox::Status;

// Eight-decimal text for QML: 2.5 gives "2.50000000".
QString coinQText(double coins) {
    return QString::fromStdString(coinText(coins));
}

} // namespace

SendModel::SendModel(QObject* parent)
    : SendModel(*PelorinApp::current()->wallet(), PelorinApp::current()->core()->outbox(), parent) {
}

SendModel::SendModel(WalletModel& wallet, SendOutbox& outbox, QObject* parent)
    : QObject(parent), wallet_(&wallet), outbox_(outbox) {
    // A new balance can make the typed amount fit or exceed it, so canSend is checked again.
    connect(&wallet, &WalletModel::balanceChanged, this, [this] {
        emit balanceChanged();
        updateCanSend();
    });
    // The id is kept so the destructor can unregister this callback, which captures this.
    observer_ = outbox_.addObserver([this] { outboxChanged(); });
    // A send started by an earlier screen: show what went out, and its outcome when it comes.
    if (outbox_.outcome().status != Status::idle) {
        toAddress_ = QString::fromStdString(outbox_.outcome().address);
        amountText_ = coinQText(outbox_.outcome().amount);
    }
    // Sets canSend_ from the fields, including any restored just above.
    updateCanSend();
}

SendModel::~SendModel() {
    outbox_.removeObserver(observer_);
}

void SendModel::setPrefillAddress(const QString& address) {
    if (address == prefillAddress_)
        return;
    prefillAddress_ = address;
    emit prefillAddressChanged();
    // takePrefill may move the address into the recipient at once, if the screen has appeared and
    // is idle.
    takePrefill();
}

void SendModel::setToAddress(const QString& address) {
    if (address == toAddress_)
        return;
    toAddress_ = address;
    emit toAddressChanged();
    updateCanSend();
}

void SendModel::setAmountText(const QString& text) {
    if (text == amountText_)
        return;
    amountText_ = text;
    emit amountTextChanged();
    updateCanSend();
}

bool SendModel::canSend() const {
    if (toAddress_.isEmpty() || !wallet_)
        return false;
    const auto amount = parseCoinAmount(amountText_.toStdString());
    // Compared in whole satoshis: with a balance of 1.0, "1.00000001" gives 100000001 > 100000000
    // and is refused, and "0" fails the check against 0.
    return amount && *amount > 0 && satoshis(*amount) <= satoshis(wallet_->balance());
}

bool SendModel::isSending() const {
    return outbox_.isSending();
}

bool SendModel::sendEnabled() const {
    // Uses the cached canSend_ rather than parsing again.
    return canSend_ && isIdle();
}

bool SendModel::showSendMax() const {
    return wallet_ && wallet_->balance() > 0;
}

QString SendModel::sendMaxTitle() const {
    return tr("Send Max (%1 PLR)").arg(coinQText(wallet_ ? wallet_->balance() : 0));
}

QString SendModel::confirmMessage() const {
    return tr("Send %1 PLR to\n%2").arg(coinQText(confirmAmount_), confirmAddress_);
}

QString SendModel::confirmFeeNote() const {
    // Empty unless the confirmed amount is the whole balance, so the dialog then shows no note.
    if (!confirmFeeFromAmount_)
        return {};
    return tr("This is the whole balance: the network fee comes out of this amount, so the "
              "recipient gets a little less.");
}

bool SendModel::showResult() const {
    const Status status = outbox_.outcome().status;
    // idle and sending show no result panel.
    return status == Status::succeeded || status == Status::failed || status == Status::unknown;
}

bool SendModel::resultSuccess() const {
    return outbox_.outcome().status == Status::succeeded;
}

QString SendModel::resultTitle() const {
    switch (outbox_.outcome().status) {
    case Status::succeeded:
        return tr("Sent!");
    case Status::unknown:
        return tr("Status Unknown");
    case Status::failed:
        return tr("Error");
    case Status::idle:
    case Status::sending:
        break;
    }
    return {};
}

QString SendModel::resultMessage() const {
    const auto& outcome = outbox_.outcome();
    switch (outcome.status) {
    case Status::succeeded:
        return tr("Transaction ID:\n%1").arg(QString::fromStdString(outcome.txid));
    case Status::unknown:
        return tr("Send status unknown \u2014 check History before sending again");
    case Status::failed:
        return QString::fromStdString(outcome.message);
    case Status::idle:
    case Status::sending:
        break;
    }
    return {};
}

QString SendModel::resultDetail() const {
    const auto& outcome = outbox_.outcome();
    if (outcome.status == Status::unknown)
        return QString::fromStdString(outcome.message);
    if (outcome.status == Status::succeeded && outcome.feeFromAmount)
        return tr("The network fee was taken out of the amount.");
    return {};
}

QString SendModel::resultTxid() const {
    return resultSuccess() ? QString::fromStdString(outbox_.outcome().txid) : QString();
}

void SendModel::appear() {
    appeared_ = true;
    takePrefill();
}

void SendModel::paste() {
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (text.isEmpty())
        return;
    setToAddress(text);
}

void SendModel::sendMax() {
    // Same rule as showSendMax: no wallet, or a balance of 0 or less, leaves the amount as it is.
    if (!wallet_ || !(wallet_->balance() > 0))
        return;
    setAmountText(coinQText(wallet_->balance()));
}

void SendModel::requestSend() {
    if (!sendEnabled())
        return;
    // From here on the fields may change (a paste, a link): the dialog and the send do not.
    confirmAddress_ = toAddress_;
    // sendEnabled requires canSend_, which is true only after this same text parsed, so the
    // optional holds a value here.
    confirmAmount_ = *parseCoinAmount(amountText_.toStdString());
    confirmFeeFromAmount_ = wallet_->state().sendsWholeBalance(confirmAmount_);
    showConfirm_ = true;
    emit stageChanged();
}

void SendModel::cancelConfirm() {
    if (!showConfirm_)
        return;
    showConfirm_ = false;
    emit stageChanged();
    takePrefill();
}

void SendModel::confirm() {
    // A second tap, or a send already under way, does nothing: each confirmation sends at most
    // once.
    if (!showConfirm_ || outbox_.isSending())
        return;
    // The dialog flag is cleared first. When send returns false, stageChanged is emitted here so
    // the view sees the dialog closed; otherwise the outbox's notification arrives through
    // outboxChanged.
    showConfirm_ = false;
    // The outbox marks the send started before it asks the node, and tells us.
    if (!outbox_.send(confirmAddress_.toStdString(), confirmAmount_, confirmFeeFromAmount_))
        emit stageChanged();
}

void SendModel::dismissResult() {
    if (!showResult())
        return;
    // Only a success clears the fields. After a failure or an unknown outcome they stay, for a
    // retry or a check.
    if (resultSuccess()) {
        setToAddress({});
        setAmountText({});
    }
    if (txidCopied_) {
        txidCopied_ = false;
        emit txidCopiedChanged();
    }
    outbox_.acknowledge();
}

void SendModel::copyTxid() {
    const QString txid = resultTxid();
    if (txid.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(txid);
    // The signal fires only on the first copy of each result.
    if (!txidCopied_) {
        txidCopied_ = true;
        emit txidCopiedChanged();
    }
}

bool SendModel::isIdle() const {
    // Idle means no open dialog and an idle outbox, so a shown result or a running send both block
    // a prefill and the Send button.
    return !showConfirm_ && outbox_.outcome().status == Status::idle;
}

void SendModel::takePrefill() {
    // A link or scan during the confirmation or the send waits: what is confirmed is what is sent.
    if (!appeared_ || prefillAddress_.isEmpty() || !isIdle())
        return;
    setToAddress(prefillAddress_);
    // Taken once: the main screen clears its copy, which comes back here as an empty text.
    prefillAddress_.clear();
    emit prefillAddressChanged();
    emit prefillTaken();
}

void SendModel::outboxChanged() {
    // Any outbox change can alter every stage property, and a return to idle lets a waiting
    // prefill in.
    emit stageChanged();
    takePrefill();
}

void SendModel::updateCanSend() {
    const bool can = canSend();
    // canSendChanged and stageChanged fire only when the value actually flips.
    if (can == canSend_)
        return;
    canSend_ = can;
    emit canSendChanged();
    emit stageChanged(); // sendEnabled follows canSend
}

} // namespace plr
