// Process start to the first rendered frame, and to the devnode's balance on the main screen,
// for the real pelorin-wallet under a virtual display (xcb on Xvfb). Each repetition is one
// launch; the reported median is over ten. The bench profile has a PIN and a finished setup,
// and the program types that PIN on the lock screen as a person would (PLR_BENCH_PIN).

#include "access/pin_store.h"
#include "platform/defaults_store.h"
#include "platform/profile_db.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kPin = "246810";
constexpr int kRuns = 10;

struct Launch {
    double firstFrameMs = 0;
    double balanceShownMs = 0;
    // Measured only when asked for: resident memory 10 s after start, and CPU time spent over
    // the 30 s after that, on Home with the node connected.
    double rssMb = 0;
    double idleCpuSeconds = 0;
    // Whether the wallet's window had the focus at the end of the idle time, when one was asked
    // for; unknown while it never gained it.
    std::optional<bool> active;
};

// Resident set size of a process, in MB.
double rssMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// User plus system CPU time of a process, threads that have ended included, in seconds: the
// kernel's own count in nanoseconds, where /proc/PID/stat rounds to 10 ms ticks.
double cpuSeconds(qint64 pid) {
    clockid_t clock;
    timespec t{};
    if (::clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0 ||
        ::clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class BenchWorld {
public:
    static BenchWorld& get() {
        if (!instance())
            instance().reset(new BenchWorld);
        return *instance();
    }
    // Stops the devnode; call before the application object goes.
    static void shutdown() { instance().reset(); }
    ~BenchWorld() {
        QProcess::execute("bash", {QStringLiteral(PLR_SOURCE_DIR) + "/scripts/devnode", "stop",
                                   "--dir", devnode_.path()});
    }

    bool ready() const { return ready_; }

    // `backend`: empty for the program's own choice, else QSG_RHI_BACKEND or QT_QUICK_BACKEND.
    // `focus`: empty, "front" or "behind" (see the program's start-up hooks).
    std::optional<Launch> launch(bool measureIdle = false, const QString& backendVar = {},
                                 const QString& backend = {}, const QString& focus = {}) {
        QProcess wallet;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("QT_QUICK_BACKEND");
        env.remove("QSG_RHI_BACKEND");
        if (!backendVar.isEmpty())
            env.insert(backendVar, backend);
        env.insert("PLR_BENCH_PIN", kPin);
        env.remove("PLR_BENCH_FOCUS");
        if (!focus.isEmpty())
            env.insert("PLR_BENCH_FOCUS", focus);
        if (!env.contains("XDG_RUNTIME_DIR"))
            env.insert("XDG_RUNTIME_DIR", runtime_.path());
        wallet.setProcessEnvironment(env);
        wallet.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto start = std::chrono::steady_clock::now();
        wallet.start(PLR_WALLET_BIN, {"--profile", profile_.path(), "--config",
                                      devnode_.path() + "/wallet-config.json"});
        std::optional<long long> firstFrame;
        std::optional<long long> balanceShown;
        Launch result;
        QByteArray pending;
        const auto readLines = [&] {
            pending += wallet.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> words = pending.left(end).split(' ');
                pending.remove(0, end + 1);
                if (words.size() != 3 || words[0] != "plr-timing")
                    continue;
                const long long value = words[2].toLongLong();
                if (words[1] == "first-frame")
                    firstFrame = value;
                else if (words[1] == "balance-shown")
                    balanceShown = value;
                else if (words[1] == "active")
                    result.active = value != 0;
            }
        };
        const auto deadline = start + std::chrono::seconds(30);
        while (!balanceShown && std::chrono::steady_clock::now() < deadline &&
               wallet.state() != QProcess::NotRunning) {
            wallet.waitForReadyRead(200);
            readLines();
        }
        if (measureIdle && balanceShown && wallet.state() == QProcess::Running) {
            const auto at = [&](int seconds) {
                std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
            };
            at(10);
            result.rssMb = rssMb(wallet.processId());
            const double before = cpuSeconds(wallet.processId());
            at(40);
            result.idleCpuSeconds = cpuSeconds(wallet.processId()) - before;
            wallet.waitForReadyRead(0);
            readLines();
        }
        wallet.terminate();
        if (!wallet.waitForFinished(5000)) {
            wallet.kill();
            wallet.waitForFinished(5000);
        }
        if (!firstFrame || !balanceShown)
            return std::nullopt;
        const long long startNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
        result.firstFrameMs = (*firstFrame - startNs) / 1e6;
        result.balanceShownMs = (*balanceShown - startNs) / 1e6;
        return result;
    }

private:
    BenchWorld() {
        const QString script = QStringLiteral(PLR_SOURCE_DIR) + "/scripts/devnode";
        const int started = QProcess::execute(
            "bash", {script, "start", "--dir", devnode_.path(), "--proxy-bin", PLR_PROXY_BIN});
        if (started != 0) {
            std::cerr << "bench: the devnode did not start\n";
            return;
        }
        plr::ProfileDb db((profile_.path() + "/wallet.db").toStdString());
        plr::DefaultsStore defaults(db);
        plr::PinStore(defaults).save(kPin);
        defaults.setBool("wallet_setup_complete", true);
        ready_ = true;
    }
    static std::unique_ptr<BenchWorld>& instance() {
        static std::unique_ptr<BenchWorld> world;
        return world;
    }

    QTemporaryDir devnode_;
    QTemporaryDir profile_;
    QTemporaryDir runtime_; // Qt wants a private runtime directory
    bool ready_ = false;
};

void measure(benchmark::State& state, double Launch::*field) {
    BenchWorld& world = BenchWorld::get();
    if (!world.ready()) {
        state.SkipWithError("no devnode");
        return;
    }
    for (auto _ : state) {
        const std::optional<Launch> launch = world.launch();
        if (!launch) {
            state.SkipWithError("the wallet showed no balance within 30 s");
            return;
        }
        state.SetIterationTime((*launch).*field / 1000.0);
    }
}

void BM_StartToFirstFrame(benchmark::State& state) {
    measure(state, &Launch::firstFrameMs);
}
void BM_StartToBalanceShown(benchmark::State& state) {
    measure(state, &Launch::balanceShownMs);
}

// Home left alone for 30 s with the node connected: CPU time spent (reported as the iteration
// time) and resident memory. With the wallet's window in front (the user looking at it) and
// behind another program's window, on the renderer the program picks; in front on OpenGL forced.
void BM_IdleOnHome(benchmark::State& state, const char* focus, const char* backendVar,
                   const char* backend) {
    BenchWorld& world = BenchWorld::get();
    if (!world.ready()) {
        state.SkipWithError("no devnode");
        return;
    }
    const bool front = std::string(focus) == "front";
    for (auto _ : state) {
        const std::optional<Launch> launch =
            world.launch(true, QString::fromLatin1(backendVar), QString::fromLatin1(backend),
                         QString::fromLatin1(focus));
        if (!launch) {
            state.SkipWithError("the wallet showed no balance within 30 s");
            return;
        }
        // A window that never had the focus says nothing of it.
        if (launch->active.value_or(false) != front) {
            state.SkipWithError("the wallet's window did not have the focus asked for");
            return;
        }
        state.SetIterationTime(launch->idleCpuSeconds);
        state.counters["rss_MB"] = launch->rssMb;
    }
}

BENCHMARK_CAPTURE(BM_IdleOnHome, front, "front", "", "")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleOnHome, behind, "behind", "", "")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleOnHome, opengl, "front", "QSG_RHI_BACKEND", "opengl")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StartToFirstFrame)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToBalanceShown)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The wallet draws for real only on a display: without one, run again under a virtual one.
    if (!std::getenv("DISPLAY")) {
        char self[4096];
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return 1;
        self[length] = '\0';
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                   const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1280x1024x24"), self};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        std::cerr << "bench: no display and no xvfb-run\n";
        return 1;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchWorld::shutdown();
    return 0;
}
