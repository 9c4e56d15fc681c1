/*
 * Runs a shared fake node and three in-process proxies with different shared-pair settings, then
 * checks row by row which requests are refused with which status and whether the method reached
 * the node. SetUpTestSuite builds the node first, builds and starts the three proxies, and
 * registers one device through the closed proxy. Each parameterised row picks its proxy by name
 * and substitutes the registered pair and wallet for placeholders. It then clears the node's
 * request log, posts once, and counts forwarded calls by matching the node's recorded methods
 * against the row's method. A separate test checks that registrations from one address stop at a
 * global cap even when the per-address limit is far higher.
 */
#include "fake_node.h"
#include "proxy_harness.h"

#include <gtest/gtest.h>

namespace plr::proxy::testing {
namespace {

using json = nlohmann::json;

// Registration body with a fixed device id and a 64-character app hash. SetUpTestSuite registers
// it once and keeps the reply in device for the rows that use "$device".
const std::string kDevice = R"({"device_id":"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9","app_hash":")" +
                            std::string(64, 'c') + R"("})";

// Builds a JSON-RPC request with a fixed id of 1. Params default to an empty array; a JSON object
// can be passed for named parameters, as the addnode_named_params row does.
json envelope(const std::string& method, json params = json::array()) {
    return {{"jsonrpc", "1.0"}, {"id", 1}, {"method", method}, {"params", std::move(params)}};
}

// What an attacker sends, and what must come back. `reachesNode` says whether the call may be
// forwarded at all.
struct Row {
    // Becomes the test name through the instantiation's name generator, so it may hold only
    // letters, digits and underscores.
    const char* name;
    // Expected to be "closed", "empty_password" or "read_only"; proxyNamed sends any other string
    // to readOnly.
    const char* proxy; // which configuration below
    std::string path;
    // A user of "$device" is replaced by the registered pair, and the password column is then
    // ignored.
    std::string user, password;
    json body;
    // Expected HTTP status; a 403 additionally requires a JSON error code of -32601 in the body.
    int status;
    bool reachesNode;
};

// Lets gtest print only the row name in failure messages instead of dumping the struct's bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class PolicyAttack : public ::testing::TestWithParam<Row> {
protected:
    // The node must exist before the harnesses because each needs its port. All proxies are
    // started before registering, and the device registers through the closed proxy, whose
    // own-device pair the addnode rows and the own-wallet row then use.
    static void SetUpTestSuite() {
        node = new FakeNode;
        // What an operator gets without naming a shared pair.
        closed = new ProxyHarness(node->port(), [](ProxyConfig& c) {
            c.builtinUser.clear();
            c.builtinPassword.clear();
            c.builtinWallet.clear();
            c.builtinMethods.clear();
        });
        // An empty password must switch the pair off, not accept an empty one.
        emptyPassword = new ProxyHarness(node->port(), [](ProxyConfig& c) {
            c.builtinPassword.clear();
            c.builtinMethods.clear();
        });
        // A shared pair turned on without a method list.
        readOnly = new ProxyHarness(node->port(), [](ProxyConfig& c) { c.builtinMethods.clear(); });
        for (auto* proxy : {closed, emptyPassword, readOnly})
            proxy->start();
        // Sent without an Authorization header; rows read rpc_user, rpc_password and wallet_name
        // from the parsed reply.
        const auto res = closed->client()->Post("/api/register", kDevice, "application/json");
        device = json::parse(res->body);
    }
    // Proxies are deleted before the node, so each harness's destructor stops and joins its server
    // while the node it forwards to still exists.
    static void TearDownTestSuite() {
        delete closed;
        delete emptyPassword;
        delete readOnly;
        delete node;
    }
    // Maps a row's proxy name to one of the three suite-wide harnesses; the last branch catches
    // everything that is not closed or empty_password.
    static ProxyHarness& proxyNamed(const std::string& name) {
        return name == "closed" ? *closed : name == "empty_password" ? *emptyPassword : *readOnly;
    }

    static inline FakeNode* node = nullptr;
    static inline ProxyHarness* closed = nullptr;
    static inline ProxyHarness* emptyPassword = nullptr;
    static inline ProxyHarness* readOnly = nullptr;
    static inline json device;
};

TEST_P(PolicyAttack, IsRefusedBeforeTheNodeOrAnsweredAsAllowed) {
    const Row& row = GetParam();
    ProxyHarness& proxy = proxyNamed(row.proxy);
    // "$device" stands for the pair and wallet that registration handed out.
    const bool own = row.user == "$device";
    const std::string user = own ? device["rpc_user"].get<std::string>() : row.user;
    const std::string password = own ? device["rpc_password"].get<std::string>() : row.password;
    std::string path = row.path;
    // Replaces the first "$wallet" only; 7 is that placeholder's length, so "/wallet/$wallet/"
    // becomes "/wallet/plr_…/" with the registered name.
    if (const auto at = path.find("$wallet"); at != std::string::npos)
        path.replace(at, 7, device["wallet_name"].get<std::string>());

    // The node is shared by all three proxies and by registration, so its log is cleared to count
    // only this row's request.
    node->clear();
    const auto res = proxy.post(path, row.body.dump(), ProxyHarness::basic(user, password));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, row.status) << res->body;
    size_t forwarded = 0;
    for (const auto& request : node->requests())
        forwarded += request.method == row.body["method"];
    EXPECT_EQ(forwarded, row.reachesNode ? 1u : 0u);
    // Refusals by method policy carry a JSON-RPC error body; 401 rows are checked only for status.
    if (row.status == 403) {
        EXPECT_EQ(json::parse(res->body)["error"]["code"], -32601) << res->body;
    }
}

