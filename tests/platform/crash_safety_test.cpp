// A program killed at any moment loses no write that had returned: a child writes settings and
// keychain items in a loop, reports each finished write through a pipe, and is killed with
// SIGKILL at random moments; after each kill the profile must open with every reported write.
#include "platform/defaults_store.h"
#include "platform/keychain.h"
#include "platform/profile_db.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <map>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace plr {
namespace {

constexpr int kKills = 200;
constexpr int64_t kKeys = 40;
const std::string kService = "me.pelorin.wallet";

// Write n goes to one of kKeys settings or keychain items, alternating, and stores n itself.
bool isSetting(int64_t n) {
    return n % 2 == 0;
}
std::string keyOf(int64_t n) {
    return (isSetting(n) ? "setting." : "item.") + std::to_string(n % kKeys);
}

[[noreturn]] void writeForever(const std::string& path, int64_t first, int report) {
    try {
        ProfileDb db(path);
        DefaultsStore defaults(db);
        Keychain keychain(db);
        for (int64_t n = first;; ++n) {
            const std::string value = std::to_string(n);
            const bool ok = isSetting(n) ? defaults.setString(keyOf(n), value)
                                         : keychain.save(kService, keyOf(n), value);
            if (!ok)
                _exit(3);
            if (write(report, &n, sizeof n) != sizeof n)
                _exit(4);
        }
    } catch (...) {
        _exit(5);
    }
}

// Reads every report the pipe holds, waiting up to `waitMs` for the first. False once the
// writer's end is closed or a wait ran out.
bool drainReports(int fd, int waitMs, int64_t& last, int& seen) {
    pollfd p{fd, POLLIN, 0};
    bool any = false;
    while (poll(&p, 1, any ? 0 : waitMs) > 0) {
        int64_t n = 0;
        if (read(fd, &n, sizeof n) != sizeof n)
            return false;
        last = n;
        ++seen;
        any = true;
    }
    return any;
}

TEST(CrashSafety, EveryReturnedWriteSurvivesSigkill) {
    testing::TempDir dir("plr-crash");
    const std::string path = dir.path() + "/wallet.db";
    std::mt19937 rng(20261213);
    std::map<std::string, int64_t> confirmed; // key -> the last write to it that returned
    int64_t next = 0;
    int totalWrites = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);

    for (int kill = 0; kill < kKills; ++kill) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "after " << kill << " kills";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writeForever(path, next, fds[1]);
        }
        close(fds[1]);

        // Kill at a random moment: while it opens the file, or after a few writes, mid-write.
        int64_t last = next - 1;
        int seen = 0;
        const int wanted = std::uniform_int_distribution<int>(0, 4)(rng);
        while (seen < wanted && drainReports(fds[0], 2000, last, seen)) {
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        // Reports sent before the kill are still in the pipe.
        drainReports(fds[0], 0, last, seen);
        close(fds[0]);
        for (int64_t n = next; n <= last; ++n)
            confirmed[keyOf(n)] = n;
        totalWrites += seen;
        next = last + 1;

        ProfileDb db(path);
        DefaultsStore defaults(db);
        Keychain keychain(db);
        for (const auto& [key, n] : confirmed) {
            const auto stored =
                isSetting(n) ? defaults.stringValue(key) : keychain.load(kService, key);
            ASSERT_TRUE(stored) << key << " lost after kill " << kill;
            // A later write may have landed without its report; an earlier value never may.
            EXPECT_GE(std::stoll(*stored), n) << key << " went back after kill " << kill;
        }
    }
    RecordProperty("confirmed_writes", totalWrites);
    EXPECT_GT(totalWrites, kKills) << "the kills should come between writes, not only at open";
}

} // namespace
} // namespace plr
