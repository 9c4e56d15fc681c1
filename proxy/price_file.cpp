#include "price_file.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace plr::proxy {

std::optional<std::string> PriceFile::content() {
    struct stat st {};
    std::lock_guard lock(mutex_);
    if (::stat(path_.c_str(), &st) != 0)
        return content_;
    const Stamp now{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    if (stamp_ && *stamp_ == now)
        return content_;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return content_;
    std::ostringstream text;
    text << in.rdbuf();
    // A file changed within the clock's granularity can change again under the same stamp, so
    // a fresh one is read again until it has settled.
    const bool settled = std::time(nullptr) - st.st_mtim.tv_sec >= 2;
    stamp_ = settled ? std::optional(now) : std::nullopt;
    if (nlohmann::json::parse(text.str(), nullptr, false).is_object())
        content_ = text.str();
    return content_;
}

} // namespace plr::proxy
