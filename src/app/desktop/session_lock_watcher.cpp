/*
 * Subscribes at construction to two independent sources of a session lock and reports either one
 * as sessionLocked. On the session bus it listens for ActiveChanged on three screensaver path and
 * interface pairs, from any sender. On the system bus it asks logind asynchronously for the
 * session object, by id or else by this process's pid, and once logind answers it listens for that
 * session's Lock signal. A disconnected bus simply skips its source.
 */
#include "app/desktop/session_lock_watcher.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

namespace plr {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
// logind answers at once; a bus that must start it first gets a few seconds.
constexpr int kCallTimeoutMs = 5000;

} // namespace

SessionLockWatcher::SessionLockWatcher(QDBusConnection systemBus, QDBusConnection sessionBus,
                                       QString sessionId, QObject* parent)
    : QObject(parent), systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus)) {
    // Any screensaver may say it is active; the worst a stray signal can do is lock the wallet.
    const struct {
        const char* path;
        const char* interface;
    } screensavers[] = {
        {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
        {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
        {"/ScreenSaver", "org.freedesktop.ScreenSaver"},
    };
    // The empty service name matches a sender of any name, so whichever screensaver owns these
    // paths is heard.
    if (sessionBus_.isConnected())
        for (const auto& saver : screensavers)
            sessionBus_.connect(
                QString(), QString::fromLatin1(saver.path), QString::fromLatin1(saver.interface),
                QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActive(bool)));

    if (!systemBus_.isConnected())
        return;
    QDBusMessage call = sessionId.isEmpty()
                            ? QDBusMessage::createMethodCall(kLogind, kLogindPath, kManager,
                                                             QStringLiteral("GetSessionByPID"))
                            : QDBusMessage::createMethodCall(kLogind, kLogindPath, kManager,
                                                             QStringLiteral("GetSession"));
    // GetSessionByPID takes the pid as a uint and GetSession takes the session id string, so the
    // argument type follows the method chosen above.
    if (sessionId.isEmpty())
        call << static_cast<uint>(::getpid());
    else
        call << sessionId;
    auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // No logind, or no session of ours: the screensaver alone tells.
        if (reply.isError())
            return;
        listenToSession(reply.value().path());
    });
}

void SessionLockWatcher::listenToSession(const QString& path) {
    // An empty path leaves only the screensaver source, and sessionResolved is then never emitted.
    if (path.isEmpty())
        return;
    sessionPath_ = path;
    systemBus_.connect(kLogind, path, kSession, QStringLiteral("Lock"), this, SLOT(onLogindLock()));
    emit sessionResolved();
}

void SessionLockWatcher::onLogindLock() {
    emit sessionLocked();
}

void SessionLockWatcher::onScreenSaverActive(bool active) {
    // ActiveChanged(false) is ignored, because the watcher reports only locking and never
    // unlocking.
    if (active)
        emit sessionLocked();
}

} // namespace plr
