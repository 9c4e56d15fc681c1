#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace plr::proxy {

struct RegistrationRequest {
    std::string deviceId;
    std::string appHash;
};

// Both members strings of 1 to 128 characters from [A-Za-z0-9._:-] (a vendor UUID, "unknown-
// device", a hex digest); anything else yields the message of a 400 answer.
std::variant<RegistrationRequest, std::string> parseRegistration(std::string_view body);

} // namespace plr::proxy
