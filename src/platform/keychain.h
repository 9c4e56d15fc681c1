#pragma once

#include "platform/profile_db.h"

#include <optional>
#include <string>

namespace plr {

// Generic password items by (service, account), the value as UTF-8 text.
class Keychain {
public:
    explicit Keychain(ProfileDb& db) : db_(db) {}

    // Absent when no item is stored or the stored bytes are not valid UTF-8.
    std::optional<std::string> load(const std::string& service, const std::string& account) const;
    // Replaces any earlier item. Returns whether it took.
    bool save(const std::string& service, const std::string& account, const std::string& value);
    bool remove(const std::string& service, const std::string& account);

private:
    ProfileDb& db_;
};

} // namespace plr
