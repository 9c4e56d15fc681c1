#include "app/desktop/fprintd_reader.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace plr {
namespace {

const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManagerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");

QString currentUserName() {
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

int millis(std::chrono::milliseconds duration) {
    return static_cast<int>(duration.count());
}

// Keeps the port's promise that a result runs exactly once, also where a queued call or a
// scan is dropped without answering.
class OnceResult {
public:
    explicit OnceResult(FingerprintReader::Result result) : result_(std::move(result)) {}
    ~OnceResult() { (*this)(false); }
    OnceResult(const OnceResult&) = delete;
    OnceResult& operator=(const OnceResult&) = delete;

    void operator()(bool matched) {
        if (!done_.exchange(true) && result_)
            result_(matched);
    }

private:
    std::atomic<bool> done_{false};
    FingerprintReader::Result result_;
};

} // namespace

// One verification: GetDefaultDevice, Claim, VerifyStart, statuses until an outcome, then
// VerifyStop and Release, one call at a time so a late answer never leaves the reader claimed.
class FprintdScan : public QObject {
    Q_OBJECT
public:
    using Result = FingerprintReader::Result;

    FprintdScan(QDBusConnection bus, const FprintdOptions& options, Result result, QObject* parent)
        : QObject(parent), bus_(std::move(bus)), options_(options), result_(std::move(result)) {
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] { finish(false); });
    }

    void begin() {
        deadline_.start(options_.verifyTimeout);
        call(kManagerPath, kManagerInterface, QStringLiteral("GetDefaultDevice"), {},
             [this](const QDBusMessage& reply) {
                 if (!isReply(reply, 1))
                     return finish(false);
                 device_ = qvariant_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
                 // Listening before VerifyStart: the first status may come before its answer.
                 listening_ = !device_.isEmpty() && listen(true);
                 if (!listening_)
                     return finish(false);
                 claim();
             });
    }

    // The reader goes away: fail now and hand the device back without waiting for answers.
    void abandon() {
        abandoned_ = true;
        finish(false);
        if (device_.isEmpty())
            return;
        // A call still out may have claimed or started: hand back what it could have taken.
        if (started_ || pending_)
            bus_.asyncCall(deviceCall(QStringLiteral("VerifyStop"), {}));
        if (claimed_ || pending_)
            bus_.asyncCall(deviceCall(QStringLiteral("Release"), {}));
    }

private slots:
    void onStatus(const QString& status, bool done) {
        if (status == QLatin1String("verify-match"))
            finish(true);
        else if (done || status == QLatin1String("verify-no-match"))
            finish(false);
        // Anything else asks for another touch; the deadline bounds the wait.
    }

