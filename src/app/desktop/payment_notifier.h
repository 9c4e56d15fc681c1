#pragma once

#include "platform/defaults_store.h"
#include "state/incoming_transactions.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace plr {

// Announces payments that a refresh brings for the first time through the desktop's
// notification server (org.freedesktop.Notifications), while the window is not active and the
// setting allows. Clicking the notification asks for History.
class PaymentNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char* enabledKey = "plr_notifications_enabled";

    // `windowActive` tells whether the person is looking at the wallet right now.
    PaymentNotifier(QDBusConnection sessionBus, DefaultsStore& defaults,
                    std::function<bool()> windowActive, QObject* parent = nullptr);

    // On unless turned off.
    static bool enabled(const DefaultsStore& defaults);
    static bool setEnabled(DefaultsStore& defaults, bool enabled);

    // What a notification says about these payments.
    static QString summaryText(const std::vector<Transaction>& payments);
    static QString bodyText(const std::vector<Transaction>& payments);

public slots:
    // A refresh replaced the history (newest first).
    void historyChanged(const std::vector<Transaction>& history);

signals:
    // The person clicked one of our notifications.
    void historyRequested();

private slots:
    void onActionInvoked(uint id, const QString& action);

private:
    void notify(const std::vector<Transaction>& payments);

    QDBusConnection bus_;
    DefaultsStore& defaults_;
    std::function<bool()> windowActive_;
    IncomingTransactions incoming_;
    // Ids of our recent notifications; clicks on anyone else's are not ours to answer.
    std::deque<uint> shown_;
};

} // namespace plr
