#include "platform/keychain.h"

#include "platform/utf8.h"

namespace plr {
namespace {
constexpr auto kTable = ProfileDb::Table::keychain;
}

std::optional<std::string> Keychain::load(const std::string& service,
                                          const std::string& account) const {
    auto row = db_.get(kTable, service, account);
    if (!row || !isValidUtf8(row->value))
        return std::nullopt;
    return row->value;
}

bool Keychain::save(const std::string& service, const std::string& account,
                    const std::string& value) {
    return db_.put(kTable, service, account, "generic", value);
}

bool Keychain::remove(const std::string& service, const std::string& account) {
    return db_.remove(kTable, service, account);
}

} // namespace plr
