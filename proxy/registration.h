#pragma once

#include "basic_auth.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace plr::proxy {

struct RegistrationRequest {
    std::string deviceId;
    std::string appHash;
    // The device's current pair, from the Authorization header: a known device gets a new
    // password only by showing it.
    std::optional<Credentials> credentials;
};

// Both members strings of 1 to 128 characters from [A-Za-z0-9._:-] (a vendor UUID, a hex
// digest); anything else yields the message of a 400 answer. Credentials are left to the caller.
std::variant<RegistrationRequest, std::string> parseRegistration(std::string_view body);

} // namespace plr::proxy
