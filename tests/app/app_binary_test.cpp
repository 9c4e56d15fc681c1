/*
 * Runs the built wallet program as a child process on the offscreen platform and checks its
 * command-line behaviour. A bad flag must exit 2 with one stderr line, and --help must list the
 * flags. A second launch on a profile already held must hand over its link and exit 0, while a
 * launch on another profile keeps running.
 */
#include "support/temp_profile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

namespace plr::testing {
namespace {

// The built program, started as a person or the desktop would start it.
QProcess* wallet(const QStringList& args, QObject* owner = nullptr) {
    // With no owner, the caller owns the process; runToEnd and the tests hold it in unique_ptr.
    auto* process = new QProcess(owner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the windowed program run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(PLR_WALLET_BIN), args);
    return process;
}

struct Outcome {
    int code;
    QString out;
    QString err;
};

Outcome runToEnd(const QStringList& args) {
    std::unique_ptr<QProcess> process(wallet(args));
    // Waits up to 20 s; on timeout the expectation fails, and the code and output returned are
    // whatever the process has produced so far.
    EXPECT_TRUE(process->waitForFinished(20000));
    return {process->exitCode(), QString::fromUtf8(process->readAllStandardOutput()),
            QString::fromUtf8(process->readAllStandardError())};
}

TEST(WalletProgram, ABadFlagExitsTwoWithOneLine) {
    for (const QStringList& args :
         {QStringList{"--bogus"}, QStringList{"--tour"}, QStringList{"--proxy-port", "99999"}}) {
        const Outcome run = runToEnd(args);
        EXPECT_EQ(run.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        // The one error line must start with the program name and a colon.
        EXPECT_TRUE(run.err.startsWith("pelorin-wallet: ")) << run.err.toStdString();
    }
}

TEST(WalletProgram, HelpListsTheFlags) {
    const Outcome run = runToEnd({"--help"});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains("--tour DIR"));
    EXPECT_TRUE(run.out.contains("--profile DIR"));
}

TEST(WalletProgram, ASecondLaunchOnTheSameProfileHandsOverItsLinkAndExits) {
    TempDir profile;
    const QString dir = QString::fromStdString(profile.path());
    std::unique_ptr<QProcess> first(wallet({"--profile", dir}));
    ASSERT_TRUE(first->waitForStarted(10000));
    // The first has claimed the profile once its lock exists.
    QDeadlineTimer deadline(10000);
    // Polls every 20 ms for up to 10 s. A second launch before the lock exists could claim the
    // profile itself.
    while (!QFileInfo::exists(dir + "/instance.lock") && !deadline.hasExpired())
        QThread::msleep(20);

    const Outcome second = runToEnd({"--profile", dir, "pelorin:TAbc?amount=1"});
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    // The first instance must still be running after it receives the link.
    EXPECT_EQ(first->state(), QProcess::Running);

    TempDir other;
    std::unique_ptr<QProcess> elsewhere(
        wallet({"--profile", QString::fromStdString(other.path())}));
    // Still running after 1.5 s is taken to mean the other profile started its own instance.
    EXPECT_FALSE(elsewhere->waitForFinished(1500)) << "another profile runs its own window";

    // terminate asks for an orderly exit, kill follows after 10 s, and a last wait keeps either
    // child from outliving the test.
    for (QProcess* process : {first.get(), elsewhere.get()}) {
        process->terminate();
        if (!process->waitForFinished(10000))
            process->kill();
        process->waitForFinished(5000);
    }
}

} // namespace
} // namespace plr::testing
