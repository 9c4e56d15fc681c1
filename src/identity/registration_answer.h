#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plr {

struct RegistrationAnswer {
    std::string rpcUser;
    std::string rpcPassword;
    std::string walletName;
};

// A JSON object with the strings "rpc_user" and "rpc_password" and a non-empty string
// "wallet_name"; other members are ignored. Anything else gives none.
std::optional<RegistrationAnswer> parseRegistrationAnswer(std::string_view body);

} // namespace plr
