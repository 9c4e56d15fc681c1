/*
 * Validates a device registration body. It parses the JSON without exceptions and requires an
 * object. It then checks `device_id` and then `app_hash`, and the first failing member decides the
 * 400 message. Credentials are left empty for the caller to fill.
 */
#include "registration.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace plr::proxy {
namespace {

// The error message below repeats 128, so change both together.
constexpr size_t kMaxLength = 128;

bool sane(const std::string& text) {
    return !text.empty() && text.size() <= kMaxLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) {
               // Bytes are compared as unsigned, so every byte of a non-ASCII character fails, as
               // does a space in "a b".
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == ':' || c == '-';
           });
}

} // namespace

std::variant<RegistrationRequest, std::string> parseRegistration(std::string_view body) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object())
        return std::string("the body must be a JSON object with \"device_id\" and \"app_hash\"");
    RegistrationRequest request;
    // This order makes a bad `device_id` the one reported when both members are bad.
    for (const auto& [key, out] :
         {std::pair<const char*, std::string*>{"device_id", &request.deviceId},
          {"app_hash", &request.appHash}}) {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string() || !sane(it->get<std::string>()))
            return std::string("\"") + key +
                   "\" must be a string of 1 to 128 letters, digits or . _ : -";
        *out = it->get<std::string>();
    }
    return request;
}

} // namespace plr::proxy
