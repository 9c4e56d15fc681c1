/*
 * Runs a two-pass PIN choice on top of the keypad base. A filled entry is acted on after a short
 * pause. The first pass is kept and the entry is cleared for confirmation. A mismatch shakes and
 * restarts after mismatchDelay, while a match is saved through PinStore before the device token is
 * made and finished() is emitted.
 */
#include "screens/access/set_pin_model.h"

#include "app/app_services.h"
#include "identity/device_token_manager.h"

#include <QPointer>

namespace plr {
SetPinModel::SetPinModel(QObject* parent)
    : SetPinModel(requireAppServices().scheduler, requireAppServices().defaults,
                  requireAppServices().tokens, parent) {}

SetPinModel::SetPinModel(Scheduler& scheduler, DefaultsStore& defaults, DeviceTokenManager* tokens,
                         QObject* parent)
    : PinEntryModel(parent), scheduler_(scheduler), pins_(defaults), tokens_(tokens),
      message_(tr("Set your PIN")) {}

void SetPinModel::entryFilled() {
    if (done_)
        return;
    // The sixth dot shows before anything moves on. An edit in the pause makes this stale.
    const quint64 generation = entryGeneration();
    scheduler_.postAfter(advanceDelay, [self = QPointer(this), generation] {
        if (self && self->entryGeneration() == generation)
            self->advance();
    });
}

void SetPinModel::advance() {
    if (stage_ == Stage::Enter) {
        // Kept for comparison against the second pass; startOver empties it again.
        firstPin_ = entered();
        clearEntry();
        setStage(Stage::Confirm);
        setMessage(tr("Re-enter your PIN"));
        setError({});
        return;
    }
    // The entry stays full during the mismatch pause, so no further digit is taken until startOver
    // clears it.
    if (entered() != firstPin_) {
        setShake(true);
        setMessage(tr("PINs don't match — try again"));
        scheduler_.postAfter(mismatchDelay, [self = QPointer(this)] {
            if (self)
                self->startOver();
        });
        return;
    }
    // Finishing without a stored PIN would leave a wallet that no PIN unlocks.
    if (!pins_.save(entered().toStdString())) {
        // startOver leaves the error alone, so setting it afterwards keeps the message on screen
        // until the next first pass clears it.
        startOver();
        setError(tr("Your PIN could not be saved. Please try again."));
        return;
    }
    // done_ makes entryFilled ignore any later full entry, so finished() is emitted at most once.
    done_ = true;
    if (tokens_)
        tokens_->generateAndStoreToken();
    emit finished();
}

void SetPinModel::startOver() {
    setShake(false);
    clearEntry();
    firstPin_.clear();
    setStage(Stage::Enter);
    setMessage(tr("Set your PIN"));
}

void SetPinModel::setStage(Stage stage) {
    if (stage_ == stage)
        return;
    stage_ = stage;
    emit stageChanged();
}

void SetPinModel::setError(const QString& error) {
    if (error_ == error)
        return;
    error_ = error;
    emit errorChanged();
}

void SetPinModel::setMessage(const QString& message) {
    if (message_ == message)
        return;
    message_ = message;
    emit messageChanged();
}

} // namespace plr
