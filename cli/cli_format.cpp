/*
 * Builds the CLI's terminal text and JSON values for status, balance, history and price. Text
 * layouts pad by displayWidth, which counts UTF-8 code points rather than bytes, so a label
 * containing ≈ still aligns. History widens each column to its longest cell, then narrows the
 * counterparty column to fit kColumns and shortens long entries in the middle. The JSON functions
 * emit the raw numbers without any text formatting.
 */
#include "cli/cli_format.h"

#include "state/amount_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace plr::cli {
namespace {

// A text already wider than width comes back unchanged, because max(0, …) keeps the fill count
// from going negative.
std::string padRight(const std::string& text, int width) {
    return text + std::string(std::max(0, width - displayWidth(text)), ' ');
}

// Right-aligns a text, with the same no-negative-fill rule as padRight.
std::string padLeft(const std::string& text, int width) {
    return std::string(std::max(0, width - displayWidth(text)), ' ') + text;
}

// Keeps both ends of a long address, which is how people compare them.
std::string shorten(const std::string& text, int width) {
    // Texts that fit come back whole, and so do widths below 5. Otherwise width minus 3 characters
    // are kept, the extra one going to the head: width 11 keeps 4 + 4, so abcdefghijklmnop becomes
    // abcd...mnop.
    if (displayWidth(text) <= width || width < 5)
        return text;
    const int keep = width - 3;
    const int head = (keep + 1) / 2;
    return text.substr(0, head) + "..." + text.substr(text.size() - (keep - head));
}

// A transaction without an address shows the first 16 characters of its txid instead.
std::string counterparty(const Transaction& tx) {
    if (tx.address)
        return *tx.address;
    return tx.txid.substr(0, 16) + "...";
}

// A send of 1.5 shows as negative whether the node reported 1.5 or -1.5, and every other category
// shows as positive.
std::string signedAmount(const Transaction& tx) {
    // The category, not the node's sign, says which way the coins went.
    return signedCoinText(tx.category == "send" ? -std::abs(tx.amount) : std::abs(tx.amount));
}

// Lays out two columns, padding every label to the longest label plus two spaces.
std::string labelled(const std::vector<std::pair<std::string, std::string>>& rows) {
    int width = 0;
    for (const auto& [label, value] : rows)
        width = std::max(width, displayWidth(label));
    std::string out;
    for (const auto& [label, value] : rows)
        out += padRight(label, width + 2) + value + "\n";
    return out;
}

} // namespace

