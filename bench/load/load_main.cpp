// The capacity of one pelorin-proxy and one node: simulated devices, each registered and
// refreshing as the app does, at rising counts; per step the refresh latency, the proxy's and
// node's memory and CPU, and errors; and the count at which p99 latency doubles.
#include "bench/load/fleet.h"
#include "bench/load/proc_sample.h"
#include "bench/state/local_devnode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace plr::bench {
namespace {

using json = nlohmann::json;

constexpr const char* kHelp = R"(usage: plr-load [options]

Measures one pelorin-proxy in front of one regtest node (a devnode) under simulated devices.
Each device registers through /api/register (a wallet of its own on the node), then refreshes
as the app does: getwalletinfo, listtransactions, getblockchaininfo, getnetworkinfo twice,
getnewaddress until it has an address, and the price file, every interval with phases spread
at random. Each device keeps its own connections and calls from its own 127.x.y.z address.

For every step the device count is raised (new devices register first), every device refreshes
once to warm up, then the refreshes started during the step window are measured. The table
gives p50/p99 refresh latency, the proxy's and node's resident memory at the end of the window
and their CPU over it (100% = one core), this tool's own CPU, the machine's load average,
failed refreshes, and how many of the step's new devices registered per second. At the end:
the device count at which p99 first reached twice the first step's.

The tool runs a proxy of its own against the devnode's node, with the devnode's config but
registration limits raised for the run (every device registers at once); the other keys keep
their values or the proxy's defaults unless --proxy-set names them.

  --steps LIST           device counts, ascending (default 100,500,1000,2000)
  --interval S           seconds between a device's refreshes (default 30, the app's)
  --window S             seconds measured per step (default 60)
  --threads N            threads driving the devices (default 2)
  --max-minutes M        stop before a step that would start after M minutes (default 60)
  --devnode-dir DIR      use the running devnode in DIR (else one of its own is started)
  --proxy-set KEY=JSON   a proxy config key for the run, e.g. wallets_loaded_max=2000;
                         repeatable
  --proxy-log FILE       keep the proxy's log (one line per request, with its time) there
  --fail-on-error        exit 1 when any refresh or registration failed
  --help                 this text

Exit status: 0 done, 1 failures with --fail-on-error, 2 usage, 3 could not run.
)";

// Command-line settings, defaulted as kHelp states. parse keeps steps strictly ascending and
// non-empty, and its last entry sizes the Fleet.
struct Options {
    std::vector<int> steps{100, 500, 1000, 2000};
    double interval = 30;
    double window = 60;
    int threads = 2;
    double maxMinutes = 60;
    std::string devnodeDir;
    // Pairs from --proxy-set in command-line order. loadProxyConfig applies them after its own
    // changes, so they override those, and a later pair for the same key wins over an earlier one.
    std::vector<std::pair<std::string, json>> proxySet;
    std::string proxyLog;
    bool failOnError = false;
};

// Accepts text only when strtod consumes all of it without a range error and the result lies in
// [min, max]. For example, "30" gives 30, while "30s" fails on the trailing character. The negated
// comparison also rejects NaN.
std::optional<double> number(const std::string& text, double min, double max) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || errno || !(value >= min && value <= max))
        return std::nullopt;
    return value;
}

