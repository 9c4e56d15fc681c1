#pragma once

#include "access/pin_backoff.h"
#include "access/pin_store.h"
#include "platform/clock.h"
#include "platform/defaults_store.h"
#include "platform/scheduler.h"
#include "screens/access/pin_entry_model.h"

#include <QString>

#include <memory>
#include <string>

namespace plr {

class LocalAuthentication;

// The lock screen: six digits checked against the stored PIN verifier, biometric unlock, and the
// "Forgot PIN?" reset. Unlocking is one way.
class LockModel : public plr::PinEntryModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY unlockedChanged)
    // After too many wrong PINs: no digit is taken until the wait is over.
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitChanged)
    // "Too many attempts. Try again in 4:59", counting down; empty when not waiting.
    Q_PROPERTY(QString waitText READ waitText NOTIFY waitChanged)

public:
    static constexpr double clearDelay = 0.5;

    explicit LockModel(QObject* parent = nullptr);
    // Reads the stored PIN now; a PIN stored later is not seen by this screen.
    LockModel(Scheduler& scheduler, DefaultsStore& defaults, LocalAuthentication* localAuth,
              QObject* parent = nullptr);
    // `clock` times the wait after wrong PINs, which outlives a restart.
    LockModel(Scheduler& scheduler, DefaultsStore& defaults, LocalAuthentication* localAuth,
              Clock& clock, QObject* parent = nullptr);
    ~LockModel() override;

    QString error() const { return error_; }
    bool unlocked() const { return unlocked_; }
    bool waiting() const { return waitLeft_ > 0; }
    QString waitText() const;
    // "m:ss", or "h:mm:ss" from an hour on; whole seconds rounded up.
    static QString durationText(double seconds);

    // The screen came up: offer biometrics once.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void biometricAuth();
    Q_INVOKABLE void resetWithDeviceAuth();

signals:
    void errorChanged();
    void unlockedChanged();
    void waitChanged();

protected:
    void entryFilled() override;
    bool acceptsDigits() override;

private:
    void validate();
    void unlock();
    void reset();
    // Reads the wait left and keeps a one-second countdown running while there is one.
    void updateWait();

    Scheduler& scheduler_;
    DefaultsStore& defaults_;
    LocalAuthentication* localAuth_;
    PinStore pins_;
    PinBackoff backoff_;
    double waitLeft_ = 0;
    std::shared_ptr<RepeatingTimer> countdown_;
    const std::string correctPin_;
    QString error_;
    bool unlocked_ = false;
    bool appeared_ = false;
};

} // namespace plr
