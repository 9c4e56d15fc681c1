/*
 * Turns the wallet's figures into the five plain texts the tab pages show. Each text is computed
 * afresh from the wallet on every read. The constructor only relays each wallet change signal to
 * the matching text's signal, so QML reads that text again. Without a wallet, every text falls
 * back to a fixed default.
 */
#include "screens/wallet/placeholder_pages_model.h"

#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "state/amount_text.h"

namespace plr {

PlaceholderPagesModel::PlaceholderPagesModel(QObject* parent)
    : PlaceholderPagesModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr,
                            parent) {}

PlaceholderPagesModel::PlaceholderPagesModel(WalletModel* wallet, QObject* parent)
    : QObject(parent), wallet_(wallet) {
    // With no wallet there are no signals to relay, and the texts stay at their defaults: a zero
    // balance, no pending line and "0 transactions".
    if (!wallet)
        return;
    connect(wallet, &WalletModel::balanceChanged, this, &PlaceholderPagesModel::balanceTextChanged);
    connect(wallet, &WalletModel::unconfirmedBalanceChanged, this,
            &PlaceholderPagesModel::pendingTextChanged);
    connect(wallet, &WalletModel::errorMessageChanged, this,
            &PlaceholderPagesModel::errorTextChanged);
    connect(wallet, &WalletModel::receiveAddressChanged, this,
            &PlaceholderPagesModel::receiveTextChanged);
    connect(wallet, &WalletModel::transactionsChanged, this,
            &PlaceholderPagesModel::historyTextChanged);
}

QString PlaceholderPagesModel::balanceText() const {
    return QString::fromStdString(plrCoinText(wallet_ ? wallet_->balance() : 0));
}

QString PlaceholderPagesModel::pendingText() const {
    // A pending figure of exactly 0, which includes the no-wallet case, hides the line.
    const double pending = wallet_ ? wallet_->unconfirmedBalance() : 0;
    return pending == 0 ? QString()
                        : tr("Pending: %1").arg(QString::fromStdString(plrCoinText(pending)));
}

QString PlaceholderPagesModel::errorText() const {
    return wallet_ ? wallet_->errorMessage() : QString();
}

QString PlaceholderPagesModel::receiveText() const {
    return wallet_ ? wallet_->receiveAddress() : QString();
}

QString PlaceholderPagesModel::historyText() const {
    const int count = wallet_ ? wallet_->transactionCount() : 0;
    // Only exactly one takes the singular: 0 gives "0 transactions" and 3 gives "3 transactions".
    return count == 1 ? tr("1 transaction") : tr("%1 transactions").arg(count);
}

} // namespace plr
