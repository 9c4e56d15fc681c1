/*
 * Runs an external devnode script's start command in a fresh mkdtemp directory and its stop
 * command on destruction. If start fails, the constructor deletes the directory. The destructor
 * removes the directory only after a successful stop. profile() points the profile loader at files
 * inside that directory.
 */
#include "bench/state/local_devnode.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace plr::bench {
namespace {

// Wraps a word in single quotes for the shell, and each embedded quote becomes '\'' so that paths
// with spaces or quotes reach the script as one argument.
std::string quote(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

LocalDevnode::LocalDevnode(const std::string& script, const std::string& proxyBin)
    : script_(script) {
    std::string pattern = (std::filesystem::temp_directory_path() / "plr-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temp directory");
    // dir_ is a child of the mkdtemp directory, so the destructor removes its parent, which is the
    // whole temp directory.
    dir_ = pattern + "/devnode";
    const std::string command = quote(script_) + " start --dir " + quote(dir_) + " --proxy-bin " +
                                quote(proxyBin) + " >/dev/null";
    if (std::system(command.c_str()) != 0) {
        std::filesystem::remove_all(pattern);
        throw std::runtime_error("devnode did not start: " + command);
    }
}

LocalDevnode::~LocalDevnode() {
    const std::string command = quote(script_) + " stop --dir " + quote(dir_) + " >/dev/null";
    if (std::system(command.c_str()) == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(dir_).parent_path(), ignored);
    }
}

LoadedProfile LocalDevnode::profile() const {
    ProfileOptions options;
    options.profileDir = dir_ + "/bench-profile";
    options.configFile = dir_ + "/wallet-config.json";
    return loadProfile(options);
}

} // namespace plr::bench
