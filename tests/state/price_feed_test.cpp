/*
 * Checks how the store takes the PLR price and fiat rates from the downloaded price file. A
 * parameterised suite feeds one body per case and checks the published price, the price saved in
 * defaults under WalletState::kPriceKey, and the twelve rate rows against defaultFiatRates(). A
 * usable usdPrice is applied and saved, and rate rows change only where the case lists them; a
 * rejected body leaves the earlier price and the whole fallback table. The last three tests check
 * the request itself, what survives a restart, and how a hand-set price gives way to the next
 * usable download.
 */
#include "state/state_fixture.h"

namespace plr::testing {
namespace {

// One price-file body and what it should lead to; price is read only when applied is true.
struct PriceCase {
    const char* name;
    int status;
    std::string body;
    bool applied;
    double price = 0;
    std::map<std::string, double> rates = {}; // rows that differ from the fallback table
};

// Lets googletest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const PriceCase& c, std::ostream* out) {
    *out << c.name;
}

class PriceFile : public StateTest, public ::testing::WithParamInterface<PriceCase> {};

// Seeded before each case so a rejected body can be told apart from a fresh store: it must leave
// exactly this value.
const double kEarlierPrice = 0.07;

TEST_P(PriceFile, AppliesAUsablePriceAndIgnoresTheRest) {
    const auto& c = GetParam();
    core().defaults().setDouble(WalletState::kPriceKey, kEarlierPrice);
    restart(); // the store starts from the stored price
    ASSERT_EQ(state().plrPriceUSD(), kEarlierPrice);
    // The fake node answers the next price download with this case's status and body.
    node.priceFile(c.status, c.body);

    std::optional<PriceFetchResult> outcome;
    state().fetchPLRPrice([&](const PriceFetchResult& r) { outcome = r; });
    settle();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->applied, c.applied);

    // For NoPrice both the store and defaults must still hold 0.07; for PriceOnly both must hold
    // 0.05.
    const double price = c.applied ? c.price : kEarlierPrice;
    EXPECT_EQ(state().plrPriceUSD(), price);
    EXPECT_EQ(core().defaults().doubleValue(WalletState::kPriceKey), price);
    const auto& rows = state().fiatRates();
    // Twelve rows: the eleven rates EveryRate sets plus USD, whose row keeps its fallback rate, so
    // usd_to_usd in that body has no effect.
    ASSERT_EQ(rows.size(), 12u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& fallback = defaultFiatRates()[i];
        EXPECT_EQ(rows[i].code, fallback.code);
        EXPECT_EQ(rows[i].symbol, fallback.symbol);
        const auto changed = c.rates.find(fallback.code);
        // A row keeps its fallback rate unless the case lists it, so RateAsString checks that a
        // quoted rate is skipped while the price still applies.
        EXPECT_EQ(rows[i].rate, changed != c.rates.end() ? changed->second : fallback.rate)
            << fallback.code;
    }
    EXPECT_FALSE(state().errorMessage()) << "the price feed never reports";
}