// Reads options left to right and returns none on any bad or unknown option, which main turns into
// exit status 2. --help prints kHelp and exits 0 as soon as it is reached, even after other
// options.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::cout << kHelp;
            std::exit(0);
        }
        if (arg == "--fail-on-error") {
            options.failOnError = true;
            continue;
        }
        // Every option except the two flags consumes the next argument. An unknown option that is
        // followed by another argument therefore reports that argument as its bad value.
        if (i + 1 >= argc) {
            std::cerr << "plr-load: " << arg << " needs a value (or is unknown)\n";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        bool ok = true;
        auto set = [&](double& out, double min, double max) {
            const auto parsed = number(value, min, max);
            ok = parsed.has_value();
            if (ok)
                out = *parsed;
        };
        // --threads is parsed as a double and then truncated, so "2.7" gives 2. When parsing
        // fails, the stored 0 is never used because ok makes parse return none.
        double threads = 0;
        if (arg == "--steps") {
            options.steps.clear();
            std::stringstream list(value);
            // Each item must be an integer in [1, 60000] and larger than the one before it. For
            // example, "100,500" passes, while "100,100", "500,100" and "1.5" all fail.
            for (std::string item; ok && std::getline(list, item, ',');) {
                const auto count = number(item, 1, 60000);
                ok = count && *count == static_cast<int>(*count) &&
                     (options.steps.empty() || *count > options.steps.back());
                if (ok)
                    options.steps.push_back(static_cast<int>(*count));
            }
            ok = ok && !options.steps.empty();
        } else if (arg == "--interval")
            set(options.interval, 0.1, 3600);
        else if (arg == "--window")
            set(options.window, 1, 3600);
        else if (arg == "--threads") {
            set(threads, 1, 64);
            options.threads = static_cast<int>(threads);
        } else if (arg == "--max-minutes")
            set(options.maxMinutes, 0.1, 24 * 60);
        else if (arg == "--devnode-dir")
            options.devnodeDir = value;
        else if (arg == "--proxy-log")
            options.proxyLog = value;
        else if (arg == "--proxy-set") {
            // The key is the non-empty text before the first '='. The rest is parsed as JSON and,
            // if that fails, kept as a JSON string. For example, "wallets_loaded_max=2000" stores
            // the number 2000, and "name=abc" stores the string "abc".
            const auto eq = value.find('=');
            ok = eq != std::string::npos && eq > 0;
            if (ok) {
                const std::string text = value.substr(eq + 1);
                json parsed = json::parse(text, nullptr, false);
                options.proxySet.emplace_back(value.substr(0, eq),
                                              parsed.is_discarded() ? json(text) : parsed);
            }
        } else
            ok = false;
        if (!ok) {
            std::cerr << "plr-load: bad value for " << arg << ": " << value << "\n";
            return std::nullopt;
        }
    }
    return options;
}

