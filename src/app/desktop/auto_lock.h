#pragma once

#include "access/idle_lock.h"

#include <QObject>

namespace plr {

// The wallet locks itself: after the idle time without input while unlocked, and when the
// desktop session locks. Watches the input of the whole application once installed on it.
class AutoLock : public QObject {
    Q_OBJECT
public:
    AutoLock(Scheduler& scheduler, Clock& clock, DefaultsStore& defaults,
             QObject* parent = nullptr);

    IdleLock& idle() { return idle_; }

public slots:
    // The wallet was unlocked (true) or locked (false).
    void setActive(bool active);
    // Locks now if unlocked (the session locked).
    void lockNow();

signals:
    void lockRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IdleLock idle_;
};

} // namespace plr