// Same peer the harness puts in every proxy's seedPeers. The addnode rows differ only in target,
// command and parameter shape, and only onetry to this seed with exactly two positional params is
// allowed through.
const std::string kSeed = ProxyHarness::kSeedPeer;

// With no shared pair configured, or with an empty password, the shared pair gets 401 even for
// reads. With the pair on and its method list cleared, getwalletinfo still passes while spending,
// key import and new addresses get 403 without reaching the node.
INSTANTIATE_TEST_SUITE_P(
    Rows, PolicyAttack,
    ::testing::Values(
        // The pair every copy of a build knows.
        Row{"public_pair_spends_on_a_default_proxy", "closed", "/wallet/plr_builtin/", "rpcnodes",
            "rpcnodes3047", envelope("sendtoaddress", {"QAddr", 1}), 401, false},
        Row{"public_pair_reads_on_a_default_proxy", "closed", "/wallet/plr_builtin/", "rpcnodes",
            "rpcnodes3047", envelope("getwalletinfo"), 401, false},
        Row{"empty_builtin_password_is_off", "empty_password", "/wallet/plr_builtin/", "rpcnodes",
            "", envelope("getwalletinfo"), 401, false},
        Row{"shared_pair_spends", "read_only", "/wallet/plr_builtin/", "rpcnodes", "rpcnodes3047",
            envelope("sendtoaddress", {"QAddr", 1}), 403, false},
        Row{"shared_pair_imports_a_key", "read_only", "/wallet/plr_builtin/", "rpcnodes",
            "rpcnodes3047", envelope("importprivkey", {"cKey", "", false}), 403, false},
        Row{"shared_pair_takes_an_address", "read_only", "/wallet/plr_builtin/", "rpcnodes",
            "rpcnodes3047", envelope("getnewaddress"), 403, false},
        Row{"shared_pair_reads", "read_only", "/wallet/plr_builtin/", "rpcnodes", "rpcnodes3047",
            envelope("getwalletinfo"), 200, true},
        // The node's peer list, through any accepted pair.
        Row{"addnode_add_a_seed", "closed", "/", "$device", "", envelope("addnode", {kSeed, "add"}),
            403, false},
        Row{"addnode_remove_a_seed", "closed", "/", "$device", "",
            envelope("addnode", {kSeed, "remove"}), 403, false},
        Row{"addnode_onetry_elsewhere", "closed", "/", "$device", "",
            envelope("addnode", {"203.0.113.9:9333", "onetry"}), 403, false},
        Row{"addnode_onetry_extra_param", "closed", "/", "$device", "",
            envelope("addnode", {kSeed, "onetry", true}), 403, false},
        Row{"addnode_named_params", "closed", "/", "$device", "",
            envelope("addnode", {{"node", kSeed}, {"command", "onetry"}}), 403, false},
        Row{"addnode_onetry_a_seed", "closed", "/", "$device", "",
            envelope("addnode", {kSeed, "onetry"}), 200, true},
        Row{"device_pair_spends_its_own_wallet", "closed", "/wallet/$wallet/", "$device", "",
            envelope("sendtoaddress", {"QAddr", 1}), 200, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Per-address limits do not bound an attacker with many addresses; each registration makes a
// wallet on the node, so all of them together are limited too.
TEST(RegistrationFlood, IsBoundedForAllAddressesTogether) {
    // Each harness gets its own node here, so the createwallet count below covers only this test.
    FakeNode node;
    ProxyHarness proxy(node.port(), [](ProxyConfig& c) {
        // The per-address limit of 100 is never reached by five requests, so only the global limit
        // of 3 can produce the 429s.
        c.registerLimit = 100;
        c.registerGlobalLimit = 3;
    });
    proxy.start();
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) {
        const std::string body = R"({"device_id":"flood-)" + std::to_string(i) +
                                 R"(","app_hash":")" + std::string(64, 'd') + R"("})";
        const auto res = proxy.client()->Post("/api/register", body, "application/json");
        ASSERT_TRUE(res);
        statuses.push_back(res->status);
    }
    // Distinct device ids from one address: the first three create wallets and the fourth and
    // fifth hit the global cap.
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429}));
    // A malformed request is refused on its own account, before the allowance is looked at.
    const auto bad = proxy.client()->Post("/api/register", "{}", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    // Exactly three createwallet calls tie each 200 to one wallet and show that neither the 429s
    // nor the 400 created any.
    size_t created = 0;
    for (const auto& request : node.requests())
        created += request.method == "createwallet";
    EXPECT_EQ(created, 3u);
}

} // namespace
} // namespace plr::proxy::testing
