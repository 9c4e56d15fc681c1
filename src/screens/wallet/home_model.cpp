/*
 * Gives the dashboard its texts by reading the wallet's figures on each property read. The
 * wallet's signals are relayed as this object's change signals, so bindings know when to read
 * again. The static fiatLineFor and pendingFor format given figures, and the instance getters only
 * supply the wallet's values to them. Copying the address sets addressCopied and posts a reset
 * through the scheduler after kCopiedFor seconds. Every getter handles a missing wallet.
 */
#include "screens/wallet/home_model.h"

#include "app/app_services.h"
#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "state/amount_text.h"
#include "state/wallet_state.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>

#include <cmath>

namespace plr {

HomeModel::HomeModel(QObject* parent)
    : HomeModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr, appScheduler(),
                parent) {}

HomeModel::HomeModel(WalletModel* wallet, Scheduler& scheduler, QObject* parent)
    : QObject(parent), wallet_(wallet), scheduler_(scheduler) {
    // Without a wallet no signal is relayed, so every property keeps its empty or zero reading.
    if (!wallet_)
        return;
    connect(wallet_, &WalletModel::receiveAddressChanged, this, &HomeModel::receiveAddressChanged);
    // Three wallet signals feed one figuresChanged, which every figure property uses as its notify
    // signal.
    for (auto signal : {&WalletModel::balanceChanged, &WalletModel::unconfirmedBalanceChanged,
                        &WalletModel::plrPriceUSDChanged})
        connect(wallet_, signal, this, &HomeModel::figuresChanged);
    connect(wallet_, &WalletModel::transactionsChanged, this, &HomeModel::transactionCountChanged);
    connect(wallet_, &WalletModel::figuresHealthChanged, this, &HomeModel::staleChanged);
}

QString HomeModel::receiveAddress() const {
    return wallet_ ? wallet_->receiveAddress() : QString();
}

QString HomeModel::balanceText() const {
    // With no wallet the balance shows as zero coins.
    return QString::fromStdString(plrCoinText(wallet_ ? wallet_->balance() : 0));
}

bool HomeModel::showFiatLine() const {
    return wallet_ && wallet_->plrPriceUSD() > 0;
}

QString HomeModel::fiatLineText() const {
    return wallet_ ? fiatLineFor(wallet_->plrPriceUSD(), wallet_->balance()) : QString();
}

QString HomeModel::fiatLineFor(double priceUSD, double balance) {
    // Example: price 0.25 and balance 10 give 2.5, shown as "≈ $" plus decimalText(2.5, 4) plus "
    // USD".
    const double value = priceUSD * balance;
    // A figure that cannot be shown gets no dollar sign in front of it.
    const QString figure = std::isfinite(value)
                               ? QStringLiteral("$") + QString::fromStdString(decimalText(value, 4))
                               : QString::fromStdString(decimalText(value, 4));
    return tr("≈ %1 USD").arg(figure);
}

bool HomeModel::showPending() const {
    // Any nonzero amount, negative ones included, shows the pending line.
    return wallet_ && wallet_->unconfirmedBalance() != 0;
}

QString HomeModel::pendingText() const {
    return wallet_ ? pendingFor(wallet_->unconfirmedBalance()) : QString();
}

QString HomeModel::pendingFor(double pending) {
    // The sign comes from the value: an outgoing pending amount reads "-0.50000000".
    return tr("Pending: %1 PLR").arg(QString::fromStdString(signedCoinText(pending)));
}

QString HomeModel::transactionCountText() const {
    // With no wallet this reads "0 total".
    return tr("%1 total").arg(wallet_ ? wallet_->transactionCount() : 0);
}

bool HomeModel::stale() const {
    return wallet_ && wallet_->figuresStale();
}

QString HomeModel::staleText() const {
    if (!stale())
        return {};
    const qint64 since = wallet_->figuresTime();
    // A time of zero or less means no figures have ever arrived.
    if (since <= 0)
        return tr("Can't reach the server — no figures yet");
    const QDateTime when = QDateTime::fromSecsSinceEpoch(since).toLocalTime();
    // Figures from today show only the clock time; older ones show the locale's short date and
    // time.
    const bool today = when.date() == QDate::currentDate();
    const QString at = today ? when.toString(QStringLiteral("HH:mm"))
                             : QLocale().toString(when, QLocale::ShortFormat);
    return tr("Can't reach the server — figures from %1").arg(at);
}

QString HomeModel::staleDetail() const {
    return stale() ? wallet_->refreshError() : QString();
}

void HomeModel::copyAddress() {
    const QString address = receiveAddress();
    if (address.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(address);
    setAddressCopied(true);
    // Each copy schedules its own reset; an earlier one may end a later check mark early.
    scheduler_.postAfter(kCopiedFor, [self = QPointer(this)] {
        if (self)
            self->setAddressCopied(false);
    });
}

void HomeModel::refresh() {
    if (wallet_)
        wallet_->refresh();
}

void HomeModel::setAddressCopied(bool copied) {
    // Only real changes notify, so a second copy while the check mark is showing emits nothing.
    if (copied == addressCopied_)
        return;
    addressCopied_ = copied;
    emit addressCopiedChanged();
}

} // namespace plr
