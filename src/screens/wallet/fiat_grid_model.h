#pragma once

#include "state/fiat_rate.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace plr {

class WalletModel;

// The balance in each currency of the rate table, one cell per currency, in table order.
class FiatGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role { CodeRole = Qt::UserRole + 1, SymbolRole, ValueRole };

    explicit FiatGridModel(QObject* parent = nullptr);
    explicit FiatGridModel(WalletModel* wallet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "€22.50": price times balance, then times the rate; "—" when that is not a number.
    static QString cellText(const FiatRate& fiat, double priceUSD, double balance);

private:
    void ratesChanged();
    void valuesChanged();

    QPointer<WalletModel> wallet_;
    std::vector<FiatRate> rates_;
};

} // namespace plr
