/*
 * Tests FprintdReader against a python-dbusmock fprintd served on a private dbus-daemon that
 * stands in for the system bus, with one daemon for the whole suite. Each test opens its own named
 * connection in SetUp and starts the mock with JSON parameters that set its device, its enrolled
 * fingers and its scan outcomes. It then checks the callback results and the method calls the mock
 * wrote to its log. The table tests stop the mock and delete the log after every case, so no case
 * sees another's calls. main creates the QCoreApplication that the event-loop waits and D-Bus
 * replies need.
 */
#include "app/desktop/fprintd_reader.h"
#include "app/desktop/private_bus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

// Readable failures: gtest finds this beside QString.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace plr::testing {
namespace {

using namespace std::chrono_literals;

// The name whose registration on the bus tells startFprintd that the mock is up.
const QString kFprintd = QStringLiteral("net.reactivated.Fprint");
// A short verify time-out keeps the never-reports case quick, and that case checks that at least
// this long has passed.
constexpr auto kVerifyTimeout = 800ms;

// The login name of this process's user, or empty if getpwuid finds no entry; it becomes the
// mock's user, so by default the reader sees its own fingers.
QString currentUser() {
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

class FprintdReaderTest : public ::testing::Test {
protected:
    // The daemon is started once for the suite; each test only adds and removes its own connection
    // and mock.
    static void SetUpTestSuite() { bus_ = new PrivateBus; }
    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
    }

    void SetUp() override {
        // An empty address means dbus-daemon never printed one, and every later step would fail
        // less readably.
        ASSERT_FALSE(bus_->address().isEmpty()) << "dbus-daemon did not start";
        // The connection is named so that TearDown can remove it by that name; the next test
        // reuses the same name.
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_->address(), connectionName_));
        ASSERT_TRUE(connection_->isConnected());
    }

    void TearDown() override {
        // Order: stop the mock, drop this connection object, then unregister the named connection
        // so the next SetUp can open it again.
        stopProcess(fprintd_);
        connection_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    // The fake fprintd, answering for the current user unless `parameters` says otherwise.
    void startFprintd(QJsonObject parameters) {
        // Parameters are taken by value, so adding the default user leaves the caller's case table
        // unchanged.
        if (!parameters.contains("user"))
            parameters["user"] = currentUser();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The mock's child process sees the private bus as its system bus.
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", bus_->address());
        fprintd_.setProcessEnvironment(env);
        fprintd_.start(
            PLR_DBUSMOCK_PYTHON,
            {"-m", "dbusmock", "--template", PLR_FPRINTD_MOCK, "--logfile", logPath(),
             "--parameters",
             QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        // The wait ends after up to 15 s, either when the name is registered or when the process
        // exits, so a template that crashes fails quickly and shows its stderr.
        const bool up = QTest::qWaitFor(
            [&] {
                return fprintd_.state() == QProcess::NotRunning ||
                       connection_->interface()->isServiceRegistered(kFprintd).value();
            },
            15000);
        // The process exiting also makes up true, so the state must be checked as well.
        ASSERT_TRUE(up && fprintd_.state() == QProcess::Running)
            << "dbusmock did not start: " << fprintd_.readAllStandardError().toStdString();
    }

    QString logPath() const { return logDir_.filePath("fprintd.log"); }

    // The methods fprintd was asked for, in order, from dbusmock's log: "<time> <Method> args",
    // and a second line "<time> <Method> raised: ..." for an error answer.
    QStringList calls() const {
        QFile log(logPath());
        QStringList methods;
        // Before the mock has written a log there is nothing to read, and the list is empty.
        if (!log.open(QIODevice::ReadOnly))
            return methods;
        // For a line such as "12.3 Claim args", words[1] is "Claim". Signal lines ("emit") and the
        // second line of an error answer (" raised: ") are skipped, so each call counts once. A
        // blank trailing line has a single word and is skipped too.
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() >= 2 && words[1] != "emit" && !line.contains(" raised: "))
                methods << QString::fromUtf8(words[1]);
        }
        return methods;
    }

    // Waits (bounded) until the calls settle on `expected`, and says what they were.
    QStringList callsBecome(const QStringList& expected) const {
        // On a time-out the list is returned as it stands, so the test's comparison prints the
        // calls that were actually made.
        if (QTest::qWaitFor([&] { return calls() == expected; }, 3000))
            QTest::qWait(100); // room for an extra call to show
        return calls();
    }

    // Each D-Bus call is bounded to 2 s, and a scan to kVerifyTimeout.
    std::unique_ptr<FprintdReader> newReader() {
        FprintdOptions options;
        options.callTimeout = 2s;
        options.verifyTimeout = kVerifyTimeout;
        return std::make_unique<FprintdReader>(*connection_, options);
    }

    // An inline static member needs no definition outside the class; it is created and deleted by
    // the suite hooks.
    static inline PrivateBus* bus_ = nullptr;
    const QString connectionName_ = QStringLiteral("plr-fprintd-test");
    std::unique_ptr<QDBusConnection> connection_;
    // A new temporary directory per test, which holds that test's dbusmock log.
    QTemporaryDir logDir_;
    QProcess fprintd_;
};

