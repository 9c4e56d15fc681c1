/*
 * Tests the desktop integrations against one private D-Bus daemon shared by the suite, with
 * dbusmock templates started per test. SessionLockWatcher must react to logind locks of its own
 * session and to the GNOME screensaver. AutoLock's idle timer and lock requests run in virtual
 * time. PaymentNotifier must send notifications for new payments and turn a click on its own
 * notification into a history request. Each test connects under a fixed name, and TearDown stops
 * its mocks and drops that connection.
 */
#include "app/desktop/auto_lock.h"
#include "app/desktop/payment_notifier.h"
#include "app/desktop/private_bus.h"
#include "app/desktop/session_lock_watcher.h"
#include "platform/clock.h"
#include "platform/virtual_scheduler.h"
#include "support/temp_profile.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace plr::testing {
namespace {

// One private bus plays both the system and the session bus; each test puts its mock on it.
class DesktopServicesTest : public ::testing::Test {
protected:
    // The bus is created once and shared by every test; each test brings its own mocks.
    static void SetUpTestSuite() { bus_ = new PrivateBus; }
    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
    }

    void SetUp() override {
        // An empty address means the daemon never started, so every test stops here.
        ASSERT_FALSE(bus_->address().isEmpty()) << "dbus-daemon did not start";
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_->address(), connectionName_));
        ASSERT_TRUE(connection_->isConnected());
    }

    // Mocks stop first, then the named connection is dropped so the next SetUp can reuse the name.
    void TearDown() override {
        for (auto& mock : mocks_)
            stopProcess(*mock);
        connection_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    void startMock(const QString& templateName, const QString& busName) {
        mocks_.push_back(std::make_unique<QProcess>());
        // Each mock logs the calls it receives to a file named after its template, which log()
        // reads back.
        ASSERT_TRUE(startDbusMock(*mocks_.back(), *bus_, *connection_, templateName, busName,
                                  logPath(templateName)))
            << templateName.toStdString() << ": "
            << mocks_.back()->readAllStandardError().toStdString();
    }

    QString logPath(const QString& templateName) const {
        return logDir_.filePath(templateName + ".log");
    }
    QString log(const QString& templateName) const {
        QFile file(logPath(templateName));
        // A missing log reads as empty, so polling before the mock has written anything simply
        // sees no calls.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& args = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(args);
        // Blocks for at most 5 s waiting for the reply.
        return connection_->call(message, QDBus::Block, 5000);
    }

    static inline PrivateBus* bus_ = nullptr;
    const QString connectionName_ = QStringLiteral("plr-desktop-test");
    std::unique_ptr<QDBusConnection> connection_;
    QTemporaryDir logDir_;
    std::vector<std::unique_ptr<QProcess>> mocks_;
};

TEST_F(DesktopServicesTest, LogindLockOfThisSessionLocks) {
    startMock("logind", "org.freedesktop.login1");
    const QString mockIface = QStringLiteral("org.freedesktop.DBus.Mock");
    const QString login1 = QStringLiteral("org.freedesktop.login1");
    // Adds two sessions for the current uid, c1 and c2, on seat0 and active; the watcher is bound
    // to c1 only.
    for (const QString id : {"c1", "c2"})
        ASSERT_EQ(call(login1, "/org/freedesktop/login1", mockIface, "AddSession",
                       {id, QStringLiteral("seat0"), uint(getuid()), QStringLiteral("me"), true})
                      .type(),
                  QDBusMessage::ReplyMessage);

    SessionLockWatcher watcher(*connection_, *connection_, QStringLiteral("c1"));
    QSignalSpy resolved(&watcher, &SessionLockWatcher::sessionResolved);
    QSignalSpy locked(&watcher, &SessionLockWatcher::sessionLocked);
    // The watcher resolves c1 to its object path asynchronously, so the test waits for
    // sessionResolved.
    ASSERT_TRUE(resolved.wait(5000));
    EXPECT_EQ(watcher.sessionPath(), "/org/freedesktop/login1/session/c1");

    // Another session locking is none of ours.
    call(login1, "/org/freedesktop/login1/session/c2", "org.freedesktop.login1.Session", "Lock");
    // No signal within 300 ms is taken as none at all.
    EXPECT_FALSE(locked.wait(300));
    call(login1, "/org/freedesktop/login1/session/c1", "org.freedesktop.login1.Session", "Lock");
    EXPECT_TRUE(locked.wait(5000));
    EXPECT_EQ(locked.count(), 1);
}

