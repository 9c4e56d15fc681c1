/*
 * Turns each replaced history into at most one desktop notification for the payments seen there
 * for the first time, sent asynchronously over the session bus. The notification id from the reply
 * goes into a list of at most 32 ids, and an ActionInvoked signal naming one of them becomes
 * historyRequested. The enabled flag lives in the defaults store under enabledKey.
 */
#include "app/desktop/payment_notifier.h"

#include "state/amount_text.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>

namespace plr {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 5000;
constexpr std::size_t kRemembered = 32;

} // namespace

PaymentNotifier::PaymentNotifier(QDBusConnection sessionBus, DefaultsStore& defaults,
                                 std::function<bool()> windowActive, QObject* parent)
    : QObject(parent), bus_(std::move(sessionBus)), defaults_(defaults),
      windowActive_(std::move(windowActive)) {
    // Without a connected bus nothing is subscribed, and notify returns early too, so the notifier
    // stays silent.
    if (bus_.isConnected())
        bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString)));
}

bool PaymentNotifier::enabled(const DefaultsStore& defaults) {
    return defaults.boolValue(enabledKey).value_or(true);
}

bool PaymentNotifier::setEnabled(DefaultsStore& defaults, bool enabled) {
    return defaults.setBool(enabledKey, enabled);
}

QString PaymentNotifier::summaryText(const std::vector<Transaction>& payments) {
    if (payments.size() == 1)
        return tr("Payment received");
    // For example, three payments give "3 payments received".
    return tr("%1 payments received").arg(payments.size());
}

QString PaymentNotifier::bodyText(const std::vector<Transaction>& payments) {
    // Amounts are summed as doubles; payments of 1.5 and 2.25 give 3.75, which signedCoinText
    // formats before " PLR" is appended.
    double total = 0;
    for (const Transaction& payment : payments)
        total += payment.amount;
    const QString amount = QString::fromStdString(signedCoinText(total)) + QStringLiteral(" PLR");
    return payments.size() == 1 ? amount : tr("%1 in all").arg(amount);
}

void PaymentNotifier::historyChanged(const std::vector<Transaction>& history) {
    // Every history is looked at, so what arrives while the window is open is not announced
    // later.
    const std::vector<Transaction> fresh = incoming_.firstSeen(history);
    // A missing windowActive_ callback counts as the window not being active.
    if (fresh.empty() || !enabled(defaults_) || (windowActive_ && windowActive_()))
        return;
    notify(fresh);
}

void PaymentNotifier::notify(const std::vector<Transaction>& payments) {
    if (!bus_.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("me.pelorin.wallet")},
        {QStringLiteral("category"), QStringLiteral("transfer.complete")},
    };
    // Arguments follow Notify's signature in order: app name, replaces id 0 for a new
    // notification, icon, summary, body, actions as key and label pairs, hints, and expire timeout
    // -1, which leaves the duration to the server.
    call << tr("Pelorin Wallet") << uint(0) << QStringLiteral("me.pelorin.wallet")
         << summaryText(payments) << bodyText(payments)
         << QStringList{QStringLiteral("default"), tr("Open History")} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        // No notification server: the payment still shows in History.
        if (reply.isError())
            return;
        shown_.push_back(reply.value());
        // Past kRemembered (32) the oldest id is dropped, so a click on a much older notification
        // is ignored.
        if (shown_.size() > kRemembered)
            shown_.pop_front();
    });
}

void PaymentNotifier::onActionInvoked(uint id, const QString& action) {
    // Only the id is checked, so any action counts, the "default" click included.
    Q_UNUSED(action)
    if (std::find(shown_.begin(), shown_.end(), id) != shown_.end())
        emit historyRequested();
}

} // namespace plr
