/*
 * Formats the wallet model's balance, pending amount and error for QML, and forwards the model's
 * change signals as its own text-changed signals. Without a wallet, the texts fall back to a zero
 * balance and empty strings.
 */
#include "app/home_placeholder_model.h"

#include "app/pelorin_app.h"
#include "app/wallet_model.h"

namespace plr {

HomePlaceholderModel::HomePlaceholderModel(QObject* parent)
    : HomePlaceholderModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr,
                           parent) {}

HomePlaceholderModel::HomePlaceholderModel(WalletModel* wallet, QObject* parent)
    : QObject(parent), wallet_(wallet) {
    // Without a wallet nothing is connected, so the texts never announce a change.
    if (!wallet)
        return;
    connect(wallet, &WalletModel::balanceChanged, this, &HomePlaceholderModel::balanceTextChanged);
    connect(wallet, &WalletModel::unconfirmedBalanceChanged, this,
            &HomePlaceholderModel::pendingTextChanged);
    connect(wallet, &WalletModel::errorMessageChanged, this,
            &HomePlaceholderModel::errorTextChanged);
}

QString HomePlaceholderModel::formatCoins(double coins) {
    return QString::asprintf("PLR %.8f", coins);
}

QString HomePlaceholderModel::balanceText() const {
    // wallet_ is a guarded pointer, so a wallet destroyed later reads as 0 here instead of
    // dangling.
    return formatCoins(wallet_ ? wallet_->balance() : 0);
}

QString HomePlaceholderModel::pendingText() const {
    const double pending = wallet_ ? wallet_->unconfirmedBalance() : 0;
    // Only an exact zero hides the line. For example, 0.5 gives "Pending: PLR 0.50000000".
    return pending == 0 ? QString() : "Pending: " + formatCoins(pending);
}

QString HomePlaceholderModel::errorText() const {
    return wallet_ ? wallet_->errorMessage() : QString();
}

} // namespace plr
