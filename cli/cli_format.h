#pragma once

#include "net/records.h"
#include "platform/keychain.h"
#include "state/fiat_rate.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace plr::cli {

// Human output fits this many columns.
constexpr int kColumns = 80;

// Locale-free printf-style number texts.
std::string printfText(const char* format, double value);
// Columns a UTF-8 text takes on a terminal (every code point here is one column wide).
int displayWidth(const std::string& text);

struct StatusView {
    int64_t blocks = 0;
    double syncProgress = 0;
    int64_t connections = 0;
    double balance = 0;
    double pending = 0;
    double usdPrice = 0;
    KeychainKind keychain = KeychainKind::file;
};
std::string formatStatus(const StatusView& status);
nlohmann::json statusJson(const StatusView& status);

std::string formatBalance(double balance, double pending);
nlohmann::json balanceJson(double balance, double pending);

// Local date and time of a Unix time, "YYYY-MM-DD HH:MM".
std::string localDateText(int64_t unixTime);
// Newest first, as given: sign and amount, counterparty, date, confirmations.
std::string formatHistory(const std::vector<Transaction>& transactions,
                          const std::function<std::string(int64_t)>& dateText = localDateText);
nlohmann::json historyJson(const std::vector<Transaction>& transactions);

std::string formatPrice(double usdPrice, const std::vector<FiatRate>& rates);
nlohmann::json priceJson(double usdPrice, const std::vector<FiatRate>& rates);

} // namespace plr::cli
