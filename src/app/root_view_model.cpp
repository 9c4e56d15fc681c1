/*
 * Derives the top-level route from two flags. The first is whether setup is complete, read from
 * the defaults store and re-read whenever the setup flag key changes. The second is whether the
 * lock was passed. Every change goes through reload or setUnlocked, which compare the route before
 * and after and emit routeChanged only when it differs. When the model is attached to the app,
 * lock requests close the main screen and each route change is reported back as the app's unlocked
 * state.
 */
#include "app/root_view_model.h"

#include "access/setup_flag.h"
#include "app/app_services.h"
#include "app/pelorin_app.h"
#include "platform/defaults_store.h"

#include <QMetaObject>
#include <QPointer>

namespace plr {

RootViewModel::RootViewModel(QObject* parent)
    : RootViewModel(AppServices::current()->defaults, parent) {
    // Without a running app the model still works, but it neither follows lock requests nor
    // reports its route.
    if (PelorinApp* app = PelorinApp::current())
        attachApp(*app);
}

void RootViewModel::attachApp(PelorinApp& app) {
    connect(&app, &PelorinApp::lockRequested, this, &RootViewModel::lock);
    QPointer<PelorinApp> target(&app);
    // The guarded pointer keeps a late route change from touching an app that is already
    // destroyed.
    const auto report = [this, target] {
        if (target)
            target->setWalletUnlocked(route() == Main);
    };
    connect(this, &RootViewModel::routeChanged, &app, report);
    // Reports the starting route at once, so the app's flag is right before any change.
    report();
}

RootViewModel::RootViewModel(DefaultsStore& defaults, QObject* parent)
    : QObject(parent), defaults_(&defaults) {
    setupComplete_ = SetupFlag(defaults).isComplete();
    QPointer<RootViewModel> self(this);
    // The callback may outlive this object, so the guarded self is checked both before and after
    // the hop to the object's thread.
    observer_ = defaults_->addObserver([self](const std::string& key) {
        if (!SetupFlag::isFlagKey(key) || !self)
            return;
        // Writers are on the main thread; a write from elsewhere is re-read there.
        QMetaObject::invokeMethod(
            self.get(),
            [self] {
                if (self)
                    self->reload();
            },
            Qt::AutoConnection);
    });
}

RootViewModel::~RootViewModel() {
    defaults_->removeObserver(observer_);
}

RootViewModel::Route RootViewModel::route() const {
    if (!setupComplete_)
        return Intro;
    return unlocked_ ? Main : Lock;
}

void RootViewModel::unlock() {
    if (route() == Lock)
        setUnlocked(true);
}

void RootViewModel::lock() {
    setUnlocked(false);
}

void RootViewModel::reload() {
    const bool complete = SetupFlag(*defaults_).isComplete();
    if (complete == setupComplete_)
        return;
    const Route before = route();
    setupComplete_ = complete;
    // Leaving the first-run flow, or returning to it, starts the lock afresh.
    unlocked_ = false;
    emit setupCompleteChanged();
    if (route() != before)
        emit routeChanged();
}

void RootViewModel::setUnlocked(bool unlocked) {
    const Route before = route();
    unlocked_ = unlocked;
    if (route() != before)
        emit routeChanged();
}

} // namespace plr