TEST_F(DesktopServicesTest, ScreensaverTurningOnLocksAndWithoutLogindNothingFails) {
    startMock("gnome_screensaver", "org.gnome.ScreenSaver");
    SessionLockWatcher watcher(*connection_, *connection_, QStringLiteral("c1"));
    QSignalSpy locked(&watcher, &SessionLockWatcher::sessionLocked);
    QTest::qWait(200); // logind's absence has been answered
    const QString saver = QStringLiteral("org.gnome.ScreenSaver");
    call(saver, "/org/gnome/ScreenSaver", saver, "SetActive", {false});
    EXPECT_FALSE(locked.wait(300)) << "the screensaver going away is no lock";
    call(saver, "/org/gnome/ScreenSaver", saver, "SetActive", {true});
    EXPECT_TRUE(locked.wait(5000));
    // With no logind, no session path is resolved, and the lock comes from the screensaver alone.
    EXPECT_TRUE(watcher.sessionPath().isEmpty());
}

TEST_F(DesktopServicesTest, SessionLockLocksAnUnlockedWalletOnceAndInputDelaysTheIdleLock) {
    TempProfile profile;
    VirtualScheduler scheduler;
    // The clock starts at 1.8e9 seconds and moves only when the scheduler advances.
    VirtualClock clock(scheduler, 1.8e9);
    AutoLock autoLock(scheduler, clock, profile.defaults());
    QSignalSpy requests(&autoLock, &AutoLock::lockRequested);
    autoLock.lockNow();
    // AutoLock starts inactive, and lockNow emits nothing then.
    EXPECT_EQ(requests.count(), 0) << "a locked wallet is not locked again";

    autoLock.setActive(true);
    QObject target;
    target.installEventFilter(&autoLock);
    // Trace: 299 s idle, then a key press restarts the count; 299 s more gives no lock, and one
    // more second requests it, 300 s after the key.
    scheduler.advance(299);
    QEvent key(QEvent::KeyPress); // only the kind counts
    QCoreApplication::sendEvent(&target, &key);
    scheduler.advance(299);
    EXPECT_EQ(requests.count(), 0) << "a key press starts the idle time again";
    scheduler.advance(1);
    EXPECT_EQ(requests.count(), 1);

    // Two lockNow calls after reactivating give one request, taking the count from 1 to 2, because
    // the first call leaves the wallet locked.
    autoLock.setActive(true);
    autoLock.lockNow();
    autoLock.lockNow();
    EXPECT_EQ(requests.count(), 2);
}

class NotifierTest : public DesktopServicesTest {
protected:
    void SetUp() override {
        DesktopServicesTest::SetUp();
        startMock("notification_daemon", kNotifications);
    }

    // The window-active callback reads the fixture field, so a test can flip windowActive between
    // history updates.
    std::unique_ptr<PaymentNotifier> makeNotifier() {
        return std::make_unique<PaymentNotifier>(*connection_, profile.defaults(),
                                                 [this] { return windowActive; });
    }
    // Notify calls the server recorded.
    QStringList notifications() const {
        QStringList calls;
        for (const QString& line : log("notification_daemon").split('\n'))
            if (line.contains(" Notify "))
                calls << line;
        return calls;
    }
    // Only txid, category, amount and confirmations vary; address and vout are fixed.
    static Transaction entry(const std::string& txid, const std::string& category, double amount,
                             int64_t confirmations = 0) {
        Transaction t;
        t.txid = txid;
        t.category = category;
        t.amount = amount;
        t.confirmations = confirmations;
        t.address = "rltc1qexample";
        t.vout = 0;
        return t;
    }

