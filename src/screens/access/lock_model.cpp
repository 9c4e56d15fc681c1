#include "screens/access/lock_model.h"

#include "access/biometric_setting.h"
#include "access/local_authentication.h"
#include "access/pin_verifier.h"
#include "access/setup_flag.h"
#include "app/app_services.h"

#include <QPointer>

#include <cmath>

namespace plr {

LockModel::LockModel(QObject* parent)
    : LockModel(requireAppServices().scheduler, requireAppServices().defaults,
                requireAppServices().localAuth,
                requireAppServices().clock ? *requireAppServices().clock : systemClock(), parent) {}

LockModel::LockModel(Scheduler& scheduler, DefaultsStore& defaults, LocalAuthentication* localAuth,
                     QObject* parent)
    : LockModel(scheduler, defaults, localAuth, systemClock(), parent) {}

LockModel::LockModel(Scheduler& scheduler, DefaultsStore& defaults, LocalAuthentication* localAuth,
                     Clock& clock, QObject* parent)
    : PinEntryModel(parent), scheduler_(scheduler), defaults_(defaults), localAuth_(localAuth),
      pins_(defaults), backoff_(defaults, clock), correctPin_(pins_.load()) {
    // A wait begun before a restart goes on.
    updateWait();
}

LockModel::~LockModel() {
    if (countdown_)
        countdown_->invalidate();
}

QString LockModel::durationText(double seconds) {
    const qint64 whole = seconds <= 0 ? 0 : static_cast<qint64>(std::ceil(seconds));
    const qint64 h = whole / 3600;
    const qint64 m = whole / 60 % 60;
    const qint64 s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QChar('0'))
            .arg(s, 2, 10, QChar('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar('0'));
}

QString LockModel::waitText() const {
    if (!waiting())
        return {};
    return tr("Too many attempts. Try again in %1").arg(durationText(waitLeft_));
}

void LockModel::updateWait() {
    const double left = unlocked_ ? 0 : backoff_.secondsLeft();
    const bool changed = std::ceil(left) != std::ceil(waitLeft_);
    waitLeft_ = left;
    if (left > 0 && !countdown_) {
        countdown_ = scheduler_.scheduleRepeating(1, [self = QPointer(this)] {
            if (self)
                self->updateWait();
        });
    } else if (left <= 0 && countdown_) {
        countdown_->invalidate();
        countdown_.reset();
    }
    if (changed)
        emit waitChanged();
}

void LockModel::appear() {
    if (appeared_)
        return;
    appeared_ = true;
    biometricAuth();
}

void LockModel::entryFilled() {
    validate();
}

bool LockModel::acceptsDigits() {
    // The countdown ticks once a second; the store says to the moment whether the wait is over.
    if (waiting())
        updateWait();
    return !waiting();
}

void LockModel::validate() {
    // The check itself is what the wait guards, so it is refused too while the wait runs.
    if (!backoff_.mayTry()) {
        clearEntry();
        updateWait();
        return;
    }
    // With no stored PIN nothing matches; only biometrics or a reset lead on.
    if (pin_verifier::matches(correctPin_, entered().toStdString())) {
        unlock();
        return;
    }
    backoff_.recordFailure();
    updateWait();
    setShake(true);
    if (const QString incorrect = tr("Incorrect PIN"); error_ != incorrect) {
        error_ = incorrect;
        emit errorChanged();
    }
    scheduler_.postAfter(clearDelay, [self = QPointer(this)] {
        if (!self)
            return;
        self->setShake(false);
        self->clearEntry();
    });
}

void LockModel::biometricAuth() {
    using Policy = LocalAuthentication::Policy;
    if (!BiometricSetting(defaults_).enabled())
        return;
    if (!localAuth_ || !localAuth_->canEvaluate(Policy::biometrics))
        return;
    localAuth_->evaluate(Policy::biometrics, tr("Unlock PLR Wallet").toStdString(),
                         [self = QPointer(this), &scheduler = scheduler_](bool ok) {
                             // The reply may come on any thread; `self` is read on the main one.
                             scheduler.post([self, ok] {
                                 if (self && ok)
                                     self->unlock();
                             });
                         });
}

void LockModel::resetWithDeviceAuth() {
    using Policy = LocalAuthentication::Policy;
    if (!localAuth_ || !localAuth_->canEvaluate(Policy::deviceOwner)) {
        reset();
        return;
    }
    localAuth_->evaluate(Policy::deviceOwner,
                         tr("Verify identity to reset your PLR PIN").toStdString(),
                         [self = QPointer(this), &scheduler = scheduler_](bool ok) {
                             scheduler.post([self, ok] {
                                 if (self && ok)
                                     self->reset();
                             });
                         });
}

void LockModel::unlock() {
    if (unlocked_)
        return;
    unlocked_ = true;
    backoff_.reset();
    updateWait();
    emit unlockedChanged();
}

void LockModel::reset() {
    // A new PIN starts with a clean count.
    backoff_.reset();
    updateWait();
    pins_.remove();
    SetupFlag(defaults_).clear();
}

} // namespace plr
