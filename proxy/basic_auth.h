#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plr::proxy {

struct Credentials {
    std::string user;
    std::string password;
};

// The pair of an "Authorization: Basic ..." header value; nullopt when it is not one.
std::optional<Credentials> parseBasicAuth(std::string_view header);

} // namespace plr::proxy