// One finger, used wherever the set of enrolled fingers does not matter.
const QJsonArray kOneFinger = {"right-index-finger"};

// Collects results on the test's thread.
struct Results {
    // Every call returns a new callback that points at this object, so Results must outlive any
    // scan still running.
    FingerprintReader::Result callback() {
        return [this](bool matched) {
            values.push_back(matched);
            // The thread is recorded so a test can check that the result came back on the test's
            // thread.
            threads.push_back(QThread::currentThread());
        };
    }
    bool arrive() {
        // Processes events for up to 10 s until the first result arrives.
        return QTest::qWaitFor([this] { return !values.empty(); }, 10000);
    }
    std::vector<bool> values;
    std::vector<QThread*> threads;
};

// The reader may be offered only when a device exists and the mock's user has at least one
// enrolled finger.
TEST_F(FprintdReaderTest, ReaderIsOfferedOnlyWithAnEnrolledFingerOfThisUser) {
    struct Case {
        const char* name;
        QJsonObject fprintd;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"finger enrolled", {{"fingers", kOneFinger}}, true},
        {"two fingers enrolled", {{"fingers", QJsonArray{"left-thumb", "right-thumb"}}}, true},
        {"no finger enrolled", {{"fingers", QJsonArray{}}}, false},
        {"only another account's fingers",
         {{"fingers", kOneFinger}, {"user", "someone-else"}},
         false},
        {"no reader", {{"fingers", kOneFinger}, {"device", false}}, false},
    };
    // Each case gets a fresh mock and log, so no case's state reaches the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFprintd(c.fprintd);
        EXPECT_EQ(newReader()->canVerify(), c.offered);
        stopProcess(fprintd_);
        QFile::remove(logPath());
    }
}

