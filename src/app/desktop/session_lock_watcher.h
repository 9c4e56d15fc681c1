#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace plr {

// Hears the desktop session lock: logind's Lock signal for this login session on the system
// bus, and the screensaver's ActiveChanged(true) (GNOME's and freedesktop's) on the session bus.
// Where neither service exists nothing is ever heard, and nothing fails.
class SessionLockWatcher : public QObject {
    Q_OBJECT
public:
    // `sessionId` is logind's id of this login session; empty asks logind for the session of
    // this process.
    SessionLockWatcher(QDBusConnection systemBus, QDBusConnection sessionBus,
                       QString sessionId = qEnvironmentVariable("XDG_SESSION_ID"),
                       QObject* parent = nullptr);

    // The logind session object listened to, once logind has named it.
    QString sessionPath() const { return sessionPath_; }

signals:
    void sessionLocked();
    // logind named the session (tests wait for it before locking).
    void sessionResolved();

private slots:
    void onLogindLock();
    void onScreenSaverActive(bool active);

private:
    void listenToSession(const QString& path);

    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    QString sessionPath_;
};

} // namespace plr
