#pragma once

#include "access/local_authentication.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

// The in-app dialog that asks for the account password on behalf of device-owner
// authentication. The root view shows it while `active`; one question at a time, and a new
// question cancels one still open. Lives on the main thread.
class AccountPasswordPrompt : public QObject, public PasswordPrompt {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the app")
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY activeChanged)
    Q_PROPERTY(QString userName READ userName CONSTANT)

public:
    explicit AccountPasswordPrompt(QObject* parent = nullptr);
    ~AccountPasswordPrompt() override;

    bool active() const { return static_cast<bool>(answer_); }
    QString reason() const { return reason_; }
    // The account whose password is asked for, so the person knows which one.
    QString userName() const;

    // PasswordPrompt
    void askPassword(const std::string& reason, Answer answer) override;

    Q_INVOKABLE void submit(const QString& password);
    Q_INVOKABLE void cancel();

signals:
    void activeChanged();

private:
    void finish(std::optional<std::string> password);

    Answer answer_;
    QString reason_;
};

} // namespace plr
