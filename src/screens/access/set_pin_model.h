#pragma once

#include "access/pin_store.h"
#include "platform/defaults_store.h"
#include "platform/scheduler.h"
#include "screens/access/pin_entry_model.h"

#include <QString>

namespace plr {

class DeviceTokenManager;

// Choosing a six-digit PIN: entered, then confirmed; a mismatch starts over. On a match the PIN is
// stored, the device token made, and `finished()` emitted once; the presenter decides what
// follows (first-run setup, or changing the PIN later). A PIN that could not be stored never
// finishes: the screen says so and starts over.
class SetPinModel : public plr::PinEntryModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    enum class Stage { Enter, Confirm };
    Q_ENUM(Stage)

    static constexpr double advanceDelay = 0.15;
    static constexpr double mismatchDelay = 0.5;

    explicit SetPinModel(QObject* parent = nullptr);
    SetPinModel(Scheduler& scheduler, DefaultsStore& defaults, DeviceTokenManager* tokens,
                QObject* parent = nullptr);

    Stage stage() const { return stage_; }
    QString message() const { return message_; }
    // Why the last confirmed PIN was not stored; empty otherwise.
    QString error() const { return error_; }

signals:
    void stageChanged();
    void messageChanged();
    void errorChanged();
    void finished();

protected:
    void entryFilled() override;

private:
    void advance();
    void startOver();
    void setStage(Stage stage);
    void setMessage(const QString& message);
    void setError(const QString& error);

    Scheduler& scheduler_;
    PinStore pins_;
    DeviceTokenManager* tokens_;
    Stage stage_ = Stage::Enter;
    QString firstPin_;
    QString message_;
    QString error_;
    bool done_ = false;
};

} // namespace plr