    const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
    TempProfile profile;
    bool windowActive = false;
};

TEST_F(NotifierTest, NewPaymentsAreAnnouncedOnlyWhileTheWindowIsNotActiveAndWhenAllowed) {
    auto notifier = makeNotifier();
    const auto old = entry("aa", "receive", 5, 10);
    // The first history is the baseline; neither of its entries is announced.
    notifier->historyChanged({old, entry("ab", "send", -1, 3)});
    // Seen with the window active: never announced, not even later.
    windowActive = true;
    notifier->historyChanged({entry("b0", "receive", 0.25), old});
    windowActive = false;
    // Turned off.
    PaymentNotifier::setEnabled(profile.defaults(), false);
    notifier->historyChanged({entry("c0", "receive", 0.5), entry("b0", "receive", 0.25), old});
    PaymentNotifier::setEnabled(profile.defaults(), true);
    // One new payment, one new send, and old ones with more confirmations.
    notifier->historyChanged({entry("d0", "receive", 1.5), entry("d1", "send", -2),
                              entry("c0", "receive", 0.5, 1), entry("b0", "receive", 0.25, 2),
                              old});
    // Notify reaches the mock asynchronously, so the test polls its log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications().isEmpty(); }, 5000));
    // Two at once make one notification.
    notifier->historyChanged(
        {entry("e0", "receive", 1), entry("e1", "receive", 2), entry("d0", "receive", 1.5, 1)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications().size() == 2; }, 5000));
    // A further 200 ms lets any stray third notification show up before the count is checked.
    QTest::qWait(200);

    const QStringList sent = notifications();
    ASSERT_EQ(sent.size(), 2) << sent.join('\n').toStdString();
    // The first notification covers d0 alone, with the amount shown to eight decimals.
    EXPECT_TRUE(sent[0].contains("\"Payment received\" \"+1.50000000 PLR\""))
        << sent[0].toStdString();
    EXPECT_TRUE(sent[0].contains("\"Pelorin Wallet\"")) << sent[0].toStdString();
    EXPECT_TRUE(sent[0].contains("Open History")) << sent[0].toStdString();
    // e0 and e1 are summed, 1 + 2 = 3.00000000, in one notification.
    EXPECT_TRUE(sent[1].contains("\"2 payments received\" \"+3.00000000 PLR in all\""))
        << sent[1].toStdString();
}

TEST_F(NotifierTest, ClickingOurNotificationAsksForHistory) {
    auto notifier = makeNotifier();
    QSignalSpy history(notifier.get(), &PaymentNotifier::historyRequested);
    notifier->historyChanged({});
    notifier->historyChanged({entry("f0", "receive", 0.1)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications().isEmpty(); }, 5000));
    QTest::qWait(100); // the id comes back

    // Makes the mock emit ActionInvoked with signature "us", carrying a notification id and the
    // action key "default".
    const auto click = [&](uint id) {
        call(kNotifications, "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock",
             "EmitSignal",
             {kNotifications, QStringLiteral("ActionInvoked"), QStringLiteral("us"),
              QVariantList{QVariant::fromValue(QDBusVariant(id)),
                           QVariant::fromValue(QDBusVariant(QStringLiteral("default")))}});
    };
    click(999); // someone else's
    EXPECT_FALSE(history.wait(300));
    click(1); // the server's first id: ours
    EXPECT_TRUE(history.wait(5000));
    EXPECT_EQ(history.count(), 1);
}

TEST(PaymentNotifierWithoutServer, NoBusNoFailure) {
    TempProfile profile;
    // The connection was never opened. Both an empty and a non-empty history must pass through
    // without a bus.
    PaymentNotifier notifier(QDBusConnection(QStringLiteral("not-connected")), profile.defaults(),
                             [] { return false; });
    notifier.historyChanged({});
    Transaction t;
    t.txid = "x";
    t.category = "receive";
    t.amount = 1;
    notifier.historyChanged({t});
    // Reaching this line means neither call crashed or threw.
    SUCCEED();
}

} // namespace
} // namespace plr::testing
