/*
 * Reads the registration answer through a non-throwing parse, so malformed text gives none.
 */
#include "identity/registration_answer.h"

#include <nlohmann/json.hpp>

namespace plr {

std::optional<RegistrationAnswer> parseRegistrationAnswer(std::string_view body) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    // Points into the parsed document; the strings are copied only once all three are found.
    auto text = [&](const char* key) -> const std::string* {
        auto it = json.find(key);
        return it != json.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    const std::string* user = text("rpc_user");
    const std::string* password = text("rpc_password");
    const std::string* wallet = text("wallet_name");
    // An empty user or password is accepted.
    if (!user || !password || !wallet || wallet->empty())
        return std::nullopt;
    return RegistrationAnswer{*user, *password, *wallet};
}

} // namespace plr
