/*
 * Builds the CSV export of the history. csvField quotes a field only when it holds a comma, quote,
 * CR or LF, and doubles inner quotes. transactionsCsv writes one CRLF-ended row per entry.
 */
#include "state/transaction_csv.h"

#include "state/amount_text.h"

#include <ctime>

namespace plr {

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // Example: the text a"b comes out as "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

namespace {

std::string utcText(int64_t seconds) {
    const std::time_t when = std::time_t(seconds);
    std::tm parts{};
    // When the seconds cannot be broken into UTC parts, the raw number is written instead.
    if (!gmtime_r(&when, &parts))
        return std::to_string(seconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

} // namespace

std::string transactionsCsv(const std::vector<Transaction>& transactions) {
    std::string out = "date,category,amount,fee,confirmations,address,txid\r\n";
    for (const Transaction& tx : transactions) {
        out += csvField(utcText(tx.time)) + ',';
        out += csvField(tx.category) + ',';
        out += csvField(coinText(tx.amount)) + ',';
        // A missing fee leaves the field empty; a present one loses its sign, so -0.0001 is
        // written as 0.0001.
        out += (tx.fee ? csvField(coinText(*tx.fee < 0 ? -*tx.fee : *tx.fee)) : "") + ',';
        out += std::to_string(tx.confirmations) + ',';
        out += csvField(tx.address.value_or("")) + ',';
        out += csvField(tx.txid) + "\r\n";
    }
    return out;
}

} // namespace plr