private:
    void claim() {
        call(device_, kDeviceInterface, QStringLiteral("Claim"), {options_.userName},
             [this](const QDBusMessage& reply) {
                 claimed_ = isReply(reply, 0);
                 if (!claimed_)
                     return finish(false);
                 call(device_, kDeviceInterface, QStringLiteral("VerifyStart"),
                      {QStringLiteral("any")}, [this](const QDBusMessage& started) {
                          started_ = isReply(started, 0);
                          if (!started_)
                              finish(false);
                      });
             });
    }

    // Runs `onReply` unless the scan has finished meanwhile; then the answer only tells what
    // is left to hand back.
    void call(const QString& path, const QString& interface, const QString& method,
              const QVariantList& args, std::function<void(const QDBusMessage&)> onReply) {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(args);
        pending_ = true;
        auto* watcher = new QDBusPendingCallWatcher(
            bus_.asyncCall(message, millis(options_.callTimeout)), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, method, onReply = std::move(onReply)] {
                    watcher->deleteLater();
                    pending_ = false;
                    const QDBusMessage reply = watcher->reply();
                    if (!finished_)
                        return onReply(reply);
                    if (method == QLatin1String("Claim"))
                        claimed_ = isReply(reply, 0);
                    else if (method == QLatin1String("VerifyStart"))
                        started_ = isReply(reply, 0);
                    handBack();
                });
    }

    QDBusMessage deviceCall(const QString& method, const QVariantList& args) const {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kService, device_, kDeviceInterface, method);
        message.setArguments(args);
        return message;
    }

    static bool isReply(const QDBusMessage& reply, int arguments) {
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == arguments;
    }

    bool listen(bool on) {
        const auto signal = QStringLiteral("VerifyStatus");
        const char* slot = SLOT(onStatus(QString, bool));
        return on ? bus_.connect(kService, device_, kDeviceInterface, signal, this, slot)
                  : bus_.disconnect(kService, device_, kDeviceInterface, signal, this, slot);
    }

    void finish(bool matched) {
        if (finished_)
            return;
        finished_ = true;
        deadline_.stop();
        const QPointer<FprintdScan> self(this);
        auto result = std::move(result_);
        result(matched);
        if (self) // the result may have deleted the reader, and this scan with it
            handBack();
    }

    // After the outcome: VerifyStop, then Release, each once its earlier call has answered.
    void handBack() {
        if (pending_ || abandoned_)
            return;
        if (started_) {
            started_ = false;
            return call(device_, kDeviceInterface, QStringLiteral("VerifyStop"), {}, {});
        }
        if (claimed_) {
            claimed_ = false;
            return call(device_, kDeviceInterface, QStringLiteral("Release"), {}, {});
        }
        if (listening_) {
            listening_ = false;
            listen(false);
        }
        deleteLater();
    }

    QDBusConnection bus_;
    FprintdOptions options_;
    Result result_;
    QTimer deadline_;
    QString device_;
    bool listening_ = false;
    bool pending_ = false;
    bool claimed_ = false;
    bool started_ = false;
    bool finished_ = false;
    bool abandoned_ = false;
};

FprintdReader::FprintdReader(QDBusConnection bus, FprintdOptions options, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), options_(std::move(options)) {
    if (options_.userName.isEmpty())
        options_.userName = currentUserName();
}

FprintdReader::~FprintdReader() {
    if (scan_)
        scan_->abandon();
}

bool FprintdReader::canVerify() {
    if (!bus_.isConnected() || options_.userName.isEmpty())
        return false;
    const QDBusMessage device =
        bus_.call(QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                 QStringLiteral("GetDefaultDevice")),
                  QDBus::Block, millis(options_.callTimeout));
    if (device.type() != QDBusMessage::ReplyMessage || device.arguments().size() != 1)
        return false;
    const QString path = qvariant_cast<QDBusObjectPath>(device.arguments().at(0)).path();
    if (path.isEmpty())
        return false;
    QDBusMessage list = QDBusMessage::createMethodCall(kService, path, kDeviceInterface,
                                                       QStringLiteral("ListEnrolledFingers"));
    list.setArguments({options_.userName});
    // No enrolled finger is an error reply (NoEnrolledPrints), not an empty list.
    const QDBusMessage fingers = bus_.call(list, QDBus::Block, millis(options_.callTimeout));
    return fingers.type() == QDBusMessage::ReplyMessage && fingers.arguments().size() == 1 &&
           !fingers.arguments().at(0).toStringList().isEmpty();
}

void FprintdReader::verify(Result result) {
    auto once = std::make_shared<OnceResult>(std::move(result));
    Result answer = [once](bool matched) { (*once)(matched); };
    if (QThread::currentThread() == thread())
        return start(std::move(answer));
    // Dropped unrun if the reader goes first, which answers false through `once`.
    QMetaObject::invokeMethod(
        this, [this, answer = std::move(answer)]() mutable { start(std::move(answer)); },
        Qt::QueuedConnection);
}

void FprintdReader::start(Result result) {
    if (scan_ || !bus_.isConnected())
        return result(false);
    scan_ = new FprintdScan(bus_, options_, std::move(result), this);
    scan_->begin();
}

} // namespace plr

#include "fprintd_reader.moc"
