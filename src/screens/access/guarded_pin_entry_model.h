#pragma once

#include "access/pin_backoff.h"
#include "screens/access/pin_entry_model.h"

#include <memory>
#include <string>

namespace plr {

class RepeatingTimer;
class Scheduler;

// A PIN entry checked against the stored PIN under the back-off: every screen that checks the
// PIN counts wrong tries together, so no screen is a way round the wait.
class GuardedPinEntryModel : public plr::PinEntryModel {
    Q_OBJECT
    QML_ANONYMOUS
    // After too many wrong PINs: no digit is taken until the wait is over.
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitChanged)
    // "Too many attempts. Try again in 4:59", counting down; empty when not waiting.
    Q_PROPERTY(QString waitText READ waitText NOTIFY waitChanged)

public:
    ~GuardedPinEntryModel() override;

    bool waiting() const { return waitLeft_ > 0; }
    QString waitText() const;
    // "m:ss", or "h:mm:ss" from an hour on; whole seconds rounded up.
    static QString durationText(double seconds);

signals:
    void waitChanged();

protected:
    GuardedPinEntryModel(Scheduler& scheduler, DefaultsStore& defaults, Clock& clock,
                         QObject* parent);

    enum class Check { Refused, Wrong, Right };
    // Refused while a wait runs (the entry is cleared), else the entry against `verifier`: a
    // wrong one is counted, a right one starts the count afresh.
    Check checkEntry(const std::string& verifier);
    // Another proof of the owner starts the count afresh too.
    void resetBackoff();
    bool acceptsDigits() override;

private:
    // Reads the wait left and keeps a one-second countdown running while there is one.
    void updateWait();

    Scheduler& scheduler_;
    PinBackoff backoff_;
    double waitLeft_ = 0;
    std::shared_ptr<RepeatingTimer> countdown_;
};

} // namespace plr
