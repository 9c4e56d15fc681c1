/*
 * Turns one history Transaction into display text, colours and a symbol. The code first classifies
 * the entry's kind, then fills the row's fields for that kind. A stable key is built from the
 * fields that tell two entries apart.
 */
#include "screens/wallet/transaction_row.h"

#include "state/amount_text.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

namespace plr {

namespace {

// These free functions have no QObject, so they translate in a fixed "TransactionRow" context.
QString tr(const char* text) {
    return QCoreApplication::translate("TransactionRow", text);
}

// Conflict is checked before the category, so a conflicted send reads as Conflicted. Any category
// other than "orphan" or "send" counts as Incoming.
TransactionRow::Kind kindOf(const Transaction& tx) {
    // A negative count is how the node marks an entry whose spend lost to another one.
    if (tx.confirmations < 0)
        return TransactionRow::Kind::Conflicted;
    if (tx.category == "orphan")
        return TransactionRow::Kind::Orphaned;
    return tx.category == "send" ? TransactionRow::Kind::Outgoing : TransactionRow::Kind::Incoming;
}

} // namespace

// For example "id|receive|addr|1.00000000|0", where a missing address gives "~" and a missing vout
// adds nothing.
QString transactionKey(const Transaction& tx) {
    QString key = QString::fromStdString(tx.txid);
    key += '|' + QString::fromStdString(tx.category);
    key += '|' + (tx.address ? QString::fromStdString(*tx.address) : QStringLiteral("~"));
    key += '|' + QString::fromStdString(coinText(tx.amount));
    if (tx.vout)
        key += '|' + QString::number(*tx.vout);
    return key;
}

QString transactionDate(int64_t secondsSinceEpoch, const QLocale& locale) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toLocalTime();
    return locale.toString(when, QLocale::ShortFormat);
}

TransactionRow describeTransaction(const Transaction& tx, const QLocale& locale,
                                   const QString& date) {
    // Built once, on the first call, and shared by every row.
    static const Theme theme;
    TransactionRow row;
    row.key = transactionKey(tx);
    row.kind = kindOf(tx);
    if (tx.address) {
        row.counterparty = QString::fromStdString(*tx.address);
    } else {
        // The first 16 characters of the txid plus "...". A shorter txid is kept whole.
        row.counterparty = QString::fromStdString(tx.txid.substr(0, 16)) + QStringLiteral("...");
    }
    // A caller's preformatted date skips the locale formatting.
    row.date = date.isEmpty() ? transactionDate(tx.time, locale) : date;

    const double magnitude = std::fabs(tx.amount);
    switch (row.kind) {
    case TransactionRow::Kind::Conflicted:
    case TransactionRow::Kind::Orphaned:
        // It moved no coins, so it carries no sign and no colour.
        row.status =
            row.kind == TransactionRow::Kind::Conflicted ? tr("conflicted") : tr("orphaned");
        row.amount = QString::fromStdString(coinText(magnitude));
        row.symbol = QStringLiteral("xmark");
        row.tint = theme.textMuted;
        row.statusTint = theme.textMuted;
        break;
    case TransactionRow::Kind::Outgoing:
    case TransactionRow::Kind::Incoming: {
        const bool out = row.kind == TransactionRow::Kind::Outgoing;
        // Above five confirmations the status stays empty. Zero gives "0 confirmations", and one
        // reads "1 confirmations".
        if (tx.confirmations <= 5)
            row.status = tr("%1 confirmations").arg(tx.confirmations);
        const QString digits = QString::fromStdString(coinText(magnitude));
        // The sign comes from the direction, not from the number; a figure that cannot be
        // shown gets none.
        row.amount = std::isfinite(magnitude) ? QString(out ? '-' : '+') + digits : digits;
        row.symbol = out ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
        row.tint = out ? theme.red : theme.green;
        row.statusTint = theme.orange;
        break;
    }
    }
    return row;
}

} // namespace plr
