/*
 * Checks the CLI's text and JSON renderings of history, balance, status and price. Transactions
 * are built with a fixed time and rendered with a fixed date formatter, so rows can be compared
 * character by character. Every text output is also held to the terminal width, measured by
 * display width rather than by bytes.
 */
#include "cli/cli_format.h"

#include "state/fiat_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <tuple>

namespace plr::cli {
namespace {

// Splits on newlines. A trailing newline yields no empty final entry, so the count is of rows.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Every line must fit within kColumns as measured by displayWidth, so multi-byte characters count
// once.
void expectFits(const std::string& text) {
    for (const auto& line : lines(text))
        EXPECT_LE(displayWidth(line), kColumns) << line;
}

// Builds a transaction with a fixed time; the address may be absent (nullopt) or empty.
Transaction tx(std::string category, double amount, int64_t confirmations,
               std::optional<std::string> address, std::string txid) {
    Transaction t;
    t.category = std::move(category);
    t.amount = amount;
    t.confirmations = confirmations;
    t.time = 1700000000;
    t.address = std::move(address);
    t.txid = std::move(txid);
    return t;
}

// Ignores the time, so every row's date column reads the same.
std::string fixedDate(int64_t) {
    return "2023-11-14 22:13";
}

TEST(CliFormat, HistoryRowsAreSignedAlignedAndFitTheTerminal) {
    const std::vector<Transaction> history = {
        // A bech32 regtest address is 44 characters: the row must still fit.
        tx("send", -1.5, 0, "rltc1qg82wvmtsd0cvz3r4xzcyexjnrn4mx4hkjyuqq2fj0fu4ydz5sgesm4nmaq",
           "aa"),
        tx("receive", 1234567.12345678, 1200, "TJ8xq4WnVb3KcR7dMh2YpLz6sFu9gEa5Nw", "bb"),
        tx("Send", 2, 3, std::nullopt, "0123456789abcdef0123456789abcdef"),
        tx("generate", 50, 101, "", "cc"),
    };
    const std::string text = formatHistory(history, fixedDate);
    expectFits(text);
    const auto rows = lines(text);
    // One header row plus four transactions.
    ASSERT_EQ(rows.size(), 5u);
    // The end of AMOUNT in the header lines up with the end of the first amount: 6 and 11 are the
    // lengths of the two strings.
    EXPECT_EQ(rows[0].find("AMOUNT") + 6, rows[1].find("-1.50000000") + 11) << "right-aligned";
    EXPECT_NE(rows[1].find("rltc1qg82wvm"), std::string::npos) << "the address keeps its start";
    EXPECT_NE(rows[1].find("sm4nmaq"), std::string::npos) << "and its end";
    EXPECT_NE(rows[2].find("+1234567.12345678"), std::string::npos);
    EXPECT_NE(rows[2].find("TJ8xq4WnVb3KcR7dMh2YpLz6sFu9gEa5Nw"), std::string::npos);
    // Only "send" is outgoing; without an address the row names the transaction.
    EXPECT_NE(rows[3].find("+2.00000000"), std::string::npos);
    // With no address, the first 16 characters of the txid followed by an ellipsis stand in its
    // place.
    EXPECT_NE(rows[3].find("0123456789abcdef..."), std::string::npos);
    EXPECT_NE(rows[4].find("+50.00000000"), std::string::npos);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find("2023-11-14 22:13"), std::string::npos);
    // The confirmations end the row, so its last four characters are 1200.
    EXPECT_EQ(rows[2].substr(rows[2].size() - 4), "1200");
}

TEST(CliFormat, EmptyHistorySaysSo) {
    EXPECT_EQ(formatHistory({}, fixedDate), "No transactions yet\n");
    // An empty JSON history is an empty array.
    EXPECT_EQ(historyJson({}).dump(), "[]");
}

TEST(CliFormat, HistoryJsonCarriesEveryField) {
    const auto json = historyJson({tx("send", -0.25, 2, std::nullopt, "ff")});
    // The keys come out in sorted order, and a missing address becomes null.
    EXPECT_EQ(json.dump(), R"([{"address":null,"amount":-0.25,"category":"send",)"
                           R"("confirmations":2,"time":1700000000,"txid":"ff"}])");
}

TEST(CliFormat, BalanceShowsPendingOnlyWhenNotZero) {
    // Amounts always carry eight decimals. The pending line appears only for a non-zero figure and
    // keeps its sign, negative included.
    EXPECT_EQ(formatBalance(12.5, 0), "PLR 12.50000000\n");
    EXPECT_EQ(formatBalance(12.5, 2.5), "PLR 12.50000000\nPending: +2.50000000 PLR\n");
    EXPECT_EQ(formatBalance(8.5, -1.5), "PLR 8.50000000\nPending: -1.50000000 PLR\n");
}

TEST(CliFormat, FiguresThatAreNotFiniteShowADashAndZeroHasNoMinus) {
    // A NaN balance shows an em dash, and so does an infinite pending figure; negative zero prints
    // without a minus.
    EXPECT_EQ(formatBalance(NAN, 0), "PLR \u2014\n");
    EXPECT_EQ(formatBalance(-0.0, INFINITY), "PLR 0.00000000\nPending: \u2014 PLR\n");
    const auto history = formatHistory({tx("receive", NAN, 1, "Ta", "aa")}, fixedDate);
    EXPECT_NE(history.find("\u2014"), std::string::npos) << history;
    EXPECT_EQ(history.find("nan"), std::string::npos) << history;
}

TEST(CliFormat, StatusSaysWhereSecretsAreKept) {
    // Each keychain kind has a human description in the text and a short name in the JSON.
    for (const auto& [kind, text, name] :
         {std::tuple{KeychainKind::secretService, "login keyring (Secret Service)",
                     "secret-service"},
          std::tuple{KeychainKind::file, "profile file wallet.db (owner-only)", "file"}}) {
        StatusView view;
        view.keychain = kind;
        const std::string status = formatStatus(view);
        expectFits(status);
        EXPECT_NE(status.find(text), std::string::npos) << status;
        EXPECT_EQ(statusJson(view)["keychain"], name);
    }
}

TEST(CliFormat, StatusAndPriceFitTheTerminal) {
    // The positional values include a sync of 1, shown as 100.00%, a balance of 12.5, and a price
    // of 0.05 shown with six decimals.
    const std::string status = formatStatus({812, 1, 3, 12.5, 2.5, 0.05});
    expectFits(status);
    EXPECT_NE(status.find("100.00%"), std::string::npos);
    EXPECT_NE(status.find("PLR 12.50000000"), std::string::npos);
    EXPECT_NE(status.find("$0.050000"), std::string::npos);
    EXPECT_NE(formatStatus({}).find("Not set"), std::string::npos);

    const std::string price = formatPrice(0.05, defaultFiatRates());
    expectFits(price);
    const auto rows = lines(price);
    ASSERT_EQ(rows.size(), 15u); // price, blank, header, twelve rows
    // Multi-byte symbols do not shift the number columns.
    const int width = displayWidth(rows[3]);
    for (size_t i = 3; i < rows.size(); ++i)
        EXPECT_EQ(displayWidth(rows[i]), width) << rows[i];
    // The last of the twelve default rates is AUD.
    EXPECT_EQ(rows[14].substr(0, 4), "AUD ");
}

} // namespace
} // namespace plr::cli
