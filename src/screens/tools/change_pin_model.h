#pragma once

#include "screens/access/guarded_pin_entry_model.h"

#include <QString>

namespace plr {

class Clock;
class DefaultsStore;
class Scheduler;

// Changing the PIN: the current PIN first, checked against the stored verifier, then the PIN
// setup the first run uses, which replaces it. Nothing is changed until the new PIN is stored.
// Wrong PINs count with the lock screen's, so this page is no way round its wait.
class ChangePinModel : public plr::GuardedPinEntryModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(QString message READ message NOTIFY stageChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // Verify: the current PIN is asked. Choose: PIN setup runs. Done: the new PIN is stored.
    enum class Stage { Verify, Choose, Done };
    Q_ENUM(Stage)

    static constexpr double clearDelay = 0.5;

    explicit ChangePinModel(QObject* parent = nullptr);
    ChangePinModel(Scheduler& scheduler, DefaultsStore& defaults, Clock& clock,
                   QObject* parent = nullptr);

    Stage stage() const { return stage_; }
    QString message() const;
    QString error() const { return error_; }

    // PIN setup stored the new PIN.
    Q_INVOKABLE void pinChosen();

signals:
    void stageChanged();
    void errorChanged();

protected:
    void entryFilled() override;

private:
    void setStage(Stage stage);
    void setError(const QString& error);

    Scheduler& scheduler_;
    DefaultsStore& defaults_;
    Stage stage_ = Stage::Verify;
    QString error_;
};

} // namespace plr
