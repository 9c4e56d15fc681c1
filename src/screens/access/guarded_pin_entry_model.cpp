#include "screens/access/guarded_pin_entry_model.h"

#include "access/pin_verifier.h"
#include "platform/scheduler.h"

#include <QPointer>

#include <cmath>

namespace plr {

GuardedPinEntryModel::GuardedPinEntryModel(Scheduler& scheduler, DefaultsStore& defaults,
                                           Clock& clock, QObject* parent)
    : PinEntryModel(parent), scheduler_(scheduler), backoff_(defaults, clock) {
    // A wait begun before a restart, or on another screen, goes on.
    updateWait();
}

GuardedPinEntryModel::~GuardedPinEntryModel() {
    if (countdown_)
        countdown_->invalidate();
}

QString GuardedPinEntryModel::durationText(double seconds) {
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

QString GuardedPinEntryModel::waitText() const {
    if (!waiting())
        return {};
    return tr("Too many attempts. Try again in %1").arg(durationText(waitLeft_));
}

void GuardedPinEntryModel::updateWait() {
    const double left = backoff_.secondsLeft();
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

bool GuardedPinEntryModel::acceptsDigits() {
    // The countdown ticks once a second; the store says to the moment whether the wait is over.
    if (waiting())
        updateWait();
    return !waiting();
}

GuardedPinEntryModel::Check GuardedPinEntryModel::checkEntry(const std::string& verifier) {
    // The check itself is what the wait guards, so it is refused too while the wait runs.
    if (!backoff_.mayTry()) {
        clearEntry();
        updateWait();
        return Check::Refused;
    }
    // With no stored PIN nothing matches.
    if (pin_verifier::matches(verifier, entered().toStdString())) {
        resetBackoff();
        return Check::Right;
    }
    backoff_.recordFailure();
    updateWait();
    return Check::Wrong;
}

void GuardedPinEntryModel::resetBackoff() {
    backoff_.reset();
    updateWait();
}

} // namespace plr
