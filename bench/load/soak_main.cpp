// Many real refreshes of the wallet core against a devnode through pelorin-proxy, at a short
// interval: the client's and the proxy's memory, descriptors and threads must stay flat.
#include "bench/load/proc_sample.h"
#include "bench/state/local_devnode.h"
#include "platform/run_loop_scheduler.h"
#include "state/wallet_core.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace plr::bench {
namespace {

constexpr const char* kHelp = R"(usage: plr-soak [options]

Runs the wallet core's refresh against a devnode through pelorin-proxy, again and again, and
samples the resident memory, open descriptors and threads of this process and of the proxy at
the start, half way and the end. Flat means: between half way and the end, memory grew by at
most the allowed amount and descriptors and threads did not change.

  --refreshes N          refreshes to run (default 2000)
  --interval-ms MS       pause between the end of one refresh and the next (default 20)
  --devnode-dir DIR      use the running devnode in DIR (else one of its own is started)
  --rss-growth-kb KB     allowed growth of resident memory, each process (default 4096)
  --proxy-fd-slack N     proxy descriptors may differ by this many: connections of other
                         clients come and go (default 0)
  --help                 this text

Exit status: 0 flat, 1 not flat or a refresh failed, 2 usage, 3 could not run.
)";

// Defaults as kHelp states. rssGrowthKb applies to both the client and the proxy.
struct Options {
    int refreshes = 2000;
    int intervalMs = 20;
    std::string devnodeDir;
    long rssGrowthKb = 4096;
    int proxyFdSlack = 0;
};

// Accepts only the listed options. --help prints kHelp and exits 0 when reached; any other problem
// prints the option and kHelp to stderr and returns none, which gives exit status 2.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument, advancing i, or gives none when there is no next argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        // Takes a base-10 integer in [min, max] and casts it to the option's own type. Empty text
        // and trailing characters are rejected. An overflowing value, which strtol clamps to
        // LONG_MAX, fails the max check.
        auto number = [&](auto& out, long min, long max) {
            const auto text = value();
            if (!text)
                return false;
            char* end = nullptr;
            const long parsed = std::strtol(text->c_str(), &end, 10);
            if (text->empty() || *end || parsed < min || parsed > max)
                return false;
            out = static_cast<std::remove_reference_t<decltype(out)>>(parsed);
            return true;
        };
        bool ok = true;
        if (arg == "--help") {
            std::cout << kHelp;
            std::exit(0);
        } else if (arg == "--refreshes")
            ok = number(options.refreshes, 2, 1000000);
        else if (arg == "--interval-ms")
            ok = number(options.intervalMs, 0, 60000);
        else if (arg == "--rss-growth-kb")
            ok = number(options.rssGrowthKb, 0, 1L << 30);
        else if (arg == "--proxy-fd-slack")
            ok = number(options.proxyFdSlack, 0, 100000);
        else if (arg == "--devnode-dir") {
            const auto dir = value();
            ok = dir.has_value();
            if (ok)
                options.devnodeDir = *dir;
        } else
            ok = false;
        if (!ok) {
            std::cerr << "plr-soak: bad or incomplete option " << arg << "\n" << kHelp;
            return std::nullopt;
        }
    }
    return options;
}

struct Row {
    int refreshes = 0;
    ProcSample client;
    // None when the devnode recorded no proxy pid or the proxy could not be read.
    std::optional<ProcSample> proxy;
};

// Takes a pointer to a long member of ProcSample, so it serves the rssKb column; it shows "-" for
// a missing sample.
std::string cell(const std::optional<ProcSample>& s, long ProcSample::*field) {
    return s ? std::to_string((*s).*field) : "-";
}

void printTable(const std::vector<Row>& rows) {
    std::printf("%10s  %14s %6s %8s  %14s %6s %8s\n", "refreshes", "client_rss_kb", "fds",
                "threads", "proxy_rss_kb", "fds", "threads");
    for (const auto& row : rows)
        std::printf("%10d  %14ld %6d %8d  %14s %6s %8s\n", row.refreshes, row.client.rssKb,
                    row.client.fds, row.client.threads, cell(row.proxy, &ProcSample::rssKb).c_str(),
                    row.proxy ? std::to_string(row.proxy->fds).c_str() : "-",
                    row.proxy ? std::to_string(row.proxy->threads).c_str() : "-");
    std::fflush(stdout);
}

