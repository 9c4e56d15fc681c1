/*
 * Tests the RPC client against the fixture's local server, which plays back the answers set with
 * respond or setDefaultHandler and records every request it gets. Each test sets credentials or
 * answers first, makes a call through the client, and waits for its result with callAndWait or a
 * Capture callback. It then checks two things: the result or error the client produced, and the
 * recorded method, target, headers and body. clearRequests inside the loops makes index 0 refer to
 * the current case's request.
 */
#include "node_fixture.h"

#include <cmath>
#include <limits>

namespace plr::testing {
namespace {

using json = nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

const std::string kBuiltInAuthorization =
    "Basic cnBjbm9kZXM6cnBjbm9kZXMzMDQ3"; // rpcnodes:rpcnodes3047
// A complete getwalletinfo answer, returned for every path in the wallet-path test so that each
// case succeeds whatever target it uses.
const std::string kWalletInfo = R"({"result":{"balance":1.5},"error":null,"id":1})";

TEST_F(NodeTest, CallPostsTheEnvelopeWithItsHeadersInOrder) {
    server.respond("/", 200, R"({"result":{"version":210201,"subversion":"/x/","connections":3}})");
    // Passing false sends the call to the base URL, so the target is "/"; the wallet tests pass
    // true and land under "/wallet/".
    auto result = callAndWait<NetworkInfo>("getnetworkinfo", json::array(), false);
    ASSERT_TRUE(result.ok()) << result.error().errorDescription();
    EXPECT_EQ(result.value().connections, 3);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/");
    // The headers are compared as an ordered vector, so a change in the order the client adds them
    // fails this test, not only a missing or extra header.
    EXPECT_EQ(callerHeaders(r), (Headers{{"Content-Type", "application/json"},
                                         {"User-Agent", "/PelorinCore:1.0.0/"},
                                         {"Authorization", kBuiltInAuthorization}}));
    const json body = json::parse(r.body);
    EXPECT_EQ(body,
              json::parse(R"({"jsonrpc":"1.0","id":1,"method":"getnetworkinfo","params":[]})"));
    // JSON equality treats 1 and 1.0 as equal numbers, so this check is what pins the id to an
    // integer.
    EXPECT_TRUE(body["id"].is_number_integer());
}

TEST_F(NodeTest, ListTransactionsAsksTheWalletForCountEntriesWithWatchOnly) {
    credentials.walletName = "w1";
    // With walletName "w1" the call goes to "/wallet/w1/"; the answer is an empty list, which the
    // client must decode as success.
    server.respond("/wallet/w1/", 200, R"({"result":[]})");
    Capture<Result<std::vector<Transaction>>> done;
    client.listTransactions(100, done.callback());
    ASSERT_TRUE(done.wait());
    ASSERT_TRUE(done.value().ok()) << done.value().error().errorDescription();
    const json body = json::parse(server.requests().at(0).body);
    // The expected parameters are the "*" wildcard, the requested count, 0 and true; the last one
    // is the watch-only flag named in the test.
    EXPECT_EQ(body["params"], json::parse(R"(["*",100,0,true])"));
    EXPECT_EQ(body["method"], "listtransactions");
}

TEST_F(NodeTest, AddNodeSendsItsOwnEnvelopeWithTwoHeadersAndIgnoresTheAnswer) {
    server.respond("/", 500,
                   R"({"result":null,"error":{"code":-23,"message":"Error: Node already added"}})");
    // addNode takes no callback, and its 500 answer with an error body must neither surface nor be
    // retried: only one request may arrive.
    client.addNode("node.pelorin.me:70015");
    // Nothing signals that addNode has finished, so the test polls the recorded request count.
    ASSERT_TRUE(eventually([&] { return server.requestCount() == 1; }));
    const auto r = server.requests()[0];
    EXPECT_EQ(r.target, "/");
    EXPECT_EQ(callerHeaders(r),
              (Headers{{"Content-Type", "text/plain"}, {"Authorization", kBuiltInAuthorization}}));
    EXPECT_EQ(json::parse(r.body),
              json::parse(R"({"jsonrpc":"1.0","id":"addnode","method":"addnode",)"
                          R"("params":["node.pelorin.me:70015","onetry"]})"));
}

TEST_F(NodeTest, AuthorizationUsesTheStoredPairOnlyWhenBothPartsAreThere) {
    struct Case {
        std::optional<std::string> user, password;
        std::string expected;
    };
    // The stored pair replaces the built-in header only when both parts are present and non-empty;
    // a missing or empty user or password falls back.
    const Case cases[] = {
        {std::nullopt, std::nullopt, kBuiltInAuthorization},
        {"dev7", "pw7", "Basic ZGV2Nzpwdzc="},
        {"dev7", std::nullopt, kBuiltInAuthorization},
        {"dev7", "", kBuiltInAuthorization},
        {"", "pw7", kBuiltInAuthorization},
    };
    // A single answer registered before the loop serves every case, since each case posts to "/".
    server.respond("/", 200, R"({"result":"ok"})");
    for (const auto& c : cases) {
        credentials.rpcUser = c.user;
        credentials.rpcPassword = c.password;
        server.clearRequests();
        ASSERT_TRUE(callAndWait<std::string>("getnewaddress", json::array(), false).ok());
        EXPECT_EQ(server.requests().at(0).header("Authorization"), c.expected)
            << c.user.value_or("<none>") << " / " << c.password.value_or("<none>");
    }
}

TEST_F(NodeTest, WalletPathFollowsTheStoredName) {
    struct Case {
        std::optional<std::string> name;
        std::string path;
    };
    const Case cases[] = {
        {std::nullopt, "/wallet/"},
        {"", "/wallet/"},
        {"plr_7f3e91b04d5c2a68", "/wallet/plr_7f3e91b04d5c2a68/"},
        {"a/b", "/wallet/a/b/"}, // inserted as stored
    };
    // Each case uses a different path, so a default handler answers them all instead of one
    // respond per path.
    server.setDefaultHandler([](const RecordedRequest&) { return TestResponse{200, kWalletInfo}; });
    for (const auto& c : cases) {
        credentials.walletName = c.name;
        server.clearRequests();
        ASSERT_TRUE(callAndWait<WalletInfo>("getwalletinfo", json::array(), true).ok());
        EXPECT_EQ(server.requests().at(0).target, c.path);
        // walletURL must agree with the target actually used: the base URL followed by the same
        // path.
        EXPECT_EQ(client.walletURL(), server.baseUrl() + c.path);
    }
}

TEST_F(NodeTest, ClientSideFailuresArriveBeforeCallReturnsAndSendNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> walletName;
        json params;
        PLRError::Kind kind;
        std::string description;
    };
    // Wallet names with a space or non-ASCII bytes give a URL that parseUrl refuses. NaN, infinity
    // and bytes that are not UTF-8 cannot be written as JSON.
    const Case cases[] = {
        {"space in wallet name", "my wallet", json::array(), PLRError::Kind::invalidURL,
         "Invalid server URL"},
        {"non-ASCII wallet name", "w\xc3\xa4", json::array(), PLRError::Kind::invalidURL,
         "Invalid server URL"},
        {"NaN amount", "w", json::array({"addr", std::nan("")}),
         PLRError::Kind::serializationFailed, "Failed to serialize request"},
        {"infinite amount", "w", json::array({"addr", std::numeric_limits<double>::infinity()}),
         PLRError::Kind::serializationFailed, "Failed to serialize request"},
        {"text that is not UTF-8", "w", json::array({"\xff"}), PLRError::Kind::serializationFailed,
         "Failed to serialize request"},
    };
    for (const auto& c : cases) {
        credentials.walletName = c.walletName;
        Capture<Result<std::string>> done;
        client.call<std::string>("sendtoaddress", c.params, true, done.callback());
        // There is no wait here: the callback must already have run, exactly once, by the time
        // call returns.
        ASSERT_EQ(done.calls(), 1) << c.name;
        ASSERT_FALSE(done.value().ok()) << c.name;
        EXPECT_EQ(done.value().error().kind(), c.kind) << c.name;
        EXPECT_EQ(done.value().error().errorDescription(), c.description) << c.name;
    }
    // Checked after all cases, so no case may have reached the server at all.
    EXPECT_EQ(server.requestCount(), 0u);
}

// Only 401 is judged by its status: the server refused the credentials and sent no JSON.
TEST_F(NodeTest, AnswersAreJudgedByTheirBodyExceptARefusal) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<PLRError::Kind> kind; // none: the value
        std::string description;
    };
    // Most outcomes follow the body, not the status. A non-null result is a success even next to
    // an error or under HTTP 500. A null or absent result with no error is noData. A body that is
    // not a node answer is a decoding error that names the status. An id sent as text also fails
    // decoding.
    const Case cases[] = {
        {"result wins over error", 200,
         R"({"result":"txid1","error":{"code":-1,"message":"ignored"},"id":1})", std::nullopt, ""},
        {"result on HTTP 500", 500, R"({"result":"txid1"})", std::nullopt, ""},
        {"error with null result", 500,
         R"({"result":null,"error":{"code":-5,"message":"Invalid Litecoin address: x"},"id":1})",
         PLRError::Kind::rpc, "RPC Error: Invalid Litecoin address: x"},
        {"both null", 200, R"({"result":null,"error":null,"id":1})", PLRError::Kind::noData,
         "No data received"},
        {"both absent", 200, R"({"id":1})", PLRError::Kind::noData, "No data received"},
        {"401 with empty body", 401, "", PLRError::Kind::unauthorized,
         "The server refused this wallet's credentials"},
        {"401 with a JSON body", 401, R"({"result":"txid1"})", PLRError::Kind::unauthorized,
         "The server refused this wallet's credentials"},
        {"HTML error page", 404, "<html><body>Not Found</body></html>", PLRError::Kind::decoding,
         "The server answered HTTP 404 instead of a node answer"},
        {"id as text", 200, R"({"result":"txid1","error":null,"id":"1"})", PLRError::Kind::decoding,
         ""},
        {"result of the wrong type", 200, R"({"result":12,"error":null,"id":1})",
         PLRError::Kind::decoding, ""},
    };
    for (const auto& c : cases) {
        // Each case replaces the answer on "/wallet/", the path these wallet calls use while no
        // wallet name is stored.
        server.respond("/wallet/", c.status, c.body);
        auto result = callAndWait<std::string>("sendtoaddress", json::array({"addr", 0.1}), true);
        if (!c.kind) {
            ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().errorDescription();
            EXPECT_EQ(result.value(), "txid1") << c.name;
            continue;
        }
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().kind(), *c.kind) << c.name;
        // An empty expected description means the exact text is not fixed, but it must not be
        // empty.
        if (!c.description.empty())
            EXPECT_EQ(result.error().errorDescription(), c.description) << c.name;
        else
            EXPECT_FALSE(result.error().errorDescription().empty()) << c.name;
    }
}