// A proxy of the tool's own, on a free port, stopped when done.
class ProxyProcess {
public:
    // Forks and execs the proxy with --config. It then waits for the proxy's own log to report the
    // listening port and the server pin, and throws with that log if neither appears.
    ProxyProcess(const std::string& binary, const std::string& configPath,
                 const std::string& logPath) {
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // In the child, stdin comes from /dev/null and stdout and stderr go to the log, which
            // the parent reads below. Exit status 127 marks a failed open or exec.
            const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_RDONLY);
            if (log < 0 || null < 0)
                ::_exit(127);
            ::dup2(null, 0);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::execl(binary.c_str(), binary.c_str(), "--config", configPath.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The listening pattern needs the comma after the port, so the digits end exactly where
        // the port does.
        const std::regex listening(R"(listening on 127\.0\.0\.1:(\d+),)");
        const std::regex pin(R"(server pin (sha256//[A-Za-z0-9+/=]+))");
        // Polls every 50 ms for up to 600 tries, which is about 30 s. Each try rereads the whole
        // log from the start, so a later matching line overwrites an earlier value.
        for (int tries = 0; tries < 600 && (port_ == 0 || pin_.empty()); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream file(logPath);
            for (std::string line; std::getline(file, line);) {
                std::smatch match;
                if (std::regex_search(line, match, listening))
                    port_ = std::stoi(match[1]);
                if (std::regex_search(line, match, pin))
                    pin_ = match[1];
            }
            int status = 0;
            // If the child has already exited, pid_ is cleared so stop() does not signal a reaped
            // pid, and waiting ends early.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                break;
            }
        }
        // A constructor that throws never runs its destructor, so stop() is called here before
        // throwing.
        if (port_ == 0 || pin_.empty()) {
            std::ifstream file(logPath);
            std::string log((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
            stop();
            throw std::runtime_error("pelorin-proxy did not start; its log:\n" + log);
        }
    }
    ~ProxyProcess() { stop(); }
    ProxyProcess(const ProxyProcess&) = delete;
    ProxyProcess& operator=(const ProxyProcess&) = delete;

    pid_t pid() const { return pid_; }
    int port() const { return port_; }
    const std::string& pin() const { return pin_; }

private:
    // Sends SIGTERM and polls for exit for up to 150 × 100 ms = 15 s, then uses SIGKILL and a
    // blocking wait. Clearing pid_ makes any later call a no-op.
    void stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 150; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    pid_t pid_ = 0;
    int port_ = 0;
    std::string pin_;
};

// The devnode's proxy config, moved to `dir` for a proxy of the tool's own.
json loadProxyConfig(const std::string& devnodeDir, const std::string& dir,
                     const Options& options) {
    std::ifstream file(devnodeDir + "/proxy/proxy.json");
    json config = json::parse(file, nullptr, false);
    if (!config.is_object())
        throw std::runtime_error("cannot read " + devnodeDir + "/proxy/proxy.json");
    // Port 0 leaves the choice of port to the proxy; the constructor learns the port from the
    // "listening on" log line.
    config["port"] = 0;
    // The run's registrations go to a database in the run's temporary directory.
    config["devices_db"] = dir + "/devices.db";
    // Every device of a step registers at once; the limits guard a public server, not this run.
    config["register_limit"] = 1000;
    config["register_window_seconds"] = 60;
    config["register_global_limit"] = 1000000;
    config["register_global_window_seconds"] = 60;
    // The devnode's own small wallet cap is for its tests; the run starts from the proxy's.
    config.erase("wallets_loaded_max");
    config.erase("wallet_idle_seconds");
    // Applied last, so --proxy-set can override the registration limits above and bring back the
    // two erased keys.
    for (const auto& [key, value] : options.proxySet)
        config[key] = value;
    return config;
}

// Nearest-rank percentile on a sorted copy; an empty input gives 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // rank = ceil(p·n), clamped to [1, n]. For example, with 3 values and p = 0.5, rank =
    // ceil(1.5) = 2, giving the middle value. With p = 0, rank clamps to 1, giving the smallest
    // value.
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// One line of the output table per completed step. Latencies are in seconds and memory is in kB;
// printRow converts them to ms and MB.
struct StepRow {
    int devices = 0;
    size_t refreshes = 0;
    double p50 = 0, p99 = 0;
    long proxyRssKb = 0, nodeRssKb = 0, toolRssKb = 0;
    double proxyCpu = 0, nodeCpu = 0, toolCpu = 0; // percent of one core
    double registrationsPerSecond = 0; // of the step's new devices, while the others refresh
    double loadAverage = 0; // the machine's, over the last minute: others share the cores
    int failed = 0;
    // Failure kind to count, filled by Fleet::take and printed under the row.
    std::map<std::string, int> failures;
};

void printHeader() {
    std::printf("%8s %9s %9s %9s %12s %12s %9s %9s %9s %6s %7s %10s\n", "devices", "refreshes",
                "p50_ms", "p99_ms", "proxy_rss_mb", "node_rss_mb", "proxy_cpu", "node_cpu",
                "tool_cpu", "load1", "failed", "reg_per_s");
    std::fflush(stdout);
}

// Prints the row's failure kinds on extra lines beneath it. The flush keeps the output in step
// with the stderr progress notes.
void printRow(const StepRow& row) {
    std::printf("%8d %9zu %9.1f %9.1f %12.1f %12.1f %8.1f%% %8.1f%% %8.1f%% %6.1f %7d %10.1f\n",
                row.devices, row.refreshes, row.p50 * 1e3, row.p99 * 1e3, row.proxyRssKb / 1024.0,
                row.nodeRssKb / 1024.0, row.proxyCpu, row.nodeCpu, row.toolCpu, row.loadAverage,
                row.failed, row.registrationsPerSecond);
    for (const auto& [kind, count] : row.failures)
        std::printf("           %d x %s\n", count, kind.c_str());
    std::fflush(stdout);
}

// Raises the soft limit on open descriptors to the hard limit. If either call fails, the current
// limit stays.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Starts or reuses a devnode, runs a proxy against it, and then measures each step in turn. Steps
// stop early at the deadline. Returns 3 when no step completes; otherwise it returns 1 or 0
// according to failures and --fail-on-error.
int run(const Options& options) {
    const auto begin = Clock::now();
    // For example, --max-minutes 60 puts the deadline 3600 s after start. It is checked before
    // each step and while registering.
    const auto deadline = begin + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.maxMinutes * 60));
    // Each device keeps a few connections; the proxy, started below, inherits the limit.
    raiseDescriptorLimit();

    // A devnode started here lives until run returns.
    std::optional<LocalDevnode> own;
    std::string devnodeDir = options.devnodeDir;
    if (devnodeDir.empty()) {
        std::cerr << "plr-load: starting a devnode...\n";
        own.emplace(PLR_DEVNODE_SCRIPT, PELORIN_PROXY_BIN);
        devnodeDir = own->dir();
    }
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer, which is why dir.data() is
    // passed.
    std::string dir = (std::filesystem::temp_directory_path() / "plr-load-XXXXXX").string();
    if (!::mkdtemp(dir.data()))
        throw std::runtime_error("cannot make a temp directory");
    // Declared before the proxy, so it is destroyed after it. The proxy has stopped before its log
    // is copied to --proxy-log and the directory is removed, which also happens when run throws.
    struct RemoveOnExit {
        std::string path;
        std::string keepLog;
        ~RemoveOnExit() {
            std::error_code ignored;
            if (!keepLog.empty())
                std::filesystem::copy_file(path + "/proxy.log", keepLog,
                                           std::filesystem::copy_options::overwrite_existing,
                                           ignored);
            std::filesystem::remove_all(path, ignored);
        }
    } removeDir{dir, options.proxyLog};

    const json config = loadProxyConfig(devnodeDir, dir, options);
    std::ofstream(dir + "/proxy.json") << config.dump(2);
    ProxyProcess proxy(PELORIN_PROXY_BIN, dir + "/proxy.json", dir + "/proxy.log");
    // 0 when the devnode recorded no node pid; the node columns then stay 0.
    const pid_t nodePid = devnodePid(devnodeDir, "node");

    // Shows a configured value as JSON text, so strings appear quoted; otherwise the given
    // fallback text is shown.
    auto value = [&](const char* key, const char* fallback) {
        return config.contains(key) ? config[key].dump() : std::string(fallback);
    };
    std::printf("plr-load: proxy pid %d on 127.0.0.1:%d, node pid %d; interval %.1f s, window "
                "%.0f s, %d threads\n",
                proxy.pid(), proxy.port(), nodePid, options.interval, options.window,
                options.threads);
    std::printf("proxy: wallets_loaded_max %s, wallet_idle_seconds %s, worker_threads %s, "
                "max_connections %s, keep_alive_timeout_seconds %s\n",
                value("wallets_loaded_max", "50 (default)").c_str(),
                value("wallet_idle_seconds", "600 (default)").c_str(),
                value("worker_threads", "8 (default)").c_str(),
                value("max_connections", "1024 (default)").c_str(),
                value("keep_alive_timeout_seconds", "5 (default)").c_str());
    std::fflush(stdout);

    Target target;
    target.baseUrl = "https://127.0.0.1:" + std::to_string(proxy.port());
    target.serverPin = proxy.pin();
    target.intervalSeconds = options.interval;
    // Sized for the largest step. Each step then activates up to its own count.
    Fleet fleet(target, options.steps.back(), options.threads);

    std::vector<StepRow> rows;
    int registrationFailures = 0;
    bool headerShown = false;
    for (int count : options.steps) {
        if (Clock::now() >= deadline) {
            std::printf("plr-load: out of time before %d devices\n", count);
            break;
        }
        // Devices registered before this step, used below to rate only the new ones.
        const int before = fleet.registered();
        const auto registrationStart = Clock::now();
        fleet.activate(count);
        auto lastNote = Clock::now();
        // Polls every 100 ms and writes a progress note to stderr at most every 10 s.
        while (fleet.registered() < count && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (Clock::now() - lastNote > std::chrono::seconds(10)) {
                lastNote = Clock::now();
                std::cerr << "plr-load: " << fleet.registered() << " of " << count
                          << " devices registered\n";
            }
        }
        // Ran out of time while registering, so this step produces no row and no later step runs.
        if (fleet.registered() < count) {
            std::printf("plr-load: out of time registering %d devices (%d registered)\n", count,
                        fleet.registered());
            break;
        }
        const double registrationSeconds =
            std::chrono::duration<double>(Clock::now() - registrationStart).count();
        std::cerr << "plr-load: " << count << " devices registered; warming up\n";
        // Every device refreshes once at the new count before anything is measured.
        std::this_thread::sleep_for(std::chrono::duration<double>(options.interval));

        // CPU times are sampled just before and after the window. Their difference, divided by the
        // window's wall time, gives the row's CPU percentages.
        const auto proxyBefore = sampleProcess(proxy.pid());
        const auto nodeBefore = nodePid ? sampleProcess(nodePid) : std::nullopt;
        const auto toolBefore = sampleProcess(0);
        const auto windowStart = Clock::now();
        fleet.beginWindow();
        std::this_thread::sleep_for(std::chrono::duration<double>(options.window));
        fleet.endWindow();
        const double wall = std::chrono::duration<double>(Clock::now() - windowStart).count();
        const auto proxyAfter = sampleProcess(proxy.pid());
        const auto nodeAfter = nodePid ? sampleProcess(nodePid) : std::nullopt;
        const auto toolAfter = sampleProcess(0);
        // Losing the proxy ends the run with status 3, because every later figure would depend on
        // it.
        if (!proxyBefore || !proxyAfter)
            throw std::runtime_error("the proxy went away; its log is " + dir + "/proxy.log");

        StepRow row;
        row.devices = count;
        // Rate of new devices over the whole registration wait, which includes up to one 100 ms
        // poll. For example, going from 100 to 500 devices in 8 s gives 400 / 8 = 50 per second.
        // The 1e-3 floor avoids dividing by zero.
        row.registrationsPerSecond = (count - before) / std::max(registrationSeconds, 1e-3);
        const auto records = fleet.take(std::chrono::seconds(90), row.failures);
        std::vector<double> seconds;
        for (const auto& record : records) {
            seconds.push_back(record.seconds);
            row.failed += record.ok ? 0 : 1;
        }
        row.refreshes = records.size();
        row.p50 = percentile(seconds, 0.50);
        row.p99 = percentile(seconds, 0.99);
        row.proxyRssKb = proxyAfter->rssKb;
        // For example, 30 CPU seconds over a 60 s window gives 50%, which is half of one core.
        row.proxyCpu = (proxyAfter->cpuSeconds - proxyBefore->cpuSeconds) / wall * 100;
        if (nodeBefore && nodeAfter) {
            row.nodeRssKb = nodeAfter->rssKb;
            row.nodeCpu = (nodeAfter->cpuSeconds - nodeBefore->cpuSeconds) / wall * 100;
        }
        if (toolBefore && toolAfter) {
            row.toolRssKb = toolAfter->rssKb;
            row.toolCpu = (toolAfter->cpuSeconds - toolBefore->cpuSeconds) / wall * 100;
        }
        // The first field of /proc/loadavg is the one-minute load average.
        std::ifstream("/proc/loadavg") >> row.loadAverage;
        // The header is printed only once a row exists, so a run that ends before its first step
        // prints none.
        if (!headerShown) {
            printHeader();
            headerShown = true;
        }
        printRow(row);
        rows.push_back(row);
    }
    registrationFailures = fleet.registrationFailures();

    if (rows.empty()) {
        std::printf("plr-load: no step completed\n");
        return 3;
    }
    // The first step's p99 is the baseline. For example, with p99 values of 40, 55 and 85 ms, the
    // third step is reported because 85 ≥ 80.
    const double base = rows.front().p99;
    const StepRow* doubled = nullptr;
    for (const auto& row : rows)
        if (!doubled && row.p99 >= 2 * base)
            doubled = &row;
    if (doubled)
        std::printf("capacity: p99 doubled (%.1f ms -> %.1f ms) at %d devices\n", base * 1e3,
                    doubled->p99 * 1e3, doubled->devices);
    else
        std::printf("capacity: p99 did not double up to %d devices (%.1f ms -> %.1f ms)\n",
                    rows.back().devices, base * 1e3, rows.back().p99 * 1e3);
    std::printf("registrations failed (tried again): %d, told to come back: %d; tool resident "
                "memory %.1f MB\n",
                registrationFailures, fleet.registrationsDeferred(),
                rows.back().toolRssKb / 1024.0);
    // Failed registrations and every step's failed refreshes together decide exit status 1 under
    // --fail-on-error.
    int failed = registrationFailures;
    for (const auto& row : rows)
        failed += row.failed;
    return options.failOnError && failed > 0 ? 1 : 0;
}

} // namespace
} // namespace plr::bench

int main(int argc, char** argv) {
    // With SIGPIPE ignored, a write to a connection the peer has closed fails with an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    const auto options = plr::bench::parse(argc, argv);
    if (!options)
        return 2;
    try {
        return plr::bench::run(*options);
    } catch (const std::exception& e) {
        std::cerr << "plr-load: " << e.what() << "\n";
        return 3;
    }
}
