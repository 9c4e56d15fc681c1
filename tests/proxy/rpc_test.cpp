/*
 * Checks the two steps between a client request and the node. parseRpcRoute maps a path to a node
 * or wallet route. parseRpcCall turns a body into either an RpcCall, which carries the body to
 * forward, or an RpcReject with an HTTP status, a JSON-RPC code and an id. isNodeMethod and
 * isWalletMethod split the permitted methods by route, and rpcErrorBody builds error replies.
 * Throughout, the method the proxy checks must be the only one the node receives.
 */
#include "rpc_envelope.h"
#include "rpc_route.h"

#include <gtest/gtest.h>

namespace plr::proxy {
namespace {

using json = nlohmann::json;

TEST(RpcRoute, NodeAndWalletPathsWithTheSlashDroppedTowardsTheNode) {
    struct Case {
        std::string path;
        bool routed;
        bool wallet;
        std::string name;
        std::string nodePath;
    };
    // Only / and a single wallet segment with at most one trailing slash are routed, and that
    // slash is dropped in the node path. /wallet/ with an empty name keeps its slash. Extra
    // segments, doubled slashes and other prefixes give no route.
    const Case cases[] = {
        {"/", true, false, "", "/"},
        {"/wallet/plr_7f3e91b04d5c2a68/", true, true, "plr_7f3e91b04d5c2a68",
         "/wallet/plr_7f3e91b04d5c2a68"},
        {"/wallet/plr_7f3e91b04d5c2a68", true, true, "plr_7f3e91b04d5c2a68",
         "/wallet/plr_7f3e91b04d5c2a68"},
        {"/wallet/", true, true, "", "/wallet/"},
        {"/wallet", false, false, "", ""},
        {"/wallet/a/b", false, false, "", ""},
        {"/wallet/a//", false, false, "", ""},
        {"//", false, false, "", ""},
        {"/api", false, false, "", ""},
    };
    for (const auto& c : cases) {
        const auto route = parseRpcRoute(c.path);
        ASSERT_EQ(route.has_value(), c.routed) << c.path;
        if (!route)
            continue;
        EXPECT_EQ(route->wallet, c.wallet) << c.path;
        EXPECT_EQ(route->walletName, c.name) << c.path;
        EXPECT_EQ(route->nodePath(), c.nodePath) << c.path;
    }
}

TEST(RpcRoute, ServesExactlyTheAppsMethodsOnTheirOwnPaths) {
    // Each method belongs to exactly one route. The last group shows that matching is exact: a
    // case change, a trailing space or an empty name matches neither list.
    for (const char* m : {"getblockchaininfo", "getnetworkinfo", "addnode"}) {
        EXPECT_TRUE(isNodeMethod(m)) << m;
        EXPECT_FALSE(isWalletMethod(m)) << m;
    }
    for (const char* m :
         {"getwalletinfo", "listtransactions", "getnewaddress", "sendtoaddress", "importprivkey"}) {
        EXPECT_TRUE(isWalletMethod(m)) << m;
        EXPECT_FALSE(isNodeMethod(m)) << m;
    }
    for (const char* m : {"dumpprivkey", "stop", "GetWalletInfo", "getwalletinfo ", ""}) {
        EXPECT_FALSE(isNodeMethod(m)) << m;
        EXPECT_FALSE(isWalletMethod(m)) << m;
    }
}

TEST(RpcEnvelope, RejectsWhatIsNotOneCallAsTheNodeWould) {
    struct Case {
        std::string body;
        int status;
        int code;
        json id;
    };
    // Bodies that are not JSON give 500 with kParseError and a null id. JSON that is not a single
    // call object gives 400 with kInvalidRequest. The id is echoed whenever it can be read, even
    // when the method is missing or is not a string.
    const Case cases[] = {
        {"", 500, kParseError, nullptr},
        {"{\"method\":", 500, kParseError, nullptr},
        {"[{\"method\":\"getwalletinfo\",\"id\":1}]", 400, kInvalidRequest, nullptr},
        {"\"getwalletinfo\"", 400, kInvalidRequest, nullptr},
        {"{\"id\":5}", 400, kInvalidRequest, 5},
        {"{\"id\":\"x\",\"method\":7}", 400, kInvalidRequest, "x"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseRpcCall(c.body);
        const auto* reject = std::get_if<RpcReject>(&parsed);
        ASSERT_NE(reject, nullptr) << c.body;
        EXPECT_EQ(reject->httpStatus, c.status) << c.body;
        EXPECT_EQ(reject->code, c.code) << c.body;
        EXPECT_EQ(reject->id, c.id) << c.body;
    }
}

TEST(RpcEnvelope, ForwardsOnlyTheCheckedMembersWithTheIdAsSent) {
    // The id reuses a method name to show that it is carried as sent and never taken for the
    // method; the unknown member x is not forwarded.
    const auto parsed = parseRpcCall(
        R"({"jsonrpc":"1.0","id":"addnode","method":"getwalletinfo","params":["*",100],"x":1})");
    const auto& call = std::get<RpcCall>(parsed);
    EXPECT_EQ(call.method, "getwalletinfo");
    EXPECT_EQ(call.id, "addnode");
    EXPECT_EQ(
        json::parse(call.forwardBody),
        json::parse(
            R"({"jsonrpc":"1.0","id":"addnode","method":"getwalletinfo","params":["*",100]})"));
}

TEST(RpcEnvelope, ADuplicateMethodKeyCannotSmuggleASecondMethod) {
    const auto parsed = parseRpcCall(R"({"method":"dumpprivkey","method":"getwalletinfo","id":1})");
    const auto& call = std::get<RpcCall>(parsed);
    // Whatever the proxy checks is all the node gets to see.
    EXPECT_EQ(json::parse(call.forwardBody)["method"], call.method);
    EXPECT_EQ(call.forwardBody.find("dumpprivkey"), std::string::npos);
}

// What the node gets: the client's bytes when they hold nothing but checked members, each once;
// else a body rebuilt from what was checked.
TEST(RpcEnvelope, TheBodyGoesAsSentOnlyWhenItHoldsJustTheCheckedMembersOnce) {
    struct Case {
        std::string name;
        std::string body;
        bool asSent;
    };
    const Case cases[] = {
        {"the app's call", R"({"jsonrpc":"1.0","id":1,"method":"getwalletinfo","params":[]})",
         true},
        {"spacing kept", "{ \"method\" : \"getwalletinfo\" ,\n \"id\":1 }", true},
        {"commas inside values do not count",
         R"({"method":"listtransactions","params":["*,x",[1,2],{"a":1,"b":2}],"id":"1,2"})", true},
        {"an unknown member", R"({"method":"getwalletinfo","id":1,"x":1})", false},
        {"a duplicate method", R"({"method":"dumpprivkey","method":"getwalletinfo"})", false},
        {"a duplicate spelled with an escape",
         R"({"method":"getwalletinfo","meth\u006fd":"dumpprivkey"})", false},
    };
    for (const auto& c : cases) {
        const auto parsed = parseRpcCall(c.body);
        const auto* call = std::get_if<RpcCall>(&parsed);
        ASSERT_NE(call, nullptr) << c.name;
        EXPECT_EQ(call->forwardBody == c.body, c.asSent) << c.name;
        // Either way the node sees exactly the method that was checked.
        const json forwarded = json::parse(call->forwardBody);
        EXPECT_EQ(forwarded["method"], call->method) << c.name;
        // At most four members, jsonrpc, id, method and params, can reach the node.
        EXPECT_LE(forwarded.size(), 4u) << c.name;
    }
}

// Builds depth opening tokens followed by depth closing ones, so nested(2) gives [[]].
std::string nested(size_t depth, const std::string& open = "[", const std::string& close = "]") {
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += open;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST(RpcEnvelope, RefusesNestingDeeperThan64BeforeParsing) {
    const auto call = [](const std::string& params) {
        return R"({"id":1,"method":"getwalletinfo","params":)" + params + "}";
    };
    struct Case {
        std::string name;
        std::string body;
        bool refused;
    };
    // The outer object adds one level, so kMaxJsonDepth - 1 brackets reach exactly the limit and
    // kMaxJsonDepth brackets exceed it. The unclosed body is refused with 400 for depth rather
    // than 500 as a parse error, so depth is counted before parsing. Brackets inside strings do
    // not count, including those after an escaped quote.
    const Case cases[] = {
        {"at the limit", call(nested(kMaxJsonDepth - 1)), false},
        {"one over", call(nested(kMaxJsonDepth)), true},
        {"objects count too", call(nested(kMaxJsonDepth, R"({"a":)", "}")), true},
        {"100000 deep", call(nested(100000)), true},
        {"unclosed", call(std::string(100000, '[')), true},
        {"brackets in strings do not count",
         call("[\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\"]"), false},
    };
    for (const auto& c : cases) {
        const auto parsed = parseRpcCall(c.body);
        const auto* reject = std::get_if<RpcReject>(&parsed);
        EXPECT_EQ(reject != nullptr, c.refused) << c.name;
        // Only refusals are checked for shape; a wrongly accepted case has already failed on the
        // line above.
        if (reject && c.refused) {
            EXPECT_EQ(reject->httpStatus, 400) << c.name;
            EXPECT_EQ(reject->code, kInvalidRequest) << c.name;
        }
    }
}

TEST(RpcEnvelope, ErrorBodiesHaveTheNodesShape) {
    // Comparing parsed JSON ignores member order and spacing; kMethodNotFound must be -32601.
    EXPECT_EQ(
        json::parse(rpcErrorBody(kMethodNotFound, "Method not found", 1)),
        json::parse(
            R"({"result":null,"error":{"code":-32601,"message":"Method not found"},"id":1})"));
}

} // namespace
} // namespace plr::proxy