TEST_F(NodeTest, RpcErrorKeepsCodeAndMessage) {
    server.respond("/wallet/", 500,
                   R"({"result":null,"error":{"code":-6,"message":"Insufficient funds"},"id":1})");
    auto result = callAndWait<std::string>("sendtoaddress", json::array({"addr", 5.0}), true);
    ASSERT_FALSE(result.ok());
    // The node's code and message stay apart from the description, which adds the "RPC Error: "
    // prefix to the message.
    EXPECT_EQ(result.error().code(), -6);
    EXPECT_EQ(result.error().message(), "Insufficient funds");
}

// The proxy answers 504 when the node did not answer in time and 502 when it was unreachable or
// dropped the call; neither says whether the node ran it. The node's own refusal says it did not.
TEST_F(NodeTest, AGatewayFailureLeavesTheOutcomeUnknownANodeRefusalDoesNot) {
    struct Case {
        int status;
        std::string body;
        bool unknown;
        std::string description;
    };
    // 504 and 502 leave the outcome unknown whether the body is a JSON error or an HTML page. A
    // node error under 500 and a 401 refusal do not.
    const Case cases[] = {
        {504,
         R"({"result":null,"error":{"code":-32603,"message":"the node did not answer in time"},"id":1})",
         true, "RPC Error: the node did not answer in time"},
        {502,
         R"({"result":null,"error":{"code":-32603,"message":"the node is unreachable"},"id":1})",
         true, "RPC Error: the node is unreachable"},
        {502, "<html>Bad Gateway</html>", true, ""},
        {500, R"({"result":null,"error":{"code":-6,"message":"Insufficient funds"},"id":1})", false,
         "RPC Error: Insufficient funds"},
        {401, "", false, "The server refused this wallet's credentials"},
    };
    for (const auto& c : cases) {
        server.respond("/wallet/", c.status, c.body);
        auto result = callAndWait<std::string>("sendtoaddress", json::array({"addr", 5.0}), true);
        ASSERT_FALSE(result.ok()) << c.status;
        EXPECT_EQ(result.error().outcomeUnknown(), c.unknown) << c.status << " " << c.body;
        // The HTML 502 case has no fixed description, so only the flag is checked for it.
        if (!c.description.empty()) {
            EXPECT_EQ(result.error().errorDescription(), c.description);
        }
    }
}