// Empty when flat; else what moved.
std::vector<std::string> judge(const char* who, const ProcSample& half, const ProcSample& end,
                               long rssGrowthKb, int fdSlack) {
    std::vector<std::string> faults;
    const long grown = end.rssKb - half.rssKb;
    if (grown > rssGrowthKb)
        faults.push_back(std::string(who) + " memory grew " + std::to_string(grown) +
                         " KB in the second half (allowed " + std::to_string(rssGrowthKb) + ")");
    if (std::abs(end.fds - half.fds) > fdSlack)
        faults.push_back(std::string(who) + " descriptors went from " + std::to_string(half.fds) +
                         " to " + std::to_string(end.fds));
    if (end.threads != half.threads)
        faults.push_back(std::string(who) + " threads went from " + std::to_string(half.threads) +
                         " to " + std::to_string(end.threads));
    return faults;
}

int run(const Options& options) {
    std::optional<LocalDevnode> own;
    std::string dir = options.devnodeDir;
    if (dir.empty()) {
        std::cerr << "plr-soak: starting a devnode...\n";
        own.emplace(PLR_DEVNODE_SCRIPT, PELORIN_PROXY_BIN);
        dir = own->dir();
    }
    std::string profileDir = (std::filesystem::temp_directory_path() / "plr-soak-XXXXXX").string();
    if (!::mkdtemp(profileDir.data()))
        throw std::runtime_error("cannot make a temp directory");
    struct RemoveOnExit {
        std::string path;
        ~RemoveOnExit() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeProfile{profileDir};

    ProfileOptions profile;
    profile.profileDir = profileDir + "/profile";
    profile.configFile = dir + "/wallet-config.json";
    profile.keychain = KeychainChoice::file;
    // 0 when the devnode recorded no proxy pid; the proxy is then neither sampled nor judged.
    const pid_t proxyPid = devnodePid(dir, "proxy");

    RunLoopScheduler scheduler;
    std::ostringstream log;
    std::vector<Row> rows;
    int failed = 0;
    {
        // All three samples are taken while the core exists, and it is destroyed before the table
        // is printed.
        WalletCore core(loadProfile(profile), scheduler, log);
        WalletState& state = core.wallet();
        auto sample = [&](int done) {
            const auto client = sampleProcess(0);
            if (!client)
                throw std::runtime_error("cannot read /proc/self");
            rows.push_back({done, *client, proxyPid ? sampleProcess(proxyPid) : std::nullopt});
        };
        const int half = options.refreshes / 2;
        sample(0);
        for (int i = 1; i <= options.refreshes; ++i) {
            state.refresh();
            // Runs the scheduler until no request is in flight; false means 90 s passed first,
            // which ends the run with status 3.
            if (!scheduler.runUntil([&] { return state.requestsInFlight() == 0; },
                                    std::chrono::seconds(90)))
                throw std::runtime_error("refresh " + std::to_string(i) +
                                         " got no answer within 90 s");
            // A refresh counts as failed when the figures are stale after it has finished.
            if (state.figuresHealth().stale)
                ++failed;
            // The predicate never holds, so this runs the scheduler for the whole pause.
            if (options.intervalMs > 0)
                scheduler.runUntil([] { return false; },
                                   std::chrono::milliseconds(options.intervalMs));
            if (i == half || i == options.refreshes)
                sample(i);
            // max(1, ...) keeps the divisor above 0. For example, with 5 refreshes a note appears
            // after every one.
            if (i % std::max(1, options.refreshes / 10) == 0)
                std::cerr << "plr-soak: " << i << " refreshes\n";
        }
        // Checks that the refreshes actually reached the chain and history.
        if (state.blockCount() <= 0 || state.transactions().empty())
            throw std::runtime_error("the refreshes brought no chain or history");
    }

    printTable(rows);
    // rows[0] is the start sample, rows[1] the half-way one and rows[2] the end one. Only the
    // second half is judged.
    const Row& half = rows[1];
    const Row& end = rows[2];
    // The client gets no descriptor slack.
    auto faults = judge("client", half.client, end.client, options.rssGrowthKb, 0);
    if (half.proxy && end.proxy) {
        const auto more =
            judge("proxy", *half.proxy, *end.proxy, options.rssGrowthKb, options.proxyFdSlack);
        faults.insert(faults.end(), more.begin(), more.end());
    } else if (proxyPid) {
        faults.push_back("the proxy (pid " + std::to_string(proxyPid) + ") went away");
    }
    if (failed)
        faults.push_back(std::to_string(failed) + " refreshes failed");
    for (const auto& fault : faults)
        std::cout << "NOT FLAT: " << fault << "\n";
    if (faults.empty())
        std::cout << "flat: " << options.refreshes << " refreshes, every one answered\n";
    // Exits 1 on any fault, including failed refreshes.
    return faults.empty() ? 0 : 1;
}

} // namespace
} // namespace plr::bench

int main(int argc, char** argv) {
    const auto options = plr::bench::parse(argc, argv);
    if (!options)
        return 2;
    try {
        return plr::bench::run(*options);
    } catch (const std::exception& e) {
        std::cerr << "plr-soak: " << e.what() << "\n";
        return 3;
    }
}
