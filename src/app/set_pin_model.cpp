/*
 * Drives PIN creation in two passes. When the entry fills, a delayed step either stores it as the
 * first PIN and asks again, or compares the second entry with it. A mismatch shakes and, after a
 * further delay, restarts from the first pass. A match saves the PIN, creates a device token when
 * a token manager exists, and emits finished. After that, done_ makes later fills do nothing.
 */
#include "app/set_pin_model.h"

#include "app/access_services.h"
#include "identity/device_token_manager.h"

#include <QPointer>

namespace plr {
namespace {
const QString kSetMessage = QStringLiteral("Set your PIN");
const QString kConfirmMessage = QStringLiteral("Re-enter your PIN");
const QString kMismatchMessage = QStringLiteral("PINs don't match \u2014 try again");
} // namespace

SetPinModel::SetPinModel(QObject* parent)
    : SetPinModel(requireAppServices().scheduler, requireAppServices().defaults,
                  requireAppServices().tokens, parent) {}

SetPinModel::SetPinModel(Scheduler& scheduler, DefaultsStore& defaults, DeviceTokenManager* tokens,
                         QObject* parent)
    : PinEntryModel(parent), scheduler_(scheduler), pins_(defaults), tokens_(tokens),
      message_(kSetMessage) {}

void SetPinModel::entryFilled() {
    if (done_)
        return;
    // The sixth dot shows before anything moves on. An edit in the pause makes this stale.
    const quint64 generation = entryGeneration();
    // The guarded pointer drops the step if the model is gone, and the generation check drops it
    // if the entry changed during the delay.
    scheduler_.postAfter(advanceDelay, [self = QPointer(this), generation] {
        if (self && self->entryGeneration() == generation)
            self->advance();
    });
}

void SetPinModel::advance() {
    if (stage_ == Stage::Enter) {
        firstPin_ = entered();
        clearEntry();
        setStage(Stage::Confirm);
        setMessage(kConfirmMessage);
        return;
    }
    // Reached only in the Confirm stage, after the first pass stored firstPin_.
    if (entered() != firstPin_) {
        setShake(true);
        setMessage(kMismatchMessage);
        // The wrong entry stays visible during the shake; startOver then clears both entries and
        // returns to the Enter stage.
        scheduler_.postAfter(mismatchDelay, [self = QPointer(this)] {
            if (self)
                self->startOver();
        });
        return;
    }
    // Set before saving, so a later fill cannot save or emit finished a second time.
    done_ = true;
    pins_.save(entered().toStdString());
    if (tokens_)
        tokens_->generateAndStoreToken();
    emit finished();
}

void SetPinModel::startOver() {
    setShake(false);
    clearEntry();
    firstPin_.clear();
    setStage(Stage::Enter);
    setMessage(kSetMessage);
}

void SetPinModel::setStage(Stage stage) {
    if (stage_ == stage)
        return;
    stage_ = stage;
    emit stageChanged();
}

void SetPinModel::setMessage(const QString& message) {
    if (message_ == message)
        return;
    message_ = message;
    emit messageChanged();
}

} // namespace plr