TEST_F(NodeTest, TransportFailuresCarryAReadableDescription) {
    // The connection is refused before any request is sent, so the error is a transport failure
    // whose outcome is known.
    const int port = closedPort();
    Config closed = configFor(port);
    // A separate client points at the closed port but shares the fixture's session and
    // credentials.
    PLRRPCClient unreachable(closed, session, credentials);
    Capture<Result<BlockchainInfo>> done;
    unreachable.call<BlockchainInfo>("getblockchaininfo", json::array(), false, done.callback());
    ASSERT_TRUE(done.wait());
    ASSERT_FALSE(done.value().ok());
    EXPECT_EQ(done.value().error().kind(), PLRError::Kind::transport);
    EXPECT_FALSE(done.value().error().outcomeUnknown());
    EXPECT_EQ(done.value().error().errorDescription(),
              "Could not connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

TEST_F(NodeTest, ImportPrivKeyTakesNullResultAndNullErrorAsSuccess) {
    server.respond("/wallet/", 200, R"({"result":null,"error":null,"id":1})");
    // For importprivkey only, a null result with a null error is a success carrying an empty
    // optional.
    auto imported = callAndWait<std::optional<std::string>>("importprivkey",
                                                            json::array({"cKey", "", false}), true);
    ASSERT_TRUE(imported.ok()) << imported.error().errorDescription();
    EXPECT_FALSE(imported.value().has_value());

    // Other methods keep the general rule.
    auto other = callAndWait<std::optional<std::string>>("getnewaddress", json::array(), true);
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().kind(), PLRError::Kind::noData);

    // An error body still fails importprivkey with the usual description.
    server.respond(
        "/wallet/", 500,
        R"({"result":null,"error":{"code":-5,"message":"Invalid private key encoding"}})");
    auto rejected = callAndWait<std::optional<std::string>>("importprivkey",
                                                            json::array({"bad", "", false}), true);
    ASSERT_FALSE(rejected.ok());
    EXPECT_EQ(rejected.error().errorDescription(), "RPC Error: Invalid private key encoding");
}

TEST_F(NodeTest, AmountsAreWrittenInShortestRoundTripForm) {
    server.respond("/wallet/", 200, R"({"result":"txid"})");
    const std::pair<double, std::string> cases[] = {
        {0.1, "0.1"}, {1e-3, "0.001"}, {0.1 + 0.2, "0.30000000000000004"}, {12.0, "12.0"}};
    for (const auto& [amount, text] : cases) {
        server.clearRequests();
        ASSERT_TRUE(
            callAndWait<std::string>("sendtoaddress", json::array({"T", amount}), true).ok());
        // The raw body is searched rather than parsed, because parsing would lose the exact text
        // of the number.
        EXPECT_NE(server.requests().at(0).body.find("\"params\":[\"T\"," + text + "]"),
                  std::string::npos)
            << server.requests().at(0).body;
    }
}

} // namespace
} // namespace plr::testing
