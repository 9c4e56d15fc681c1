#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace plr {

// One running wallet per profile. The first process to take the profile's lock listens on a
// local socket named from the profile directory; a later launch hands its message (a payment
// link, possibly empty) to it and exits.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& profileDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for a profile: the same for every spelling of the same directory.
    static QString serverName(const QString& profileDir);

    enum class Role { primary, handedOver, failed };
    // Takes the profile or, when another process holds it, delivers `message` to that one.
    // `error` explains a failure. Needs no application object, so a hand-over needs no display.
    Role claim(const QString& message, QString* error = nullptr);
    // The primary starts taking messages; needs the application object.
    bool listen(QString* error = nullptr);

signals:
    // In the primary: a later launch sent this.
    void messageReceived(const QString& message);

private:
    void acceptConnections();

    QString profileDir_;
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace plr
