/*
 * Keeps one wallet process per profile. claim takes an exclusive lock file in the profile
 * directory, and a process that cannot get it connects to the local socket named by serverName and
 * sends its message. The holder calls listen, after which each connection sends one
 * newline-terminated line, gets "ok\n" back and raises messageReceived. The socket name comes from
 * a hash of the resolved directory path, so every spelling of one profile meets the same listener.
 */
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace plr {
namespace {

// One deadline covers both connecting and waiting for the reply.
constexpr int kHandOverMs = 5000;
// A sender whose unread bytes pass this size without a newline is cut off.
constexpr qint64 kMaxMessageBytes = 64 * 1024;
const QByteArray kAck = "ok\n";

// The primary may hold the lock a moment before it listens: keep trying until the deadline.
bool handOver(const QString& name, const QString& message, QString* error) {
    QDeadlineTimer deadline(kHandOverMs);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(name);
        // The timeout is never 0 or negative; Qt treats -1 as waiting forever.
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired()) {
            if (error)
                *error = "the running wallet does not answer: " + socket.errorString();
            return false;
        }
        // Pauses before retrying, so a refused connection does not spin.
        QThread::msleep(50);
    }
    socket.write(message.toUtf8() + '\n');
    QByteArray reply;
    // Reads until the reply ends in a newline or the deadline passes; a partial or different reply
    // fails the comparison below.
    while (!reply.endsWith('\n') && socket.waitForReadyRead(int(deadline.remainingTime())))
        reply += socket.readAll();
    if (reply != kAck) {
        if (error)
            *error = "the running wallet did not take the link";
        return false;
    }
    return true;
}

} // namespace

SingleInstance::SingleInstance(const QString& profileDir, QObject* parent)
    : QObject(parent), profileDir_(profileDir), name_(serverName(profileDir)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& profileDir) {
    QFileInfo info(profileDir);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned absolute path is
    // used instead. For example, "a/../b" and "b" give the same name.
    const QString path = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    // The first 24 hex digits, which are 96 bits of the SHA-256, keep the name short.
    const QByteArray digest =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return "pelorin-wallet-" + QString::fromLatin1(digest);
}

SingleInstance::Role SingleInstance::claim(const QString& message, QString* error) {
    lock_ = std::make_unique<QLockFile>(profileDir_ + "/instance.lock");
    // Never stale by age: the running wallet holds it for hours. A dead holder's lock is still
    // taken over, by its process id.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return Role::primary;
    // Any failure other than another process holding the lock, such as a permission error, means
    // the profile cannot be used.
    if (lock_->error() != QLockFile::LockFailedError) {
        if (error)
            *error = "cannot lock the profile " + profileDir_;
        return Role::failed;
    }
    // The lock object is dropped, so this process holds nothing while it hands over.
    lock_.reset();
    return handOver(name_, message, error) ? Role::handedOver : Role::failed;
}

bool SingleInstance::listen(QString* error) {
    // We hold the lock, so a socket file of that name is left over from a crash.
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        if (error)
            *error = "cannot listen for other launches: " + server_->errorString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    // Drains every queued connection, because one newConnection signal can stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Waits for a whole line; a connection that passes kMaxMessageBytes without a newline
            // is aborted.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessageBytes)
                    socket->abort();
                return;
            }
            // canReadLine guarantees a trailing newline, and chopped(1) removes it.
            const QString message = QString::fromUtf8(socket->readLine()).chopped(1);
            socket->write(kAck);
            socket->flush();
            socket->disconnectFromServer();
            // Emitted after the acknowledgement is flushed, so the sender's wait ends before the
            // message is acted on.
            emit messageReceived(message);
        });
    }
}

} // namespace plr
