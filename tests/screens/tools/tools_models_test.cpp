// The tools pages' rules as tables of cases, and their models over a stand-in node.
#include "platform/config.h"
#include "screens/tools/about_model.h"
#include "screens/tools/import_model.h"
#include "screens/tools/node_facts.h"
#include "screens/tools/nodes_model.h"
#include "screens/tools/price_setting_model.h"
#include "screens/tools/sync_model.h"
#include "tools_fixture.h"

#include <cmath>
#include <limits>

namespace plr::testing {
namespace {

// Non-finite figures fed to the formatters. In ParseCase, NaN also marks an input that must be
// refused.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// --- sync ---------------------------------------------------------------------------------

struct ProgressCase {
    // A sync fraction, where 1.0 is fully synced.
    double progress;
    const char* text;
};
// gtest finds this PrintTo by argument lookup and uses it to show the parameter in failure
// messages.
void PrintTo(const ProgressCase& c, std::ostream* out) {
    *out << '"' << c.progress << '"';
}

class SyncProgressText : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(SyncProgressText, IsAPercentWithTwoDecimals) {
    // The fraction is scaled to a percent with two decimals. For example, 0.99874 gives 99.874,
    // shown as "99.87%"; 0.99999 gives 99.999, which rounds to "100.00%"; 0.000049 gives 0.0049,
    // shown as "0.00%". Values above 1 or below 0 are held to the ends of the range, and NaN or
    // infinity shows "—".
    EXPECT_EQ(SyncModel::progressTextFor(GetParam().progress), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncProgressText,
    ::testing::Values(ProgressCase{0.99874, "99.87%"}, ProgressCase{1.0, "100.00%"},
                      ProgressCase{0, "0.00%"}, ProgressCase{0.5, "50.00%"},
                      ProgressCase{0.000049, "0.00%"}, ProgressCase{0.99999, "100.00%"},
                      // Noise from the node stays within 0..100.
                      ProgressCase{1.7, "100.00%"}, ProgressCase{-0.2, "0.00%"},
                      ProgressCase{kNaN, "—"}, ProgressCase{kInf, "—"}));

struct SyncStatusCase {
    qint64 blocks;
    double progress;
    qint64 connections;
    const char* text;
};
void PrintTo(const SyncStatusCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class SyncStatusLine : public ::testing::TestWithParam<SyncStatusCase> {};

TEST_P(SyncStatusLine, SaysWhatTheFiguresMean) {
    const auto& c = GetParam();
    // No blocks means the node has not answered yet, whatever the progress, even NaN. A progress
    // of 0.99995 counts as up to date. Zero connections at full progress gets its own wording.
    // Partial progress says the node is catching up.
    EXPECT_EQ(SyncModel::statusTextFor(c.blocks, c.progress, c.connections), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncStatusLine,
    ::testing::Values(
        SyncStatusCase{0, 0, 0, "Waiting for the node's first answer."},
        SyncStatusCase{812, 1, 5, "Up to date with the network."},
        SyncStatusCase{812, 0.99995, 2, "Up to date with the network."},
        SyncStatusCase{812, 1, 0, "Up to date with what the node knows; it has no peers now."},
        SyncStatusCase{400, 0.42, 8, "The node is still catching up with the network."},
        SyncStatusCase{0, kNaN, 0, "Waiting for the node's first answer."}));

// --- nodes --------------------------------------------------------------------------------

struct AddressCase {
    const char* host;
    int port;
    const char* text;
};
void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class NodeAddressRow : public ::testing::TestWithParam<AddressCase> {};

// Host and port are joined with a colon. An IPv6 literal such as "::1" is put in brackets, giving
// "[::1]:8444", so the port's colon cannot be read as part of the address.
TEST_P(NodeAddressRow, IsTheConfiguredHostAndPort) {
    Config config;
    config.proxyHost = GetParam().host;
    config.proxyPort = GetParam().port;
    EXPECT_EQ(nodefacts::nodeAddress(config), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeAddressRow,
                         ::testing::Values(AddressCase{"node.pelorin.example", 8444,
                                                       "node.pelorin.example:8444"},
                                           AddressCase{"127.0.0.1", 20444, "127.0.0.1:20444"},
                                           AddressCase{"::1", 8444, "[::1]:8444"}));

struct NetworkCase {
    const char* chain;
    const char* name;
    const char* note;
};
void PrintTo(const NetworkCase& c, std::ostream* out) {
    *out << '"' << c.chain << '"';
}

class NetworkRow : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(NetworkRow, NamesTheNodesChain) {
    // Known chain names map to display names, and an empty chain shows "—". An unknown name is
    // shown as the node gave it, with a newline turned into a space and a long name cut short with
    // an ellipsis. The parameters note is empty for main and for an empty chain; otherwise it
    // names the display name.
    EXPECT_EQ(nodefacts::networkName(QString::fromUtf8(GetParam().chain)), GetParam().name);
    EXPECT_EQ(NodesModel::parametersNoteFor(QString::fromUtf8(GetParam().chain)), GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkRow,
    ::testing::Values(
        NetworkCase{"main", "Mainnet", ""},
        NetworkCase{"test", "Testnet",
                    "These are the parameters of the PLR main network; this node runs on "
                    "Testnet."},
        NetworkCase{"regtest", "Regtest",
                    "These are the parameters of the PLR main network; this node runs on "
                    "Regtest."},
        NetworkCase{"signet", "Signet",
                    "These are the parameters of the PLR main network; this node runs on "
                    "Signet."},
        NetworkCase{"", "—", ""},
        // A name the wallet does not know is shown as the node gave it, on one short line.
        NetworkCase{"plr\nbeta", "plr beta",
                    "These are the parameters of the PLR main network; this node runs on "
                    "plr beta."},
        NetworkCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaa…",
                    "These are the parameters of the PLR main network; this node runs on "
                    "aaaaaaaaaaaaaaaaaaaaaaa…."}));

// --- price --------------------------------------------------------------------------------

struct ParseCase {
    const char* text;
    // NaN here means parsePrice must return no price.
    double price; // NaN: refused
    const char* error;
};
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class PriceParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PriceParse, TakesOnlyAWholeDecimalNumberThatIsAPrice) {
    const auto& c = GetParam();
    // The whole text must be a decimal number. A sign, a leading or trailing point and an exponent
    // are accepted. Whitespace, a comma, a currency sign, hex, inf, nan and non-ASCII digits are
    // refused as "Not a number". An overflow such as 1e999 is "Too large to be a price", and any
    // negative value, however small, is refused as negative.
    const auto parsed = PriceSettingModel::parsePrice(QString::fromUtf8(c.text));
    if (std::isnan(c.price)) {
        // The streamed message is built only when the expectation fails, which happens only when
        // price holds a value, so the dereference has something to read.
        EXPECT_FALSE(parsed.price) << *parsed.price;
    } else {
        ASSERT_TRUE(parsed.price) << parsed.error.toStdString();
        EXPECT_EQ(*parsed.price, c.price);
        // "-0" must come back as positive zero. EXPECT_EQ alone cannot tell them apart, since -0
        // == 0.
        EXPECT_FALSE(std::signbit(*parsed.price));
    }
    // The error is compared in every case, so an accepted price must carry an empty error.
    EXPECT_EQ(parsed.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriceParse,
    ::testing::Values(
        ParseCase{"0.15", 0.15, ""}, ParseCase{"2", 2, ""}, ParseCase{"1e-3", 0.001, ""},
        ParseCase{"+3.5", 3.5, ""}, ParseCase{".5", 0.5, ""}, ParseCase{"7.", 7, ""},
        // 0 is a price the wallet takes: it means "not set".
        ParseCase{"0", 0, ""}, ParseCase{"-0", 0, ""}, ParseCase{"", kNaN, "Not a number"},
        ParseCase{" 0.15", kNaN, "Not a number"}, ParseCase{"0.15 ", kNaN, "Not a number"},
        ParseCase{"\t0.15", kNaN, "Not a number"}, ParseCase{"0,15", kNaN, "Not a number"},
        ParseCase{"$0.15", kNaN, "Not a number"}, ParseCase{"abc", kNaN, "Not a number"},
        ParseCase{"1e", kNaN, "Not a number"}, ParseCase{"1.2.3", kNaN, "Not a number"},
        ParseCase{"0x10", kNaN, "Not a number"}, ParseCase{"inf", kNaN, "Not a number"},
        ParseCase{"nan", kNaN, "Not a number"}, ParseCase{"١٢", kNaN, "Not a number"},
        ParseCase{"1e999", kNaN, "Too large to be a price"},
        ParseCase{"-1", kNaN, "A price cannot be negative"},
        ParseCase{"-1e-9", kNaN, "A price cannot be negative"}));

struct PrefillCase {
    double price;
    const char* text;
};
void PrintTo(const PrefillCase& c, std::ostream* out) {
    *out << '"' << c.price << '"';
}

class PricePrefill : public ::testing::TestWithParam<PrefillCase> {};

TEST_P(PricePrefill, IsTheShortestTextThatReadsBack) {
    const auto& c = GetParam();
    // The text is the shortest one that reads back as the same double. Whole numbers keep ".0", as
    // in "2.0". 0.1 + 0.2 needs all seventeen digits of "0.30000000000000004". 1e-7 and 1e20 are
    // written out in full, while 1e300 uses an exponent. Zero, negatives, NaN and infinity give an
    // empty text.
    const QString text = PriceSettingModel::prefillFor(c.price);
    EXPECT_EQ(text, c.text);
    // An empty prefill does not parse, so only non-empty texts are read back.
    if (!text.isEmpty()) {
        const auto back = PriceSettingModel::parsePrice(text);
        ASSERT_TRUE(back.price) << text.toStdString();
        EXPECT_EQ(*back.price, c.price);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PricePrefill,
                         ::testing::Values(PrefillCase{0.15, "0.15"}, PrefillCase{2, "2.0"},
                                           PrefillCase{123.456, "123.456"},
                                           PrefillCase{0.1 + 0.2, "0.30000000000000004"},
                                           PrefillCase{1e-7, "0.0000001"},
                                           PrefillCase{1e20, "100000000000000000000.0"},
                                           PrefillCase{1e300, "1e+300"},
                                           // No price set: the field keeps what it has.
                                           PrefillCase{0, ""}, PrefillCase{-1, ""},
                                           PrefillCase{kNaN, ""}, PrefillCase{kInf, ""}));

struct RowsCase {
    double price;
    double balance;
    const char* priceRow;
    const char* valueRow;
};
void PrintTo(const RowsCase& c, std::ostream* out) {
    *out << '"' << c.priceRow << '"';
}

class PriceRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(PriceRows, ShowThePriceAndTheBalanceValue) {
    const auto& c = GetParam();
    // The price row shows six decimals. The balance value is price times balance with four
    // decimals: 0.15 × 100 = 15, shown as "$15.0000". A price that is zero, negative or NaN shows
    // "Not set" and "—", and an infinite balance shows "—" even with a price set.
    EXPECT_EQ(PriceSettingModel::priceRowTextFor(c.price), c.priceRow);
    EXPECT_EQ(PriceSettingModel::balanceValueTextFor(c.price, c.balance), c.valueRow);
}

INSTANTIATE_TEST_SUITE_P(Cases, PriceRows,
                         ::testing::Values(RowsCase{0.15, 100, "$0.150000", "$15.0000"},
                                           RowsCase{0.15, 0, "$0.150000", "$0.0000"},
                                           RowsCase{0, 100, "Not set", "—"},
                                           RowsCase{-2, 100, "Not set", "—"},
                                           RowsCase{kNaN, 100, "Not set", "—"},
                                           RowsCase{2, kInf, "$2.000000", "—"}));

struct PlatformCase {
    const char* kernel;
    const char* product;
    const char* name;
};
void PrintTo(const PlatformCase& c, std::ostream* out) {
    *out << '"' << c.name << '"';
}

class PlatformRow : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformRow, NamesTheSystemTheAppRunsOn) {
    const auto& c = GetParam();
    // The product splits a shared kernel, so linux with android gives Android and darwin gives iOS
    // or macOS. An empty kernel with an unknown product falls back to "Desktop".
    EXPECT_EQ(AboutModel::platformNameFor(c.kernel, c.product), c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformRow,
                         ::testing::Values(PlatformCase{"linux", "debian", "Linux"},
                                           PlatformCase{"linux", "android", "Android"},
                                           PlatformCase{"darwin", "ios", "iOS"},
                                           PlatformCase{"darwin", "macos", "macOS"},
                                           PlatformCase{"winnt", "windows", "Windows"},
                                           PlatformCase{"freebsd", "freebsd", "FreeBSD"},
                                           PlatformCase{"", "unknown", "Desktop"}));

// --- models over the stand-in node --------------------------------------------------------

using ToolsModels = ToolsTest;

TEST_F(ToolsModels, APriceIsStoredOnlyWhenItIsOneAndSavedFollowsEachEditAndSave) {
    // The price is set before the model exists, so appear has something to prefill the field with.
    state().setPlrPriceUSD(0.15);
    PriceSettingModel price(wallet(), &walletCore().defaults());
    price.appear();
    EXPECT_EQ(price.priceText(), "0.15");
    EXPECT_EQ(price.priceRowText(), "$0.150000");

    price.setPriceText("0.25");
    // A good Save updates the live state and also the stored default under kPriceKey.
    price.save();
    EXPECT_TRUE(price.saved());
    EXPECT_EQ(price.errorText(), "");
    EXPECT_EQ(state().plrPriceUSD(), 0.25);
    EXPECT_EQ(core->defaults().doubleValue(WalletState::kPriceKey), 0.25);

    // An edit takes "Saved!" away; a failed Save says why and keeps the old price.
    price.setPriceText("0.25x");
    // Any edit clears "Saved!" before Save is pressed.
    EXPECT_FALSE(price.saved());
    price.save();
    EXPECT_FALSE(price.saved());
    EXPECT_EQ(price.errorText(), "Not a number");
    EXPECT_EQ(state().plrPriceUSD(), 0.25);

    price.setPriceText("-3");
    EXPECT_EQ(price.errorText(), "") << "an edit clears the last outcome";
    price.save();
    EXPECT_EQ(price.errorText(), "A price cannot be negative");
    // A refused Save leaves the stored value at the last good price.
    EXPECT_EQ(core->defaults().doubleValue(WalletState::kPriceKey), 0.25);

    // 0 is stored and means "not set".
    price.setPriceText("0");
    price.save();
    EXPECT_TRUE(price.saved());
    EXPECT_EQ(core->defaults().doubleValue(WalletState::kPriceKey), 0.0);
    EXPECT_EQ(price.priceRowText(), "Not set");
    EXPECT_EQ(price.balanceValueText(), "—");

    // Each Save answers for itself: a second good Save shows "Saved!" again, a bad one removes it.
    QSignalSpy outcome(&price, &PriceSettingModel::outcomeChanged);
    price.save();
    EXPECT_TRUE(price.saved());
    price.setPriceText("1e999");
    price.save();
    EXPECT_FALSE(price.saved());
    EXPECT_EQ(price.errorText(), "Too large to be a price");
    EXPECT_GE(outcome.count(), 2);
}

TEST_F(ToolsModels, WithNoPriceTheFieldStartsEmptyAndTheRowsSaySo) {
    state().setPlrPriceUSD(0);
    PriceSettingModel price(wallet(), &walletCore().defaults());
    price.appear();
    EXPECT_EQ(price.priceText(), "");
    EXPECT_EQ(price.priceRowText(), "Not set");
    EXPECT_EQ(price.balanceValueText(), "—");
}

TEST_F(ToolsModels, TheBalanceValueFollowsThePriceFeedAndTheBalance) {
    PriceSettingModel price(wallet(), &walletCore().defaults());
    QSignalSpy figures(&price, &PriceSettingModel::figuresChanged);
    // The answered balance of 100, then a price of 0.15, must give $15; each change notifies
    // through figuresChanged.
    node.answer("getwalletinfo", {{"balance", 100}, {"unconfirmed_balance", 0}});
    state().fetchBalance();
    settle();
    state().setPlrPriceUSD(0.15);
    EXPECT_GE(figures.count(), 2);
    EXPECT_EQ(price.balanceValueText(), "$15.0000");
}

TEST_F(ToolsModels, SyncAndNodesShowWhatTheNodeSaidAndAskOnceEachTimeTheyAppear) {
    SyncModel sync(wallet());
    NodesModel nodes(wallet(), config);
    // Before appear, the models show their defaults without asking the node anything.
    EXPECT_EQ(sync.blocksText(), "0");
    EXPECT_EQ(sync.progressText(), "0.00%");
    EXPECT_EQ(nodes.networkText(), "—");

    QSignalSpy changed(&sync, &SyncModel::changed);
    sync.appear();
    settle();
    EXPECT_GT(changed.count(), 0);
    // One appear sends one getblockchaininfo, and the nodes model reads the same wallet state, so
    // it shows the network without asking itself.
    EXPECT_EQ(node.count("getblockchaininfo"), 1u);
    EXPECT_EQ(sync.blocksText(), "812");
    EXPECT_EQ(sync.progressText(), "100.00%");
    EXPECT_EQ(sync.peersText(), "5");
    EXPECT_EQ(sync.networkText(), "Regtest");
    EXPECT_EQ(nodes.networkText(), "Regtest");
    EXPECT_EQ(nodes.parametersNote(),
              "These are the parameters of the PLR main network; this node runs on Regtest.");

    // Counted from here, since earlier steps may already have asked for network info.
    const size_t before = node.count("getnetworkinfo");
    nodes.appear();
    nodes.appear();
    settle();
    // Each appear asks again; two calls in a row send two requests.
    EXPECT_EQ(node.count("getnetworkinfo"), before + 2);
    EXPECT_EQ(node.count("getpeerinfo"), 0u) << "no page lists peers";
    EXPECT_EQ(nodes.addressText(),
              QString::fromStdString(server.host()) + ":" + QString::number(server.port()));
    EXPECT_EQ(nodes.dnsSeeds(), QStringList({"seed.pelorin.example", "dnsseed.pelorin.example"}));
}

// --- key import ---------------------------------------------------------------------------

class ImportModelTest : public ToolsTest {
protected:
    // The app is built first so that core is set before rpc() is called on it.
    std::unique_ptr<ImportModel> makeModel() {
        theApp();
        return std::make_unique<ImportModel>(core->rpc(), clock);
    }
    // Returns the params array of the index-th importprivkey request body, or null JSON when there
    // are fewer requests than that.
    nlohmann::json sentParams(size_t index = 0) {
        const auto sent = node.requestsFor("importprivkey");
        return index < sent.size() ? nlohmann::json::parse(sent[index].body)["params"]
                                   : nlohmann::json();
    }
    // A JSON-RPC reply whose result and error are both null.
    static constexpr const char* kNullSuccess = R"({"result":null,"error":null,"id":1})";
};

TEST_F(ImportModelTest, ANullResultIsASuccessAndTheKeyIsWipedAfterIt) {
    node.raw("importprivkey", 200, kNullSuccess);
    auto model = makeModel();
    EXPECT_FALSE(model->canImport()) << "no key typed";
    // With no key typed, importKey sends nothing.
    model->importKey();
    EXPECT_EQ(node.count("importprivkey"), 0u);

    // Sent exactly as typed, trailing space included; the empty label still goes; no rescan.
    model->setPrivKey("cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy ");
    ASSERT_TRUE(model->canImport());
    model->importKey();
    // Runs the virtual clock and Qt events until the answer has been handled.
    ASSERT_TRUE(eventually([&] { return !model->isImporting(); }));
    EXPECT_EQ(sentParams(),
              nlohmann::json::array(
                  {"cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy ", "", false}));
    const auto sent = node.requestsFor("importprivkey");
    ASSERT_EQ(sent.size(), 1u);
    // rfind with position 0 matches only at the start, so the request path must begin with
    // "/wallet/".
    EXPECT_EQ(sent[0].path.rfind("/wallet/", 0), 0u) << sent[0].path;

    EXPECT_TRUE(model->succeeded());
    EXPECT_EQ(model->message(), "Key imported successfully");
    EXPECT_EQ(model->messageDetail(),
              "Payments this key received before now appear only after the node rescans the "
              "chain. Payments from now on count at once.");
    // After a success the key field is emptied, which also turns canImport off again.
    EXPECT_EQ(model->privKey(), "");
    EXPECT_FALSE(model->canImport());
    // The log must not contain even the start of the key.
    EXPECT_EQ(log.str().find("cVt4o7"), std::string::npos) << "the key is never logged";
}

TEST_F(ImportModelTest, OneImportAtATimeAndTheOldMessageStaysMeanwhile) {
    // The node answers with error code -5. The model shows the node's message after "RPC Error: "
    // and keeps the key so it can be corrected.
    node.fail("importprivkey", -5, "Invalid private key encoding");
    auto model = makeModel();
    model->setPrivKey("notakey");
    model->setLabel("savings");
    model->importKey();
    ASSERT_TRUE(eventually([&] { return !model->isImporting(); }));
    EXPECT_FALSE(model->succeeded());
    EXPECT_EQ(model->message(), "RPC Error: Invalid private key encoding");
    EXPECT_EQ(model->messageDetail(), "");
    EXPECT_EQ(model->privKey(), "notakey") << "kept, to be corrected";
    EXPECT_EQ(sentParams(), nlohmann::json::array({"notakey", "savings", false}));

    node.raw("importprivkey", 200, kNullSuccess);
    // The answer is held back, so the second import stays in flight while the next calls are made.
    node.hold("importprivkey");
    model->importKey();
    EXPECT_TRUE(model->isImporting());
    EXPECT_FALSE(model->canImport());
    model->importKey(); // a second press, an Enter: ignored
    // Until the held answer arrives, the message from the previous attempt stays on screen.
    EXPECT_EQ(model->message(), "RPC Error: Invalid private key encoding");
    node.release();
    ASSERT_TRUE(eventually([&] { return !model->isImporting(); }));
    EXPECT_EQ(node.count("importprivkey"), 2u);
    EXPECT_EQ(model->message(), "Key imported successfully");
}

TEST_F(ImportModelTest, ATransportFailureSaysTheImportMayHaveHappened) {
    // The connection is dropped without an answer, so the model cannot know whether the node acted
    // and says so in the detail.
    node.drop("importprivkey");
    auto model = makeModel();
    model->setPrivKey("cKey");
    model->importKey();
    ASSERT_TRUE(eventually([&] { return !model->isImporting(); }));
    EXPECT_FALSE(model->succeeded());
    EXPECT_NE(model->message(), "");
    EXPECT_EQ(model->messageDetail(), "The node may have imported the key before the answer was "
                                      "lost. Importing it again does no harm.");
    EXPECT_EQ(model->privKey(), "cKey");
}

TEST_F(ImportModelTest, LeavingWipesTheKeyAndALateAnswerFindsNoPage) {
    node.raw("importprivkey", 200, kNullSuccess);
    auto model = makeModel();
    model->setPrivKey("cKey");
    // Leaving the page empties the key field.
    model->leave();
    EXPECT_EQ(model->privKey(), "");

    model->setPrivKey("cKey");
    node.hold("importprivkey");
    model->importKey();
    // The model is destroyed while its request is held; releasing it then delivers the answer to
    // nothing.
    model.reset();
    node.release();
    ASSERT_TRUE(eventually([&] { return node.count("importprivkey") == 1; }));
    // The answer arrives for a page that is gone: dropped, nothing touched.
    for (int i = 0; i < 50; ++i) {
        clock.runPending();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace
} // namespace plr::testing
