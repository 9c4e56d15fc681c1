/*
 * Tests decodeResponse and decodeValue, which turn a JSON-RPC answer body into an envelope with
 * result, error and id sides, and into typed records. Both throw DecodeError on anything they
 * refuse. decodes reduces a decode to pass or fail, answer wraps a result in an envelope with id
 * 1, and DecodeRules runs one table row per answer shape. The remaining tests cover integer
 * members, numbers beyond a double, optional members, the envelope's two sides, exact values, and
 * the member path named in a failure.
 */
#include "net/records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

namespace plr {
namespace {

// Only DecodeError counts as a refusal; any other exception escapes and fails the test.
template <class T> bool decodes(std::string_view body) {
    try {
        decodeResponse<T>(body);
        return true;
    } catch (const DecodeError&) {
        return false;
    }
}

// Wraps result text in an envelope with id 1 and no error member.
std::string answer(const std::string& result) {
    return R"({"result":)" + result + R"(,"id":1})";
}

// Every BlockchainInfo member except blocks, so each case below sets blocks alone.
const std::string kChain =
    R"("chain":"regtest","headers":101,"bestblockhash":"0f9188f1","verificationprogress":1)";
// One complete transaction, reused wherever a valid entry is needed.
const std::string kTx =
    R"({"category":"receive","amount":1.5,"confirmations":3,"time":1700000000,"txid":"aa"})";

// decode points to a decodes<T> instance, which picks the record type for the row.
struct Row {
    const char* name;
    bool (*decode)(std::string_view);
    std::string body;
    bool ok;
};

// Makes gtest print a row by its name instead of its bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class DecodeRules : public ::testing::TestWithParam<Row> {};

TEST_P(DecodeRules, WholeAnswerDecodesOrFails) {
    const Row& row = GetParam();
    EXPECT_EQ(row.decode(row.body), row.ok) << row.body;
}

// The id may be missing, null or an integer, but not text or a fraction. An error must be an
// object with a numeric code and a message. The body must be a single JSON object with nothing
// after it. Required members must be present with the right JSON type, and extra members are
// ignored. Integer members accept exactly -2^63 through 2^63-1. A boolean is refused where a
// number is expected, and a number where a boolean or text is. The name generator uses row names,
// so each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Answers, DecodeRules,
    ::testing::Values(
        // Envelope
        Row{"no_id", decodes<std::string>, R"({"result":"x"})", true},
        Row{"id_text", decodes<std::string>, R"({"result":"x","id":"1"})", false},
        Row{"id_fraction", decodes<std::string>, R"({"result":"x","id":1.5})", false},
        Row{"id_null", decodes<std::string>, R"({"result":"x","id":null})", true},
        Row{"unknown_members", decodes<std::string>, R"({"result":"x","jsonrpc":"2.0"})", true},
        Row{"error_code_text", decodes<std::string>,
            R"({"result":null,"error":{"code":"-5","message":"m"}})", false},
        Row{"error_without_message", decodes<std::string>, R"({"result":null,"error":{"code":-5}})",
            false},
        Row{"error_not_object", decodes<std::string>, R"({"result":null,"error":"boom"})", false},
        Row{"top_level_list", decodes<std::string>, R"([{"result":"x"}])", false},
        Row{"not_json", decodes<std::string>, "Unauthorized", false},
        Row{"empty_body", decodes<std::string>, "", false},
        Row{"trailing_garbage", decodes<std::string>, R"({"result":"x"} x)", false},
        // WalletInfo
        Row{"balance_only", decodes<WalletInfo>, answer(R"({"balance":12.5})"), true},
        Row{"balance_integer", decodes<WalletInfo>, answer(R"({"balance":12})"), true},
        Row{"balance_missing", decodes<WalletInfo>, answer(R"({"txcount":3})"), false},
        Row{"balance_text", decodes<WalletInfo>, answer(R"({"balance":"12.5"})"), false},
        Row{"balance_null", decodes<WalletInfo>, answer(R"({"balance":null})"), false},
        Row{"txcount_fraction", decodes<WalletInfo>, answer(R"({"balance":1,"txcount":3.5})"),
            false},
        Row{"result_not_object", decodes<WalletInfo>, answer("12.5"), false},
        // BlockchainInfo
        Row{"chain_full", decodes<BlockchainInfo>, answer("{" + kChain + R"(,"blocks":101})"),
            true},
        Row{"chain_extra_members", decodes<BlockchainInfo>,
            answer("{" + kChain + R"(,"blocks":101,"difficulty":4.656542373906925e-10})"), true},
        Row{"blocks_as_text", decodes<BlockchainInfo>, answer("{" + kChain + R"(,"blocks":"101"})"),
            false},
        Row{"no_bestblockhash", decodes<BlockchainInfo>,
            answer(R"({"chain":"main","blocks":1,"headers":1,"verificationprogress":0.5})"), false},
        Row{"blocks_int64_max", decodes<BlockchainInfo>,
            answer("{" + kChain + R"(,"blocks":9223372036854775807})"), true},
        Row{"blocks_above_int64", decodes<BlockchainInfo>,
            answer("{" + kChain + R"(,"blocks":9223372036854775808})"), false},
        Row{"blocks_int64_min", decodes<BlockchainInfo>,
            answer("{" + kChain + R"(,"blocks":-9223372036854775808})"), true},
        Row{"blocks_below_int64", decodes<BlockchainInfo>,
            answer("{" + kChain + R"(,"blocks":-9223372036854775809})"), false},
        Row{"blocks_beyond_uint64", decodes<BlockchainInfo>,
            answer("{" + kChain + R"(,"blocks":18446744073709551616})"), false},
        Row{"blocks_bool", decodes<BlockchainInfo>, answer("{" + kChain + R"(,"blocks":true})"),
            false},
        // NetworkInfo
        Row{"network_extra_members", decodes<NetworkInfo>,
            answer(R"({"version":210201,"subversion":"/LitecoinCore:0.21.2.1/","protocolversion":)"
                   R"(70015,"localservices":"0000000000000409","connections":0,"networks":[]})"),
            true},
        Row{"network_no_subversion", decodes<NetworkInfo>,
            answer(R"({"version":210201,"connections":0})"), false},
        // Transactions
        Row{"tx_list", decodes<std::vector<Transaction>>, answer("[" + kTx + "," + kTx + "]"),
            true},
        Row{"tx_empty_list", decodes<std::vector<Transaction>>, answer("[]"), true},
        Row{"tx_address_null", decodes<std::vector<Transaction>>,
            answer(R"([{"category":"send","amount":-1,"confirmations":0,"time":1,"address":null,)"
                   R"("txid":"bb"}])"),
            true},
        Row{"tx_one_without_txid", decodes<std::vector<Transaction>>,
            answer("[" + kTx + R"(,{"category":"send","amount":-1,"confirmations":0,"time":1}])"),
            false},
        Row{"tx_amount_text", decodes<std::vector<Transaction>>,
            answer(R"([{"category":"send","amount":"-1","confirmations":0,"time":1,"txid":"b"}])"),
            false},
        Row{"tx_list_is_object", decodes<std::vector<Transaction>>, answer(kTx), false},
        // PeerInfo
        Row{"peer_minimal", decodes<PeerInfo>, answer(R"({"addr":"10.0.0.1:9333"})"), true},
        Row{"peer_relaytxes_number", decodes<PeerInfo>,
            answer(R"({"addr":"10.0.0.1:9333","relaytxes":1})"), false},
        Row{"peer_pingtime_integer", decodes<PeerInfo>,
            answer(R"({"addr":"10.0.0.1:9333","pingtime":0})"), true},
        // Text results
        Row{"text_number", decodes<std::string>, answer("12"), false},
        Row{"optional_text", decodes<std::optional<std::string>>, answer(R"("label")"), true},
        Row{"optional_text_bool", decodes<std::optional<std::string>>, answer("false"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// An integer member takes any JSON number that is a whole number fitting 64 bits, however it is
// written; the node writes some counts in exponent form. Written as a fraction or an exponent,
// it must also be exact as a double (|n| < 2^53), or the value read may not be the one written.
TEST(Records, IntegerMembersTakeWholeNumbersInAnyForm) {
    // A case with no value must make the whole answer fail.
    struct Case {
        const char* text;
        std::optional<int64_t> value; // none: the answer fails
    };
    // 9007199254740991.0 is 2^53 - 1, still exact as a double, so it is accepted.
    // 9007199254740993.0 parses as 9007199254740992 and is refused. -9223372036854775808.0 is
    // refused for being written with a fraction beyond 2^53. The same value written as an integer
    // is accepted in the table above. 1e19 and -1e19 exceed the int64 range.
    const Case cases[] = {
        {"3", 3},
        {"3.0", 3},
        {"1e2", 100},
        {"1.5e1", 15},
        {"-0.0", 0},
        {"-2.0", -2},
        {"1e15", 1000000000000000},
        {"9007199254740991.0", 9007199254740991},
        {"-9007199254740991.0", -9007199254740991},
        {"9007199254740993.0", std::nullopt}, // read as 2^53: not the number written
        {"-9223372036854775808.0", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775809", std::nullopt}, // read as the double -2^63
        {"1e19", std::nullopt},
        {"-1e19", std::nullopt},
        {"1e300", std::nullopt},
        {"3.5", std::nullopt},
        {"0.1", std::nullopt},
        {"-1e-7", std::nullopt},
        {"\"3\"", std::nullopt},
        {"true", std::nullopt},
    };
    for (const auto& c : cases) {
        // Only blocks changes between cases; the rest of the record comes from kChain.
        const std::string body = answer("{" + kChain + R"(,"blocks":)" + c.text + "}");
        if (!c.value) {
            EXPECT_FALSE(decodes<BlockchainInfo>(body)) << c.text;
            continue;
        }
        try {
            EXPECT_EQ(decodeResponse<BlockchainInfo>(body).result->blocks, *c.value) << c.text;
        } catch (const DecodeError& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
    // Not from JSON text, but a value a caller may build.
    for (double odd : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        auto chain = nlohmann::json::parse("{" + kChain + R"(,"blocks":1})");
        chain["blocks"] = odd;
        EXPECT_THROW(decodeValue<BlockchainInfo>(chain), DecodeError) << odd;
    }
}

// The JSON library refuses a number beyond a double while parsing; that must read as any other
// unreadable answer, not escape as the library's own exception.
TEST(Records, NumbersTooLargeForADoubleFailAsUnreadable) {
    // The overflowing number sits in a required member, in a negative member, in the id, and
    // inside a member the record does not read. Each must fail the same way.
    const std::string bodies[] = {
        R"({"result":{"balance":1e999,"unconfirmed_balance":0,"txcount":1},"error":null,"id":1})",
        R"({"result":{"balance":-1e999},"id":1})",
        R"({"result":{"balance":1},"id":1e999})",
        R"({"result":{"balance":1,"ignored":[1e400]},"id":1})",
    };
    for (const auto& body : bodies) {
        try {
            decodeResponse<WalletInfo>(body);
            ADD_FAILURE() << "decoded: " << body;
        } catch (const DecodeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The server's answer could not be read: it holds a number too large to read")
                << body;
        } catch (const std::exception& e) {
            // Any other exception here means the parser's own error got through.
            ADD_FAILURE() << "escaped: " << e.what();
        }
    }
}

// An optional member that is absent and one that is null both decode as empty.
TEST(Records, OptionalMembersAbsentOrNullAreNone) {
    const auto bare = decodeResponse<WalletInfo>(answer(R"({"balance":12.5})"));
    ASSERT_TRUE(bare.result);
    EXPECT_EQ(bare.result->balance, 12.5);
    EXPECT_FALSE(bare.result->unconfirmedBalance);
    EXPECT_FALSE(bare.result->txCount);
    EXPECT_EQ(bare.id, 1);

    const auto nulls = decodeResponse<WalletInfo>(
        answer(R"({"balance":12.5,"unconfirmed_balance":null,"txcount":3})"));
    EXPECT_FALSE(nulls.result->unconfirmedBalance);
    EXPECT_EQ(nulls.result->txCount, 3);
}

// When an answer holds both a result and an error, both are kept. Without an id member, id is
// empty.
TEST(Records, EnvelopeKeepsResultAndErrorSide) {
    const auto both =
        decodeResponse<std::string>(R"({"result":"r","error":{"code":-1,"message":"m"}})");
    EXPECT_EQ(both.result, "r");
    ASSERT_TRUE(both.error);
    EXPECT_EQ(both.error->code, -1);
    EXPECT_FALSE(both.id);

    // A null result for an optional type decodes as empty rather than failing.
    const auto nullResult = decodeResponse<std::optional<std::string>>(R"({"result":null})");
    EXPECT_FALSE(nullResult.result);
    EXPECT_FALSE(nullResult.error);
}

// INT64_MAX keeps every digit, and a small negative amount compares equal to its literal. A
// negative confirmation count is accepted, and an absent address is empty.
TEST(Records, NumbersKeepTheirExactValues) {
    const auto chain =
        decodeResponse<BlockchainInfo>(answer("{" + kChain + R"(,"blocks":9223372036854775807})"));
    EXPECT_EQ(chain.result->blocks, INT64_MAX);
    EXPECT_EQ(chain.result->verificationprogress, 1.0);

    const auto txs = decodeResponse<std::vector<Transaction>>(
        answer(R"([{"category":"send","amount":-0.00012345,"confirmations":-2,"time":1700000000,)"
               R"("txid":"cc","vout":0,"fee":-0.0000226,"abandoned":false}])"));
    ASSERT_EQ(txs.result->size(), 1u);
    const Transaction& tx = txs.result->front();
    EXPECT_EQ(tx.amount, -0.00012345);
    EXPECT_EQ(tx.confirmations, -2);
    EXPECT_FALSE(tx.address);
}

// The second entry lacks its required members. The message must give a path of the form result,
// array index, member name.
TEST(Records, FailureNamesTheOffendingMember) {
    try {
        decodeResponse<std::vector<Transaction>>(answer("[" + kTx + R"(,{"category":"send"}])"));
        FAIL() << "decoded";
    } catch (const DecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("result[1].amount"), std::string::npos) << e.what();
    }
}

// decodeValue takes an already parsed value with no envelope around it; an array where an object
// is expected is refused.
TEST(Records, DecodeValueWorksOnAParsedValue) {
    const auto info = decodeValue<NetworkInfo>(
        nlohmann::json::parse(R"({"version":1,"subversion":"/s/","connections":8})"));
    EXPECT_EQ(info.connections, 8);
    EXPECT_THROW(decodeValue<NetworkInfo>(nlohmann::json::parse("[]")), DecodeError);
}

} // namespace
} // namespace plr
