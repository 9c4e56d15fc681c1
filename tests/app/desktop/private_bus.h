#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace plr::testing {

inline void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A D-Bus daemon of the tests' own, standing in for the system bus: nothing on it but what a
// test puts there, and nothing started on demand.
class PrivateBus {
public:
    PrivateBus() {
        const QString config = dir_.filePath("bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                       .arg(dir_.path())
                       .toUtf8());
        file.close();
        daemon_.start(PLR_DBUS_DAEMON,
                      {"--config-file=" + config, "--nofork", "--print-address=1"});
        if (daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() { stopProcess(daemon_); }

    const QString& address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

} // namespace plr::testing

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcessEnvironment>
#include <QTest>

namespace plr::testing {

// python-dbusmock serving `templateName` on the private bus, whichever bus the template is for.
// False when it did not come up; `mock` keeps running until stopped.
inline bool startDbusMock(QProcess& mock, const PrivateBus& bus, QDBusConnection& connection,
                          const QString& templateName, const QString& busName,
                          const QString& logPath) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    mock.setProcessEnvironment(env);
    mock.start(PLR_DBUSMOCK_PYTHON,
               {"-m", "dbusmock", "--template", templateName, "--logfile", logPath});
    const bool up = QTest::qWaitFor(
        [&] {
            return mock.state() == QProcess::NotRunning ||
                   connection.interface()->isServiceRegistered(busName).value();
        },
        15000);
    return up && mock.state() == QProcess::Running;
}

} // namespace plr::testing
