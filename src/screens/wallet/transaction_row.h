#pragma once

#include "net/records.h"

#include <QColor>
#include <QLocale>
#include <QString>

namespace plr {

// How one history entry reads and looks: the rules live here, so a table of cases can test them
// and the row delegate only lays them out.
struct TransactionRow {
    enum class Kind { Outgoing, Incoming, Conflicted, Orphaned };

    QString key; // stable across refreshes
    Kind kind = Kind::Incoming;
    QString counterparty; // the address, else the shortened id
    QString date;         // short date and time in the locale
    QString status;       // "2 confirmations", "conflicted", "orphaned", or empty
    QString amount;       // "+1.00000000", "-0.25000000"; unsigned when it did not count
    QString symbol;       // badge symbol
    QColor tint;          // amount and badge
    QColor statusTint;
};

// Two entries can share a txid (a send to oneself lists a "send" and a "receive"), so the key
// adds what tells them apart.
QString transactionKey(const Transaction& tx);

// `date`, when given, is the entry's date text already made (formatting it is the costly part).
TransactionRow describeTransaction(const Transaction& tx, const QLocale& locale = QLocale(),
                                   const QString& date = {});

// "2026-12-13 14:05" style local date and time, the same in every view that shows one.
QString transactionDate(int64_t secondsSinceEpoch, const QLocale& locale = QLocale());

} // namespace plr