// Whatever the scan's outcome, once Claim has succeeded the reader must call VerifyStop and then
// Release.
TEST_F(FprintdReaderTest, ScanOutcomeAndTheReaderIsAlwaysHandedBack) {
    const QStringList fullScan = {"GetDefaultDevice", "Claim", "VerifyStart", "VerifyStop",
                                  "Release"};
    struct Case {
        const char* name;
        QJsonObject fprintd;
        bool matched;
        QStringList calls;
    };
    // busy makes Claim fail, so nothing follows it; with no device only GetDefaultDevice is
    // called.
    const std::vector<Case> cases = {
        {"finger matches", {{"scans", QJsonArray{"verify-match"}}}, true, fullScan},
        {"another touch, then a match",
         {{"scans", QJsonArray{"verify-retry-scan", "verify-finger-not-centered", "verify-match"}}},
         true,
         fullScan},
        {"finger does not match", {{"scans", QJsonArray{"verify-no-match"}}}, false, fullScan},
        {"reader breaks off", {{"scans", QJsonArray{"verify-disconnected"}}}, false, fullScan},
        {"never reports: time-out", {{"scans", QJsonArray{}}}, false, fullScan},
        {"reader held by another program", {{"busy", true}}, false, {"GetDefaultDevice", "Claim"}},
        {"no reader", {{"device", false}}, false, {"GetDefaultDevice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject fprintd = c.fprintd;
        // Every case has one finger, so only the scan behaviour differs between cases.
        fprintd["fingers"] = kOneFinger;
        startFprintd(fprintd);
        auto reader = newReader();
        Results results;
        QElapsedTimer clock;
        clock.start();
        reader->verify(results.callback());
        ASSERT_TRUE(results.arrive());
        EXPECT_EQ(results.values, std::vector<bool>{c.matched});
        EXPECT_EQ(callsBecome(c.calls), c.calls);
        // This is checked after callsBecome's extra wait, so a second callback that came late
        // would show here as a size of 2.
        EXPECT_EQ(results.values.size(), 1u);
        // An empty scans list means the mock never reports, so the false result must come from the
        // reader's own 800 ms time-out and not before it.
        if (c.fprintd.contains("scans") && c.fprintd.value("scans").toArray().isEmpty()) {
            EXPECT_GE(clock.elapsed(), kVerifyTimeout.count());
        }
        // The reader is free again: a second scan gets as far as the first.
        if (c.matched) {
            reader->verify(results.callback());
            ASSERT_TRUE(QTest::qWaitFor([&] { return results.values.size() == 2; }, 10000));
            EXPECT_TRUE(results.values[1]);
        }
        stopProcess(fprintd_);
        QFile::remove(logPath());
    }
}

// No mock is started, so the fprintd name is not on the bus.
TEST_F(FprintdReaderTest, WithoutFprintdNothingIsOfferedAndAScanFails) {
    auto reader = newReader();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(reader->canVerify());
    Results results;
    reader->verify(results.callback());
    ASSERT_TRUE(results.arrive());
    EXPECT_EQ(results.values, std::vector<bool>{false});
    // Finishing under 2 s, the call timeout, shows the failure came from the bus's error reply and
    // not from waiting out the call.
    EXPECT_LT(clock.elapsed(), 2000) << "an absent service answers at once";

    // This connection name was never opened, so the connection is not connected.
    FprintdReader unconnected(QDBusConnection(QStringLiteral("plr-no-such-connection")));
    EXPECT_FALSE(unconnected.canVerify());
}

// The mock never reports, so the scan is still running when the reader is destroyed.
TEST_F(FprintdReaderTest, ReaderGoingAwayMidScanFailsOnceAndHandsTheDeviceBack) {
    startFprintd({{"fingers", kOneFinger}, {"scans", QJsonArray{}}});
    auto reader = newReader();
    Results results;
    reader->verify(results.callback());
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls().contains("VerifyStart"); }, 5000));
    // The extra wait lets the VerifyStart reply be processed before the reader is destroyed.
    QTest::qWait(100); // the VerifyStart answer is in

    reader.reset();
    // The value is checked with no wait, so the false result must be delivered while the reader is
    // being destroyed.
    EXPECT_EQ(results.values, std::vector<bool>{false});
    const QStringList expected = {"GetDefaultDevice", "Claim", "VerifyStart", "VerifyStop",
                                  "Release"};
    // Even after destruction, the device is stopped and released.
    EXPECT_EQ(callsBecome(expected), expected);
    EXPECT_EQ(results.values.size(), 1u);
}

TEST_F(FprintdReaderTest, ScanAskedFromAnotherThreadRunsOnTheReadersThread) {
    startFprintd({{"fingers", kOneFinger}, {"scans", QJsonArray{"verify-match"}}});
    auto reader = newReader();
    Results results;
    // verify is called from a plain thread that is joined before any result, yet the callback must
    // run on the test's thread.
    std::thread([&] { reader->verify(results.callback()); }).join();
    ASSERT_TRUE(results.arrive());
    EXPECT_EQ(results.values, std::vector<bool>{true});
    EXPECT_EQ(results.threads.front(), QThread::currentThread());
}

} // namespace
} // namespace plr::testing

int main(int argc, char** argv) {
    // The application object comes first, so QTest waits have events to process and D-Bus replies
    // are dispatched.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
