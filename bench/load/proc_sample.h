#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace plr::bench {

// What /proc says about one process at one moment.
struct ProcSample {
    long rssKb = 0;
    int fds = 0;
    int threads = 0;
    double cpuSeconds = 0; // user plus system, since the process started
};

// pid 0: this process. None when the process is gone or /proc cannot be read.
std::optional<ProcSample> sampleProcess(pid_t pid);

// The pid a devnode recorded in DIR/pids/NAME.pid ("proxy", "node"); 0 when none.
pid_t devnodePid(const std::string& devnodeDir, const std::string& name);

} // namespace plr::bench
