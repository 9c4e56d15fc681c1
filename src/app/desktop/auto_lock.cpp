/*
 * Reports application input to an IdleLock as activity, and turns its idle expiry or a session
 * lock into lockRequested.
 */
#include "app/desktop/auto_lock.h"

#include <QEvent>

namespace plr {

AutoLock::AutoLock(Scheduler& scheduler, Clock& clock, DefaultsStore& defaults, QObject* parent)
    : QObject(parent), idle_(scheduler, clock, defaults, [this] { emit lockRequested(); }) {}

void AutoLock::setActive(bool active) {
    idle_.setActive(active);
}

void AutoLock::lockNow() {
    // Acts only while unlocked, and deactivating first keeps the idle timer from requesting a
    // second lock.
    if (!idle_.active())
        return;
    idle_.setActive(false);
    emit lockRequested();
}

bool AutoLock::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        idle_.activity();
        break;
    default:
        break;
    }
    // Input is only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

} // namespace plr