std::string printfText(const char* format, double value) {
    // The CLI never calls setlocale, so printf formats in the "C" locale.
    char buffer[64];
    // The result must fit in 64 bytes; snprintf truncates anything longer.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which gives one count per
// code point. For example, "≈ $1" is 6 bytes but 4 columns.
int displayWidth(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Sync progress arrives as a fraction, so 0.9987 prints as 99.87%. The Value row, which is price
// times balance, appears only when a price above 0 is known.
std::string formatStatus(const StatusView& s) {
    std::vector<std::pair<std::string, std::string>> rows = {
        {"Blocks", std::to_string(s.blocks)},
        {"Sync progress", printfText("%.2f%%", s.syncProgress * 100)},
        {"Connections", std::to_string(s.connections)},
        {"Balance", plrCoinText(s.balance)},
        {"Pending", signedCoinText(s.pending) + " PLR"},
        {"PLR/USD", s.usdPrice > 0 ? printfText("$%.6f", s.usdPrice) : "Not set"},
    };
    if (s.usdPrice > 0)
        rows.emplace_back("Value", printfText("≈ $%.4f USD", s.usdPrice * s.balance));
    rows.emplace_back("Keychain", s.keychain == KeychainKind::secretService
                                      ? "login keyring (Secret Service)"
                                      : "profile file wallet.db (owner-only)");
    return labelled(rows);
}

nlohmann::json statusJson(const StatusView& s) {
    return {{"blocks", s.blocks},
            {"sync_progress", s.syncProgress},
            {"connections", s.connections},
            {"balance", s.balance},
            {"pending", s.pending},
            {"usd_price", s.usdPrice},
            {"keychain", keychainKindName(s.keychain)}};
}

std::string formatBalance(double balance, double pending) {
    std::string out = plrCoinText(balance) + "\n";
    if (pending != 0)
        out += "Pending: " + signedCoinText(pending) + " PLR\n";
    return out;
}

nlohmann::json balanceJson(double balance, double pending) {
    return {{"balance", balance}, {"pending", pending}};
}

// localtime_r converts in the process's time zone, and a time it cannot convert shows as "?".
std::string localDateText(int64_t unixTime) {
    const std::time_t time = static_cast<std::time_t>(unixTime);
    std::tm local{};
    if (!localtime_r(&time, &local))
        return "?";
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
    return buffer;
}

// dateText is injectable so callers can fix dates independently of the time zone; by default it is
// localDateText.
std::string formatHistory(const std::vector<Transaction>& transactions,
                          const std::function<std::string(int64_t)>& dateText) {
    if (transactions.empty())
        return "No transactions yet\n";

    struct Row {
        std::string amount, party, date, confirmations;
    };
    std::vector<Row> rows;
    // The header cells seed the column widths, so no column is narrower than its title.
    Row header{"AMOUNT", "COUNTERPARTY", "DATE", "CONF"};
    int amountW = displayWidth(header.amount), partyW = displayWidth(header.party),
        dateW = displayWidth(header.date), confW = displayWidth(header.confirmations);
    for (const auto& tx : transactions) {
        Row row{signedAmount(tx), counterparty(tx), dateText(tx.time),
                std::to_string(tx.confirmations)};
        amountW = std::max(amountW, displayWidth(row.amount));
        partyW = std::max(partyW, displayWidth(row.party));
        dateW = std::max(dateW, displayWidth(row.date));
        confW = std::max(confW, displayWidth(row.confirmations));
        rows.push_back(std::move(row));
    }
    const int gap = 2;
    // The counterparty column gets what the other three columns and the three gaps leave of
    // kColumns, never less than 12 and never more than its longest cell. For example, widths 14,
    // 16 and 4 leave 80 − 34 − 6 = 40.
    partyW = std::min(partyW, std::max(12, kColumns - amountW - dateW - confW - 3 * gap));

    // Amounts and confirmations are right-aligned so their digits line up, and the counterparty is
    // shortened before it is padded.
    auto line = [&](const Row& row) {
        return padLeft(row.amount, amountW) + std::string(gap, ' ') +
               padRight(shorten(row.party, partyW), partyW) + std::string(gap, ' ') +
               padRight(row.date, dateW) + std::string(gap, ' ') +
               padLeft(row.confirmations, confW) + "\n";
    };
    std::string out = line(header);
    for (const auto& row : rows)
        out += line(row);
    return out;
}

// address becomes JSON null when the transaction has none.
nlohmann::json historyJson(const std::vector<Transaction>& transactions) {
    auto out = nlohmann::json::array();
    for (const auto& tx : transactions)
        out.push_back({{"txid", tx.txid},
                       {"category", tx.category},
                       {"amount", tx.amount},
                       {"confirmations", tx.confirmations},
                       {"time", tx.time},
                       {"address", tx.address ? nlohmann::json(*tx.address) : nullptr}});
    return out;
}

// Uses fixed column widths. Each PER PLR cell is the USD price times that currency's rate per USD:
// a price of 0.02 and a rate of 0.9 print as 0.018000.
std::string formatPrice(double usdPrice, const std::vector<FiatRate>& rates) {
    std::string out =
        labelled({{"PLR/USD", usdPrice > 0 ? printfText("$%.6f", usdPrice) : "Not set"}}) + "\n";
    const int codeW = 4, symbolW = 6, rateW = 16, priceW = 16;
    out += padRight("CODE", codeW + 2) + padRight("SYMBOL", symbolW + 2) +
           padLeft("PER USD", rateW) + padLeft("PER PLR", priceW) + "\n";
    for (const auto& row : rates)
        out += padRight(row.code, codeW + 2) + padRight(row.symbol, symbolW + 2) +
               padLeft(printfText("%.4f", row.rate), rateW) +
               padLeft(printfText("%.6f", usdPrice * row.rate), priceW) + "\n";
    return out;
}

// plr_price is the same product that formatPrice prints.
nlohmann::json priceJson(double usdPrice, const std::vector<FiatRate>& rates) {
    auto rows = nlohmann::json::array();
    for (const auto& row : rates)
        rows.push_back({{"code", row.code},
                        {"symbol", row.symbol},
                        {"rate", row.rate},
                        {"plr_price", usdPrice * row.rate}});
    return {{"usd_price", usdPrice}, {"rates", rows}};
}

} // namespace plr::cli
