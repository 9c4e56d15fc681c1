#pragma once

#include "net/records.h"
#include "screens/wallet/transaction_row.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace plr {

class WalletModel;

// The wallet's transactions as list rows, newest first. A refresh is applied as inserts,
// removals, moves and changed rows, never as a reset, so the scroll position and an open row
// survive the 30-second poll.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY countChanged)
    // At most this many rows (the newest); 0 lists them all.
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,
        IsSendRole,
        CounterpartyRole,
        DateRole,
        StatusRole,
        AmountRole,
        SymbolRole,
        TintRole,
        StatusTintRole,
        TxidRole,
        AddressRole,
        CategoryRole,
        ConfirmationsRole,
        FeeRole,
    };
    Q_ENUM(Role)

    // From QML: the running app's wallet.
    explicit HistoryModel(QObject* parent = nullptr);
    explicit HistoryModel(WalletModel* wallet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int totalCount() const { return int(all_.size()); }
    bool empty() const { return rows_.empty(); }
    int limit() const { return limit_; }
    void setLimit(int limit);

    // Shows `transactions` (newest first) by the smallest set of row changes.
    void apply(const std::vector<Transaction>& transactions);

    // Pull to refresh: asks the node for the list again.
    Q_INVOKABLE void refresh();
    // Everything a details view shows, from the row's own data.
    Q_INVOKABLE QVariantMap details(int row) const;
    // Writes the whole list as CSV to `file`. Returns an empty text, or why it failed.
    Q_INVOKABLE QString exportCsv(const QUrl& file) const;

signals:
    void countChanged();
    void limitChanged();

private:
    struct Entry {
        Transaction tx;
        TransactionRow row;
    };
    void reload();
    std::vector<Entry> entriesFor(const std::vector<Transaction>& transactions) const;
    void applyRows(std::vector<Entry> next);

    QPointer<WalletModel> wallet_;
    std::vector<Transaction> all_;
    std::vector<Entry> rows_;
    int limit_ = 0;
};

} // namespace plr
