/*
 * Reads and writes both settings straight from the defaults store, through the IdleLock and
 * PaymentNotifier helpers, and keeps no copy of either. An observer added in the constructor and
 * removed in the destructor turns changes to either key into the matching change signal. The fixed
 * choice list maps between stored seconds and a list index.
 */
#include "app/desktop_settings_model.h"

#include "access/idle_lock.h"
#include "app/app_services.h"
#include "app/desktop/payment_notifier.h"

#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

#include <cmath>

namespace plr {
namespace {

// The seconds offered, in order, from one minute to one hour; the trailing 0 means "Never".
constexpr int kChoices[] = {60, 120, 300, 600, 900, 1800, 3600, 0};

} // namespace

DesktopSettingsModel::DesktopSettingsModel(QObject* parent)
    : DesktopSettingsModel(requireAppServices().defaults, parent) {}

DesktopSettingsModel::DesktopSettingsModel(DefaultsStore& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    QPointer<DesktopSettingsModel> self(this);
    observer_ = defaults_.addObserver([self](const std::string& key) {
        const bool autoLock = key == IdleLock::key;
        if (!autoLock && key != PaymentNotifier::enabledKey)
            return;
        // AutoConnection emits directly when the observer runs on the model's thread and queues
        // the call otherwise; the QPointer check drops a queued call if the model was deleted
        // meanwhile.
        QMetaObject::invokeMethod(
            self.get(),
            [self, autoLock] {
                if (!self)
                    return;
                if (autoLock)
                    emit self->autoLockChanged();
                else
                    emit self->notificationsEnabledChanged();
            },
            Qt::AutoConnection);
    });
}

DesktopSettingsModel::~DesktopSettingsModel() {
    defaults_.removeObserver(observer_);
}

int DesktopSettingsModel::autoLockSeconds() const {
    // The value is clamped to 1e9 before rounding so that a huge or infinite stored value still
    // fits an int; for example, 299.6 becomes 300.
    return static_cast<int>(std::lround(std::min(IdleLock::idleSeconds(defaults_), 1e9)));
}

void DesktopSettingsModel::setAutoLockSeconds(int seconds) {
    // Negative values are refused, and an unchanged value is not written again.
    if (seconds < 0 || seconds == autoLockSeconds())
        return;
    IdleLock::setIdleSeconds(defaults_, seconds);
}

QVariantList DesktopSettingsModel::autoLockChoices() {
    QVariantList list;
    for (const int seconds : kChoices)
        list.append(QVariantMap{{"seconds", seconds}, {"label", durationText(seconds)}});
    return list;
}

int DesktopSettingsModel::autoLockIndex() const {
    const int seconds = autoLockSeconds();
    for (int i = 0; i < int(std::size(kChoices)); ++i)
        if (kChoices[i] == seconds)
            return i;
    return -1;
}

void DesktopSettingsModel::setAutoLockIndex(int index) {
    if (index >= 0 && index < int(std::size(kChoices)))
        setAutoLockSeconds(kChoices[index]);
}

QString DesktopSettingsModel::autoLockText() const {
    return durationText(autoLockSeconds());
}

QString DesktopSettingsModel::durationText(int seconds) {
    // For example, 5400 is not a whole number of hours but is whole minutes, giving "90 minutes",
    // while 90 gives "90 seconds".
    if (seconds <= 0)
        return tr("Never");
    if (seconds % 3600 == 0)
        return seconds == 3600 ? tr("1 hour") : tr("%1 hours").arg(seconds / 3600);
    if (seconds % 60 == 0)
        return seconds == 60 ? tr("1 minute") : tr("%1 minutes").arg(seconds / 60);
    return seconds == 1 ? tr("1 second") : tr("%1 seconds").arg(seconds);
}

bool DesktopSettingsModel::notificationsEnabled() const {
    return PaymentNotifier::enabled(defaults_);
}

void DesktopSettingsModel::setNotificationsEnabled(bool enabled) {
    if (enabled != notificationsEnabled())
        PaymentNotifier::setEnabled(defaults_, enabled);
}

} // namespace plr
