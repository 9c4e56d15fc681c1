#pragma once

#include "platform/config.h"

#include <string>

namespace plr::bench {

// A devnode of the benchmark's own, in a fresh temp directory, stopped and removed when done.
class LocalDevnode {
public:
    LocalDevnode(const std::string& script, const std::string& proxyBin);
    ~LocalDevnode();
    LocalDevnode(const LocalDevnode&) = delete;
    LocalDevnode& operator=(const LocalDevnode&) = delete;

    const std::string& dir() const { return dir_; }
    // The app's configuration the devnode wrote.
    LoadedProfile profile() const;

private:
    std::string script_;
    std::string dir_;
};

} // namespace plr::bench
