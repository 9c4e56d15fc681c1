/*
 * Publishes one grid cell per entry of the wallet's fiat rate table, each valued as the balance
 * times the USD price times that currency's rate. The rate table is copied into rates_ at
 * construction and whenever the wallet reports new rates. Balance and price are read live from the
 * wallet on each data call, so their changes only need a dataChanged over all rows. Without a
 * wallet the grid stays empty and nothing is connected.
 */
#include "screens/wallet/fiat_grid_model.h"

#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "state/amount_text.h"
#include "state/wallet_state.h"

#include <cmath>

namespace plr {

FiatGridModel::FiatGridModel(QObject* parent)
    : FiatGridModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr, parent) {}

FiatGridModel::FiatGridModel(WalletModel* wallet, QObject* parent)
    : QAbstractListModel(parent), wallet_(wallet) {
    // Without a wallet no signals connect and rates_ stays empty, so rowCount is 0.
    if (!wallet_)
        return;
    rates_ = wallet_->state().fiatRates();
    connect(wallet_, &WalletModel::fiatRatesChanged, this, &FiatGridModel::ratesChanged);
    connect(wallet_, &WalletModel::balanceChanged, this, &FiatGridModel::valuesChanged);
    connect(wallet_, &WalletModel::plrPriceUSDChanged, this, &FiatGridModel::valuesChanged);
}

int FiatGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rates_.size());
}

QHash<int, QByteArray> FiatGridModel::roleNames() const {
    return {{CodeRole, "code"}, {SymbolRole, "symbol"}, {ValueRole, "value"}};
}

QVariant FiatGridModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FiatRate& fiat = rates_[size_t(index.row())];
    switch (role) {
    case CodeRole:
        return QString::fromStdString(fiat.code);
    case SymbolRole:
        return QString::fromStdString(fiat.symbol);
    case ValueRole:
    case Qt::DisplayRole:
        // wallet_ is a QPointer, so a wallet that has been destroyed reads as null here and the
        // cell gets an empty text.
        return wallet_ ? cellText(fiat, wallet_->plrPriceUSD(), wallet_->balance()) : QString();
    }
    return {};
}

QString FiatGridModel::cellText(const FiatRate& fiat, double priceUSD, double balance) {
    // Example: price 0.5, balance 50 and rate 0.9 give 22.5, shown as the currency symbol followed
    // by decimalText(22.5, 2).
    const double value = priceUSD * balance * fiat.rate;
    // A product that is infinite or NaN gets no currency symbol in front; decimalText alone gives
    // its text.
    if (!std::isfinite(value))
        return QString::fromStdString(decimalText(value, 2));
    return QString::fromStdString(fiat.symbol + decimalText(value, 2));
}

void FiatGridModel::ratesChanged() {
    const auto& next = wallet_->state().fiatRates();
    // Compares only the codes, in order; when they match, the new rates replace the old ones
    // without a reset.
    const bool sameCodes =
        next.size() == rates_.size() &&
        std::equal(next.begin(), next.end(), rates_.begin(),
                   [](const FiatRate& a, const FiatRate& b) { return a.code == b.code; });
    if (!sameCodes) {
        // A different table is rare (a new price file layout): start the grid over.
        beginResetModel();
        rates_ = next;
        endResetModel();
        return;
    }
    rates_ = next;
    // With the same codes only the values can differ, so every cell is refreshed in place.
    valuesChanged();
}

void FiatGridModel::valuesChanged() {
    // With no rates, index(0) would not be valid, so nothing is emitted.
    if (!rates_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {ValueRole, Qt::DisplayRole});
}

} // namespace plr
