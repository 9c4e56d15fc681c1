/*
 * Guards the change-PIN page. In Verify, a full entry is checked against the stored verifier under
 * the shared back-off, and a right PIN moves the page to Choose. pinChosen then moves Choose to
 * Done, and message follows the stage.
 */
#include "change_pin_model.h"

#include "access/pin_store.h"
#include "app/app_services.h"

#include <QPointer>

namespace plr {

ChangePinModel::ChangePinModel(QObject* parent)
    : ChangePinModel(appScheduler(), requireAppServices().defaults,
                     requireAppServices().clock ? *requireAppServices().clock : systemClock(),
                     parent) {}

ChangePinModel::ChangePinModel(Scheduler& scheduler, DefaultsStore& defaults, Clock& clock,
                               QObject* parent)
    : GuardedPinEntryModel(scheduler, defaults, clock, parent), scheduler_(scheduler),
      defaults_(defaults) {}

QString ChangePinModel::message() const {
    switch (stage_) {
    case Stage::Verify:
        return tr("Enter your current PIN");
    case Stage::Choose:
        return tr("Choose your new PIN");
    case Stage::Done:
        break;
    }
    return tr("Your PIN was changed");
}

// Full entries outside Verify are ignored here.
void ChangePinModel::entryFilled() {
    if (stage_ != Stage::Verify)
        return;
    // Read now, not when the page opened: the store is the one truth.
    switch (checkEntry(PinStore(defaults_).load())) {
    case Check::Refused:
        return;
    case Check::Right:
        // The verified digits are cleared before the stage changes, so the dot row starts empty
        // for the next step.
        clearEntry();
        setError({});
        setStage(Stage::Choose);
        return;
    case Check::Wrong:
        break;
    }
    setShake(true);
    setError(tr("Incorrect PIN"));
    // The same shake-then-clear as the lock screen; the error text stays until a right PIN clears
    // it.
    scheduler_.postAfter(clearDelay, [self = QPointer(this)] {
        if (!self)
            return;
        self->setShake(false);
        self->clearEntry();
    });
}

void ChangePinModel::pinChosen() {
    // Acts only from Choose, so a call during Verify cannot skip the check.
    if (stage_ == Stage::Choose)
        setStage(Stage::Done);
}

void ChangePinModel::setStage(Stage stage) {
    if (stage_ == stage)
        return;
    stage_ = stage;
    emit stageChanged();
}

void ChangePinModel::setError(const QString& error) {
    if (error_ == error)
        return;
    error_ = error;
    emit errorChanged();
}

} // namespace plr
