#pragma once

#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace plr::proxy {

// The published price file, read again whenever it changes on disk. A version that is not a
// JSON object (say, caught half-written) is skipped and the last good one kept.
class PriceFile {
public:
    explicit PriceFile(std::string path) : path_(std::move(path)) {}

    // nullopt while no good version has been read.
    std::optional<std::string> content();

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        bool operator==(const Stamp& o) const {
            return device == o.device && inode == o.inode && size == o.size &&
                   modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
        }
    };

    std::string path_;
    std::mutex mutex_;
    std::optional<Stamp> stamp_;
    std::optional<std::string> content_;
};

} // namespace plr::proxy
