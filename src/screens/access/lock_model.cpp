/*
 * Gates the wallet behind the stored PIN verifier, under the back-off that the base class keeps. A
 * full entry is checked once: a right one unlocks for good, and a wrong one shakes, shows an error
 * and is cleared shortly after. Biometric unlock and the device-owner reset go through
 * LocalAuthentication, and each reply is posted back through the scheduler before the model is
 * touched.
 */
#include "screens/access/lock_model.h"

#include "access/biometric_setting.h"
#include "access/local_authentication.h"
#include "access/setup_flag.h"
#include "app/app_services.h"

#include <QPointer>

namespace plr {

// Falls back to the system clock when the app services hold no clock.
LockModel::LockModel(QObject* parent)
    : LockModel(requireAppServices().scheduler, requireAppServices().defaults,
                requireAppServices().localAuth,
                requireAppServices().clock ? *requireAppServices().clock : systemClock(), parent) {}

LockModel::LockModel(Scheduler& scheduler, DefaultsStore& defaults, LocalAuthentication* localAuth,
                     QObject* parent)
    : LockModel(scheduler, defaults, localAuth, systemClock(), parent) {}

LockModel::LockModel(Scheduler& scheduler, DefaultsStore& defaults, LocalAuthentication* localAuth,
                     Clock& clock, QObject* parent)
    : GuardedPinEntryModel(scheduler, defaults, clock, parent), scheduler_(scheduler),
      defaults_(defaults), localAuth_(localAuth), pins_(defaults), correctPin_(pins_.load()) {}

void LockModel::appear() {
    if (appeared_)
        return;
    appeared_ = true;
    biometricAuth();
}

void LockModel::entryFilled() {
    validate();
}

void LockModel::validate() {
    // Refused means a back-off wait is running, and checkEntry has already cleared the entry, so
    // no shake or error is shown.
    switch (checkEntry(correctPin_)) {
    case Check::Refused:
        return;
    case Check::Right:
        unlock();
        return;
    case Check::Wrong:
        break;
    }
    setShake(true);
    // Compared first, so repeated wrong tries emit errorChanged only the first time.
    if (const QString incorrect = tr("Incorrect PIN"); error_ != incorrect) {
        error_ = incorrect;
        emit errorChanged();
    }
    // The shake and the full dots stay for clearDelay (0.5 s) before the entry empties; the
    // QPointer drops this step if the screen is gone by then.
    scheduler_.postAfter(clearDelay, [self = QPointer(this)] {
        if (!self)
            return;
        self->setShake(false);
        self->clearEntry();
    });
}

void LockModel::biometricAuth() {
    using Policy = LocalAuthentication::Policy;
    // Returns quietly when biometrics are switched off or the device can't offer them, leaving PIN
    // entry as the only way in.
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
    // Without a device-owner check available, the reset happens at once with no prompt.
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
    resetBackoff();
    emit unlockedChanged();
}

void LockModel::reset() {
    // A new PIN starts with a clean count.
    resetBackoff();
    pins_.remove();
    // With the PIN removed and the flag cleared, setupComplete reads false on the next call.
    SetupFlag(defaults_).clear();
}

} // namespace plr
