/*
 * Drives the first-run screen from two sources. setupComplete is read fresh from the setup flag in
 * the defaults store on each call, and an observer on that store announces it again whenever a
 * flag key is written. goSetup and goRecover are in-memory navigation flags that change only
 * through the invokable methods, and each signals only on a real change.
 */
#include "screens/access/intro_model.h"

#include "access/setup_flag.h"
#include "app/app_services.h"

#include <QMetaObject>
#include <QPointer>

namespace plr {

IntroModel::IntroModel(QObject* parent) : IntroModel(requireAppServices().defaults, parent) {}

IntroModel::IntroModel(DefaultsStore& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    observer_ = defaults_.addObserver([self = QPointer(this)](const std::string& key) {
        if (!SetupFlag::isFlagKey(key))
            return;
        // Writes may come from any thread; the signal belongs to the model's.
        if (IntroModel* model = self)
            QMetaObject::invokeMethod(model, [self] {
                if (self)
                    emit self->setupCompleteChanged();
            });
    });
}

IntroModel::~IntroModel() {
    // Removing the observer here stops later store writes from reaching this model once it is
    // destroyed.
    defaults_.removeObserver(observer_);
}

bool IntroModel::setupComplete() const {
    return SetupFlag(defaults_).isComplete();
}

void IntroModel::createWallet() {
    if (goSetup_)
        return;
    goSetup_ = true;
    emit goSetupChanged();
}

void IntroModel::recoverWallet() {
    if (goRecover_)
        return;
    goRecover_ = true;
    emit goRecoverChanged();
}

void IntroModel::closeRecovery() {
    if (!goRecover_)
        return;
    goRecover_ = false;
    emit goRecoverChanged();
}

void IntroModel::completeSetup() {
    SetupFlag(defaults_).markComplete();
}

} // namespace plr