// The cases show that the price must be a positive JSON number, that a 503 status alone does not
// stop parsing, and that one out-of-range rate such as -1e999 throws away the whole body, price
// included; zero and negative rates are taken as given.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PriceFile,
    ::testing::Values(
        PriceCase{"PriceOnly", 200, R"({"usdPrice":0.05})", true, 0.05},
        PriceCase{"SomeRates",
                  200,
                  R"({"usdPrice":0.05,"usd_to_gbp":0.8,"usd_to_jpy":150})",
                  true,
                  0.05,
                  {{"GBP", 0.8}, {"JPY", 150}}},
        PriceCase{"EveryRate",
                  200,
                  R"({"usdPrice":2,"usd_to_gbp":1,"usd_to_eur":2,"usd_to_jpy":3,"usd_to_mxn":4,)"
                  R"("usd_to_nok":5,"usd_to_inr":6,"usd_to_krw":7,"usd_to_ils":8,"usd_to_egp":9,)"
                  R"("usd_to_php":10,"usd_to_aud":11,"usd_to_usd":99})",
                  true,
                  2,
                  {{"GBP", 1},
                   {"EUR", 2},
                   {"JPY", 3},
                   {"MXN", 4},
                   {"NOK", 5},
                   {"INR", 6},
                   {"KRW", 7},
                   {"ILS", 8},
                   {"EGP", 9},
                   {"PHP", 10},
                   {"AUD", 11}}},
        PriceCase{"RateAsString", 200, R"({"usdPrice":0.05,"usd_to_eur":"0.9"})", true, 0.05},
        PriceCase{"ZeroAndNegativeRatesTaken",
                  200,
                  R"({"usdPrice":0.05,"usd_to_nok":0,"usd_to_inr":-1})",
                  true,
                  0.05,
                  {{"NOK", 0}, {"INR", -1}}},
        PriceCase{"ErrorStatusStillParsed", 503, R"({"usdPrice":0.06})", true, 0.06},
        PriceCase{"ZeroPrice", 200, R"({"usdPrice":0})", false},
        PriceCase{"NegativePrice", 200, R"({"usdPrice":-1})", false},
        PriceCase{"PriceAsString", 200, R"({"usdPrice":"0.05"})", false},
        PriceCase{"NoPrice", 200, R"({"usd_to_gbp":0.8})", false},
        PriceCase{"TopLevelArray", 200, R"([{"usdPrice":0.05}])", false},
        PriceCase{"NotJson", 200, "usdPrice=0.05", false}, PriceCase{"EmptyBody", 200, "", false},
        PriceCase{"PriceTooLargeForADouble", 200, R"({"usdPrice":1e999})", false},
        PriceCase{"RateTooLargeForADouble", 200, R"({"usdPrice":0.05,"usd_to_gbp":-1e999})",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

class PriceFeed : public StateTest {};

// Three fetches must reach the node as three bare GETs with no body and no auth, agent or
// content-type header, all over the single connection the price session opened.
TEST_F(PriceFeed, DownloadIsAPlainGetOnOneReusedConnection) {
    for (int i = 0; i < 3; ++i) {
        state().fetchPLRPrice();
        settle();
    }
    const auto requests = node.requestsFor("gbp.json");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].body, "");
    for (const char* header : {"Authorization", "User-Agent", "Content-Type"})
        EXPECT_FALSE(requests[0].hasHeader(header)) << header;
    EXPECT_EQ(core().priceSession().stats().newConnections, 1u);
}

TEST_F(PriceFeed, AStoredPriceOutlivesTheStoreButTheRatesDoNot) {
    node.priceFile(200, R"({"usdPrice":0.05,"usd_to_gbp":0.8})");
    state().fetchPLRPrice();
    settle();
    // Row 1 is GBP; its fallback rate is 0.79.
    ASSERT_EQ(state().fiatRates()[1].rate, 0.8);

    // Rebuilding the store reloads the saved 0.05 but starts the rates from the fallback table
    // again.
    restart();
    EXPECT_EQ(state().plrPriceUSD(), 0.05);
    EXPECT_EQ(state().fiatRates()[1].rate, 0.79);
    EXPECT_EQ(node.count("gbp.json"), 1u) << "construction sends nothing";
}

TEST_F(PriceFeed, AHandSetPriceStaysUntilTheNextDownload) {
    // A hand-set price is not overwritten by a rejected download (usdPrice 0) but is replaced by
    // the next usable one.
    state().setPlrPriceUSD(1.25);
    node.priceFile(200, R"({"usdPrice":0})");
    state().fetchPLRPrice();
    settle();
    EXPECT_EQ(state().plrPriceUSD(), 1.25);
    node.priceFile(200, R"({"usdPrice":0.05})");
    state().fetchPLRPrice();
    settle();
    EXPECT_EQ(state().plrPriceUSD(), 0.05);
}

} // namespace
} // namespace plr::testing
