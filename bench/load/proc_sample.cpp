/*
 * Reads one process's resident memory, CPU time, descriptor count and thread count from /proc, and
 * reads the pids a devnode records in its pid files. sampleProcess combines VmRSS from status,
 * utime and stime from stat, and the entry counts of fd and task. Any part it cannot read makes
 * the whole sample empty.
 */
#include "bench/load/proc_sample.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace plr::bench {
namespace {

// pid 0 means this process.
std::string procDir(pid_t pid) {
    return pid == 0 ? "/proc/self" : "/proc/" + std::to_string(pid);
}

// Counts directory entries; returns -1 when the directory cannot be opened or iterating it fails.
int countEntries(const std::string& dir) {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error))
        ++count;
    return error ? -1 : count;
}

} // namespace

std::optional<ProcSample> sampleProcess(pid_t pid) {
    const std::string dir = procDir(pid);
    ProcSample sample;
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            sample.rssKb = std::stol(line.substr(6));
    std::ifstream statFile(dir + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: fields are counted from its closing one.
    const auto close = stat.rfind(')');
    // An rssKb of 0 means no VmRSS line was read.
    if (sample.rssKb == 0 || close == std::string::npos)
        return std::nullopt;
    // close + 2 skips ") ", so the first field read is the state.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = std::stoull(field);
        if (n == 15)
            stime = std::stoull(field);
    }
    // Clock ticks converted to seconds. For example, 250 ticks at 100 ticks per second gives 2.5
    // s.
    sample.cpuSeconds =
        static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    sample.fds = countEntries(dir + "/fd");
    sample.threads = countEntries(dir + "/task");
    if (sample.fds < 0 || sample.threads < 0)
        return std::nullopt;
    return sample;
}

pid_t devnodePid(const std::string& devnodeDir, const std::string& name) {
    std::ifstream file(devnodeDir + "/pids/" + name + ".pid");
    long pid = 0;
    if (!(file >> pid) || pid <= 0)
        return 0;
    return static_cast<pid_t>(pid);
}

} // namespace plr::bench
