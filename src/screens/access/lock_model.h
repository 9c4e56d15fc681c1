#pragma once

#include "access/pin_store.h"
#include "platform/clock.h"
#include "platform/defaults_store.h"
#include "platform/scheduler.h"
#include "screens/access/guarded_pin_entry_model.h"

#include <QString>

#include <memory>
#include <string>

namespace plr {

class LocalAuthentication;

// The lock screen: six digits checked against the stored PIN verifier, biometric unlock, and the
// "Forgot PIN?" reset. Unlocking is one way.
class LockModel : public plr::GuardedPinEntryModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY unlockedChanged)

public:
    static constexpr double clearDelay = 0.5;

    explicit LockModel(QObject* parent = nullptr);
    // Reads the stored PIN now; a PIN stored later is not seen by this screen.
    LockModel(Scheduler& scheduler, DefaultsStore& defaults, LocalAuthentication* localAuth,
              QObject* parent = nullptr);
    // `clock` times the wait after wrong PINs, which outlives a restart.
    LockModel(Scheduler& scheduler, DefaultsStore& defaults, LocalAuthentication* localAuth,
              Clock& clock, QObject* parent = nullptr);

    QString error() const { return error_; }
    bool unlocked() const { return unlocked_; }

    // The screen came up: offer biometrics once.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void biometricAuth();
    Q_INVOKABLE void resetWithDeviceAuth();

signals:
    void errorChanged();
    void unlockedChanged();

protected:
    void entryFilled() override;

private:
    void validate();
    void unlock();
    void reset();

    Scheduler& scheduler_;
    DefaultsStore& defaults_;
    LocalAuthentication* localAuth_;
    PinStore pins_;
    const std::string correctPin_;
    QString error_;
    bool unlocked_ = false;
    bool appeared_ = false;
};

} // namespace plr
