/*
 * Mirrors the wallet's transaction list as rows for a QML list view, each row pairing a
 * transaction with its described display texts. The full list lives in all_. entriesFor takes at
 * most limit_ of those transactions, gives each a unique key and reuses rows that are already
 * described. applyRows then turns the difference between rows_ and that target into removals,
 * inserts, moves and dataChanged calls. reload runs at construction and on each
 * transactionsChanged, and setLimit reruns the same path over all_. details reads from the stored
 * rows, while exportCsv writes the whole of all_.
 */
#include "screens/wallet/history_model.h"

#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "state/amount_text.h"
#include "state/transaction_csv.h"
#include "state/wallet_state.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace plr {

HistoryModel::HistoryModel(QObject* parent)
    : HistoryModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr, parent) {}

HistoryModel::HistoryModel(WalletModel* wallet, QObject* parent)
    : QAbstractListModel(parent), wallet_(wallet) {
    // Without a wallet nothing connects, and the list stays empty until apply is called directly.
    if (!wallet_)
        return;
    connect(wallet_, &WalletModel::transactionsChanged, this, &HistoryModel::reload);
    // Fills the rows from the wallet's current state straight away; only later changes arrive
    // through transactionsChanged.
    reload();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QHash<int, QByteArray> HistoryModel::roleNames() const {
    return {
        {KeyRole, "key"},           {KindRole, "kind"},
        {IsSendRole, "isSend"},     {CounterpartyRole, "counterparty"},
        {DateRole, "date"},         {StatusRole, "status"},
        {AmountRole, "amount"},     {SymbolRole, "symbol"},
        {TintRole, "tint"},         {StatusTintRole, "statusTint"},
        {TxidRole, "txid"},         {AddressRole, "address"},
        {CategoryRole, "category"}, {ConfirmationsRole, "confirmations"},
        {FeeRole, "fee"},
    };
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& entry = rows_[size_t(index.row())];
    const TransactionRow& row = entry.row;
    switch (role) {
    case KeyRole:
        return row.key;
    case KindRole:
        return int(row.kind);
    case IsSendRole:
        // IsSend is derived from the kind, not stored.
        return row.kind == TransactionRow::Kind::Outgoing;
    case CounterpartyRole:
    case Qt::DisplayRole:
        return row.counterparty;
    case DateRole:
        return row.date;
    case StatusRole:
        return row.status;
    case AmountRole:
        return row.amount;
    case SymbolRole:
        return row.symbol;
    case TintRole:
        return row.tint;
    case StatusTintRole:
        return row.statusTint;
    case TxidRole:
        return QString::fromStdString(entry.tx.txid);
    case AddressRole:
        return QString::fromStdString(entry.tx.address.value_or(""));
    case CategoryRole:
        return QString::fromStdString(entry.tx.category);
    case ConfirmationsRole:
        return qint64(entry.tx.confirmations);
    case FeeRole:
        // The fee is shown as an absolute amount; a transaction without a fee gets an empty text.
        return entry.tx.fee ? QString::fromStdString(coinText(std::abs(*entry.tx.fee))) : QString();
    }
    return {};
}

void HistoryModel::setLimit(int limit) {
    // A negative limit is clamped to 0, which means no limit.
    limit = std::max(0, limit);
    if (limit == limit_)
        return;
    limit_ = limit;
    emit limitChanged();
    // Rebuilds from the stored all_ without a new fetch; applyRows emits countChanged only if the
    // number of shown rows changes.
    applyRows(entriesFor(all_));
}

void HistoryModel::reload() {
    if (wallet_)
        apply(wallet_->state().transactions());
}

void HistoryModel::apply(const std::vector<Transaction>& transactions) {
    // totalCount follows all_, so countChanged also fires when the total changes even though the
    // shown rows, capped by the limit, stay the same.
    const bool totalChanged = transactions.size() != all_.size();
    all_ = transactions;
    applyRows(entriesFor(all_));
    if (totalChanged)
        emit countChanged();
}

std::vector<HistoryModel::Entry>
HistoryModel::entriesFor(const std::vector<Transaction>& transactions) const {
    const size_t shown =
        limit_ > 0 ? std::min(transactions.size(), size_t(limit_)) : transactions.size();
    // Most of a refresh is entries already on show: their texts (the date above all) are reused.
    std::unordered_map<QString, const Entry*> current;
    // These pointers into rows_ stay valid for the whole loop, because rows_ is only changed
    // later, in applyRows.
    for (const Entry& entry : rows_)
        current.emplace(entry.row.key, &entry);
    std::vector<Entry> entries;
    entries.reserve(shown);
    std::unordered_map<QString, int> seen;
    const QLocale locale;
    for (size_t i = 0; i < shown; ++i) {
        const Transaction& tx = transactions[i];
        QString key = transactionKey(tx);
        // Identical entries still need keys of their own.
        if (const int n = seen[key]++; n > 0)
            key += QStringLiteral("#%1").arg(n);
        const auto known = current.find(key);
        // A transaction unchanged under the same key is copied whole, and describeTransaction is
        // not called for it.
        if (known != current.end() && known->second->tx == tx) {
            entries.push_back(*known->second);
            continue;
        }
        // If the transaction changed but its time did not, the old date text is handed to
        // describeTransaction; otherwise an empty text is passed.
        const bool sameTime = known != current.end() && known->second->tx.time == tx.time;
        Entry entry{
            tx, describeTransaction(tx, locale, sameTime ? known->second->row.date : QString())};
        // The unique key, including any "#n" suffix, replaces whatever key the description
        // produced.
        entry.row.key = std::move(key);
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

bool sameRow(const TransactionRow& a, const TransactionRow& b) {
    // Only these visible texts count as a change. A difference only in tint, symbol or the
    // transaction itself still replaces the entry, but emits no dataChanged.
    return a.kind == b.kind && a.counterparty == b.counterparty && a.date == b.date &&
           a.status == b.status && a.amount == b.amount;
}

} // namespace

void HistoryModel::applyRows(std::vector<Entry> next) {
    const int before = int(rows_.size());
    std::unordered_map<QString, size_t> wanted;
    // Keys in next are unique, because entriesFor suffixes duplicates, so each key maps to exactly
    // one position.
    for (size_t i = 0; i < next.size(); ++i)
        wanted.emplace(next[i].row.key, i);

    // Removals first, from the end, in runs.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        // Walking from the end means each erase leaves the indexes below i unchanged.
        if (wanted.count(rows_[size_t(i)].row.key)) {
            --i;
            continue;
        }
        int first = i;
        // Extends the run toward the top, so neighbouring unwanted rows leave in one removal; for
        // example, rows 3 to 5 unwanted give a single removal of rows 3 to 5.
        while (first > 0 && !wanted.count(rows_[size_t(first - 1)].row.key))
            --first;
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Then walk the wanted order: keep, insert a run of new rows, or move a kept row up.
    std::unordered_set<QString> present;
    for (const Entry& entry : rows_)
        present.insert(entry.row.key);
    for (size_t i = 0; i < next.size();) {
        // After the removals every remaining row is wanted, so rows_ holds only keys found in
        // next; a match at i needs at most a content update.
        if (i < rows_.size() && rows_[i].row.key == next[i].row.key) {
            const bool changed = !sameRow(rows_[i].row, next[i].row);
            rows_[i] = std::move(next[i]);
            if (changed) {
                const QModelIndex at = index(int(i));
                emit dataChanged(at, at);
            }
            ++i;
            continue;
        }
        // Consecutive keys that were not shown before are inserted as one run.
        if (!present.count(next[i].row.key)) {
            size_t end = i + 1;
            while (end < next.size() && !present.count(next[end].row.key))
                ++end;
            beginInsertRows({}, int(i), int(end - 1));
            rows_.insert(rows_.begin() + long(i), std::make_move_iterator(next.begin() + long(i)),
                         std::make_move_iterator(next.begin() + long(end)));
            endInsertRows();
            i = end;
            continue;
        }
        // A kept row further down: bring it up to where it now belongs.
        size_t found = i + 1;
        // Rows above i already match next, and the key is present, so it must lie below i; the
        // search ends inside rows_.
        while (rows_[found].row.key != next[i].row.key)
            ++found;
        // When a row moves up, the destination is i itself: the row lands before the row now at i.
        beginMoveRows({}, int(found), int(found), {}, int(i));
        Entry moved = std::move(rows_[found]);
        rows_.erase(rows_.begin() + long(found));
        rows_.insert(rows_.begin() + long(i), std::move(moved));
        endMoveRows();
    }
    // Compares with the size before any change, so removals and inserts that balance out emit
    // nothing.
    if (int(rows_.size()) != before)
        emit countChanged();
}

void HistoryModel::refresh() {
    if (wallet_)
        wallet_->state().fetchTransactions();
}

QVariantMap HistoryModel::details(int row) const {
    // A row out of range gives an empty map.
    if (row < 0 || row >= rowCount())
        return {};
    const Entry& entry = rows_[size_t(row)];
    const Transaction& tx = entry.tx;
    return {
        {"txid", QString::fromStdString(tx.txid)},
        {"amount", entry.row.amount},
        {"fee", tx.fee ? QString::fromStdString(coinText(std::abs(*tx.fee))) : QString()},
        {"confirmations", qint64(tx.confirmations)},
        {"status", entry.row.status},
        // A conflicted or orphaned entry says so instead of a count that means nothing.
        {"confirmationsText", entry.row.kind == TransactionRow::Kind::Conflicted ||
                                      entry.row.kind == TransactionRow::Kind::Orphaned
                                  ? entry.row.status
                                  : QString::number(tx.confirmations)},
        {"date", entry.row.date},
        {"address", QString::fromStdString(tx.address.value_or(""))},
        {"category", QString::fromStdString(tx.category)},
        {"tint", entry.row.tint},
        {"symbol", entry.row.symbol},
    };
}

QString HistoryModel::exportCsv(const QUrl& file) const {
    // A URL that is not a local file is used by its full text as the path.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (path.isEmpty())
        return tr("No file was chosen.");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return tr("Could not write %1: %2").arg(path, out.errorString());
    // Exports all_, meaning every transaction, not only the rows shown under the limit.
    const std::string csv = transactionsCsv(all_);
    out.write(csv.data(), qint64(csv.size()));
    // A failure during writing surfaces here, because commit fails when the write did.
    if (!out.commit())
        return tr("Could not write %1: %2").arg(path, out.errorString());
    return {};
}

} // namespace plr
