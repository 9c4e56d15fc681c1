#include "fake_node.h"
#include "proxy_harness.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace plr::proxy::testing {
namespace {

using json = nlohmann::json;

class Forwarding : public ::testing::Test {
protected:
    void SetUp() override {
        proxy.start();
        node.clear(); // the start-up calls are not under test here
    }
    FakeNode node;
    ProxyHarness proxy{node.port(), [](ProxyConfig& c) {
                           c.maxBodyBytes = 4096;
                           c.nodeTimeoutSeconds = 1;
                       }};
};

TEST_F(Forwarding, AppMethodsReachTheNodePathWithTheNodesCredentials) {
    struct Case {
        std::string path;
        std::string method;
        std::string nodePath;
        json params = {"p", 1};
    };
    const Case cases[] = {
        {"/wallet/plr_builtin/", "getwalletinfo", "/wallet/plr_builtin"},
        {"/wallet/plr_builtin", "listtransactions", "/wallet/plr_builtin"},
        {"/wallet/plr_builtin/", "sendtoaddress", "/wallet/plr_builtin"},
        {"/", "getblockchaininfo", "/"},
        {"/", "addnode", "/", {ProxyHarness::kSeedPeer, "onetry"}},
    };
    for (const auto& c : cases) {
        node.clear();
        const json body = {
            {"jsonrpc", "1.0"}, {"id", "any-id"}, {"method", c.method}, {"params", c.params}};
        const auto res = proxy.post(c.path, body.dump());
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        const auto seen = node.requests();
        ASSERT_EQ(seen.size(), 1u) << c.path;
        EXPECT_EQ(seen[0].path, c.nodePath);
        EXPECT_EQ(seen[0].authorization, "Basic " + base64Encode("nodeuser:nodepass"));
        EXPECT_EQ(json::parse(seen[0].body), body) << "the envelope, id included, goes as sent";
    }
}

TEST_F(Forwarding, TheNodesStatusAndBodyComeBackUnchanged) {
    const FakeNode::Answer answers[] = {
        {200, "{\"result\": {\"balance\":1.50000000},\n \"error\":null,\"id\":1}"},
        {500,
         R"({"result":null,"error":{"code":-5,"message":"Invalid Litecoin address: x"},"id":1})"},
        {404, R"({"result":null,"error":{"code":-32601,"message":"Method not found"},"id":1})"},
        {500, "not even json"},
    };
    for (const auto& answer : answers) {
        node.answer("getwalletinfo", answer);
        const auto res = proxy.post("/wallet/plr_builtin/", R"({"id":1,"method":"getwalletinfo"})");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, answer.status);
        EXPECT_EQ(res->body, answer.body);
    }
}

TEST_F(Forwarding, RefusalsForwardNothing) {
    const auto builtin = ProxyHarness::basic("rpcnodes", "rpcnodes3047");
    struct Case {
        std::string name;
        std::string path;
        httplib::Headers headers;
        std::string body;
        int status;
        std::optional<int> rpcCode; // none: an empty body
    };
    const std::string info = R"({"id":7,"method":"getwalletinfo"})";
    const Case cases[] = {
        {"no credentials", "/wallet/plr_builtin/", {}, info, 401, std::nullopt},
        {"wrong password", "/wallet/plr_builtin/", ProxyHarness::basic("rpcnodes", "x"), info, 401,
         std::nullopt},
        {"not Basic",
         "/wallet/plr_builtin/",
         {{"Authorization", "Bearer x"}},
         info,
         401,
         std::nullopt},
        {"another wallet", "/wallet/plr_other/", builtin, info, 401, std::nullopt},
        {"no wallet name", "/wallet/", builtin, info, 401, std::nullopt},
        {"node path, no credentials",
         "/",
         {},
         R"({"id":7,"method":"getblockchaininfo"})",
         401,
         std::nullopt},
        {"unserved wallet method", "/wallet/plr_builtin/", builtin,
         R"({"id":7,"method":"dumpprivkey","params":["x"]})", 404, -32601},
        {"wallet method on the node path", "/", builtin, info, 404, -32601},
        {"node method on a wallet path", "/wallet/plr_builtin/", builtin,
         R"({"id":7,"method":"getnetworkinfo"})", 404, -32601},
        {"node control", "/", builtin, R"({"id":7,"method":"stop"})", 404, -32601},
        {"batch", "/", builtin, R"([{"id":7,"method":"getblockchaininfo"}])", 400, -32600},
        {"not JSON", "/", builtin, "getblockchaininfo", 500, -32700},
        {"unknown path", "/api/x", builtin, info, 404, std::nullopt},
        {"over the body cap", "/wallet/plr_builtin/", builtin,
         R"({"id":7,"method":"getwalletinfo","params":[")" + std::string(5000, 'x') + "\"]}", 413,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto res = proxy.post(c.path, c.body, c.headers);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
        if (c.rpcCode) {
            const auto body = json::parse(res->body, nullptr, false);
            ASSERT_TRUE(body.is_object()) << c.name << ": " << res->body;
            EXPECT_EQ(body["error"]["code"], *c.rpcCode) << c.name;
            EXPECT_TRUE(body["result"].is_null()) << c.name;
            if (*c.rpcCode == -32601) {
                EXPECT_EQ(body["error"]["message"], "Method not found");
                EXPECT_EQ(body["id"], 7) << c.name;
            }
        } else if (c.status == 401) {
            EXPECT_EQ(res->body, "") << c.name;
        }
    }
    EXPECT_TRUE(node.requests().empty());
}

TEST_F(Forwarding, NodeTroubleBecomesAJsonRpcErrorWithTheCallersId) {
    struct Case {
        std::string name;
        FakeNode::Answer answer;
        int status;
    };
    const Case cases[] = {
        {"too slow", {200, R"({"result":{}})", std::chrono::milliseconds(1500)}, 504},
        // The proxy's own node credentials are wrong: not the client's fault, so not a 401.
        {"refuses the proxy", {401, ""}, 502},
    };
    for (const auto& c : cases) {
        node.answer("getwalletinfo", c.answer);
        const auto res =
            proxy.post("/wallet/plr_builtin/", R"({"id":"x9","method":"getwalletinfo"})");
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
        const auto body = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << c.name;
        EXPECT_EQ(body["id"], "x9") << c.name;
        EXPECT_EQ(body["error"]["code"], -32603) << c.name;
    }
}

TEST(ForwardingNodeDown, AnUnreachableNodeIsABadGateway) {
    auto node = std::make_unique<FakeNode>();
    ProxyHarness proxy{node->port()};
    proxy.start();
    node.reset();
    const auto res = proxy.post("/", R"({"id":3,"method":"getblockchaininfo"})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 502);
    EXPECT_EQ(json::parse(res->body)["id"], 3);
}

TEST_F(Forwarding, ConcurrentCallsEachGetTheirOwnAnswer) {
    node.echoIds();
    // A loaded machine stretches the calls past the node's idle close, which would count as
    // connections the pool did not keep.
    node.keepIdleConnections(std::chrono::seconds(30));
    std::vector<std::thread> clients;
    std::atomic<int> crossed{0}, failed{0};
    for (int c = 0; c < 6; ++c)
        clients.emplace_back([&, c] {
            auto client = proxy.client();
            for (int i = 0; i < 40; ++i) {
                const int id = c * 1000 + i;
                const auto res = client->Post(
                    "/wallet/plr_builtin/", ProxyHarness::basic("rpcnodes", "rpcnodes3047"),
                    json{{"id", id}, {"method", "getwalletinfo"}}.dump(), "application/json");
                if (!res || res->status != 200)
                    ++failed;
                else if (json::parse(res->body)["id"] != id)
                    ++crossed;
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(crossed, 0);
    std::set<int> connections;
    for (const auto& r : node.requests())
        connections.insert(r.remotePort);
    EXPECT_LE(connections.size(), 6u) << "connections to the node are pooled, not one per call";
}

TEST(ForwardingCookie, ANewNodeCookieIsReadWhenTheNodeRefusesTheOldOne) {
    FakeNode node;
    ProxyHarness proxy{node.port()};
    const std::string cookie = proxy.dir.writeFile("cookie", "__cookie__:first");
    proxy.config.node.user.clear();
    proxy.config.node.password.clear();
    proxy.config.node.cookieFile = cookie;
    node.requireAuthorization("Basic " + base64Encode("__cookie__:first"));
    proxy.start();

    // The node restarts and writes a new cookie.
    node.requireAuthorization("Basic " + base64Encode("__cookie__:second"));
    proxy.dir.writeFile("cookie", "__cookie__:second");
    const auto res = proxy.post("/", R"({"id":1,"method":"getblockchaininfo"})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(Forwarding, LogsOneLinePerRequestWithoutSecretsOrParams) {
    const std::string key = "cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy";
    proxy.post("/wallet/plr_builtin/",
               json{{"id", 1}, {"method", "importprivkey"}, {"params", {key, "", false}}}.dump());
    proxy.post("/wallet/plr_builtin/", R"({"id":1,"method":"getwalletinfo"})",
               ProxyHarness::basic("rpcnodes", "wrong-password"));
    std::vector<std::string> lines;
    for (int i = 0; i < 200 && lines.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lines = proxy.logged();
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" POST /wallet/plr_builtin/ importprivkey 200 "), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(" POST /wallet/plr_builtin/ - 401 "), std::string::npos) << lines[1];
    for (const auto& line : lines)
        for (const std::string& secret :
             {key, std::string("rpcnodes3047"), std::string("wrong-password"),
              base64Encode("rpcnodes:rpcnodes3047")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(Forwarding, AConnectionTheNodeClosedWhileIdleIsDialledAgain) {
    ASSERT_EQ(proxy.post("/", R"({"id":1,"method":"getblockchaininfo"})")->status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the stand-in closes after 1 s
    const auto res = proxy.post("/", R"({"id":1,"method":"getblockchaininfo"})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const auto seen = node.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].remotePort, seen[1].remotePort);
}

// A reused connection can be closed by the node just as a call goes out; redialling would then
// pay twice. Calls that change the wallet go on a connection of their own.
TEST_F(Forwarding, CallsThatChangeTheWalletNeverRideAReusedConnection) {
    ASSERT_TRUE(proxy.post("/wallet/plr_builtin/", R"({"id":1,"method":"getwalletinfo"})"));
    for (const char* method : {"sendtoaddress", "importprivkey", "getnewaddress"})
        ASSERT_TRUE(
            proxy.post("/wallet/plr_builtin/",
                       json{{"id", 1}, {"method", method}, {"params", json::array()}}.dump()));
    ASSERT_TRUE(proxy.post("/wallet/plr_builtin/", R"({"id":1,"method":"getwalletinfo"})"));
    const auto seen = node.requests();
    ASSERT_EQ(seen.size(), 5u);
    std::set<int> ports;
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_NE(seen[i].remotePort, seen[0].remotePort) << seen[i].body;
        ports.insert(seen[i].remotePort);
    }
    EXPECT_EQ(ports.size(), 3u);
    ports.insert(seen[0].remotePort);
    EXPECT_TRUE(ports.count(seen[4].remotePort)) << "reads still reuse";
}

TEST_F(Forwarding, ConnectionsToTheNodeAreReused) {
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(proxy.post("/wallet/plr_builtin/", R"({"id":1,"method":"getwalletinfo"})"));
    const auto seen = node.requests();
    ASSERT_EQ(seen.size(), 20u);
    for (const auto& r : seen)
        EXPECT_EQ(r.remotePort, seen[0].remotePort) << "a new connection to the node";
}

// A bare TLS connection to the proxy, so that a test controls what goes into each write.
class RawTls {
public:
    explicit RawTls(int port) {
        ctx_ = SSL_CTX_new(TLS_client_method());
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval timeout{5, 0}; // a missing answer fails the test instead of hanging it
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        ssl_ = SSL_new(ctx_);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                     SSL_set_fd(ssl_, fd_) == 1 && SSL_connect(ssl_) == 1;
    }
    ~RawTls() {
        SSL_free(ssl_);
        ::close(fd_);
        SSL_CTX_free(ctx_);
    }
    bool connected() const { return connected_; }
    bool write(const std::string& data) {
        return SSL_write(ssl_, data.data(), static_cast<int>(data.size())) ==
               static_cast<int>(data.size());
    }
    // The next response's head and body; an empty head when the connection ended first.
    std::pair<std::string, std::string> readResponse() {
        for (;;) {
            const size_t end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos) {
                const std::string head = buffer_.substr(0, end);
                const size_t at = head.find("Content-Length: ");
                const size_t length =
                    at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
                if (buffer_.size() >= end + 4 + length) {
                    std::string body = buffer_.substr(end + 4, length);
                    buffer_.erase(0, end + 4 + length);
                    return {head, body};
                }
            }
            char chunk[4096];
            const int n = SSL_read(ssl_, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    bool closedByPeer() {
        char byte;
        return buffer_.empty() && SSL_read(ssl_, &byte, 1) <= 0;
    }
    // Closed by the proxy, not ended by this side's read time-out.
    bool closedByPeerInTime() {
        char byte;
        errno = 0;
        return buffer_.empty() && SSL_read(ssl_, &byte, 1) <= 0 && errno != EAGAIN &&
               errno != EWOULDBLOCK;
    }

private:
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

std::string rawPost(int id) {
    const std::string body = json{{"id", id}, {"method", "getwalletinfo"}}.dump();
    return "POST /wallet/plr_builtin/ HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
           base64Encode("rpcnodes:rpcnodes3047") +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

TEST_F(Forwarding, CallsWrittenTogetherOnOneConnectionAreEachAnsweredInOrder) {
    node.echoIds();
    RawTls tls(proxy.server->port());
    ASSERT_TRUE(tls.connected());
    ASSERT_TRUE(tls.write(rawPost(1) + rawPost(2) + rawPost(3)));
    for (int id = 1; id <= 3; ++id) {
        const auto [head, body] = tls.readResponse();
        ASSERT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << "call " << id << ": " << head;
        EXPECT_EQ(json::parse(body)["id"], id);
    }
}

TEST_F(Forwarding, AClientWaitingForContinueGetsItBeforeSendingTheBody) {
    node.echoIds();
    RawTls tls(proxy.server->port());
    ASSERT_TRUE(tls.connected());
    const std::string call = rawPost(5);
    const size_t split = call.find("\r\n\r\n");
    ASSERT_TRUE(tls.write(call.substr(0, split) + "\r\nExpect: 100-continue\r\n\r\n"));
    const auto [interim, none] = tls.readResponse();
    EXPECT_EQ(interim.rfind("HTTP/1.1 100 ", 0), 0u) << interim;
    ASSERT_TRUE(tls.write(call.substr(split + 4)));
    const auto [head, body] = tls.readResponse();
    ASSERT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << head;
    EXPECT_EQ(json::parse(body)["id"], 5);
}

TEST(ForwardingKeepAlive, TheLastCallAConnectionMayCarryIsAnsweredAndTheConnectionClosed) {
    FakeNode node;
    ProxyHarness proxy{node.port(), [](ProxyConfig& c) { c.keepAliveMaxRequests = 2; }};
    proxy.start();
    node.echoIds();
    RawTls tls(proxy.server->port());
    ASSERT_TRUE(tls.connected());
    for (int id = 1; id <= 2; ++id) {
        ASSERT_TRUE(tls.write(rawPost(id)));
        const auto [head, body] = tls.readResponse();
        ASSERT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << head;
        EXPECT_EQ(json::parse(body)["id"], id);
        EXPECT_EQ(head.find("Connection: close") != std::string::npos, id == 2) << head;
    }
    EXPECT_TRUE(tls.closedByPeer());
}

// A connection holds no thread, but it holds memory: one that stalls is closed, whatever it
// stalls in. The client's own read time-out (5 s) tells a close apart from a hang.
TEST(ForwardingDeadlines, AConnectionThatStallsIsClosed) {
    FakeNode node;
    ProxyHarness proxy{node.port(), [](ProxyConfig& c) {
                           c.headTimeoutSeconds = 1;
                           c.bodyTimeoutSeconds = 1;
                           c.keepAliveTimeoutSeconds = 1;
                       }};
    proxy.start();
    const std::string call = rawPost(1);
    const size_t headEnd = call.find("\r\n\r\n") + 4;
    struct Case {
        std::string name;
        std::string sent;
        bool answered;
    };
    const Case cases[] = {
        {"idle after a call", call, true},
        {"a head that never ends", call.substr(0, 40), false},
        {"a body that never ends", call.substr(0, headEnd + 3), false},
    };
    for (const auto& c : cases) {
        RawTls tls(proxy.server->port());
        ASSERT_TRUE(tls.connected()) << c.name;
        ASSERT_TRUE(tls.write(c.sent)) << c.name;
        if (c.answered) {
            EXPECT_EQ(tls.readResponse().first.rfind("HTTP/1.1 200 ", 0), 0u) << c.name;
        }
        EXPECT_TRUE(tls.closedByPeerInTime()) << c.name;
    }
}

// Waits, at most 2 s, for the node to see a call.
bool nodeSawACall(FakeNode& node) {
    for (int i = 0; i < 200 && node.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !node.requests().empty();
}

// The price file needs no node: it is served at once while every call the proxy lets wait for
// the node at one time is waiting for a slow one (as when wallets load), not queued behind them.
TEST(ForwardingBusyNode, ThePriceFileIsServedWhileEveryCallWaitsForTheNode) {
    FakeNode node;
    ProxyHarness proxy{node.port(), [](ProxyConfig& c) { c.workerThreads = 2; }};
    std::ofstream(proxy.config.priceFile) << R"({"usdPrice":0.05})";
    proxy.start();
    node.clear();
    node.answer("getblockchaininfo",
                {200, R"({"result":{},"error":null,"id":1})", std::chrono::seconds(2)});
    // One more than can wait for the node at once: the worker threads, or one per core.
    const int waiting = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    const int kSlowCalls = waiting + 1;
    std::atomic<int> answered{0};
    std::vector<std::thread> calls;
    for (int i = 0; i < kSlowCalls; ++i)
        calls.emplace_back([&] {
            if (proxy.post("/", R"({"id":1,"method":"getblockchaininfo"})"))
                ++answered;
        });
    // Calls the node may answer slowly wait on the workers alone, which may be fewer than the
    // calls sent: one at the node is enough to know that the rest wait behind it.
    ASSERT_TRUE(nodeSawACall(node)) << "the calls did not reach the node";
    const auto price = proxy.client()->Get("/gbp.json");
    const int answeredBefore = answered.load();
    for (auto& call : calls)
        call.join();
    ASSERT_TRUE(price);
    EXPECT_EQ(price->status, 200);
    EXPECT_EQ(price->body, R"({"usdPrice":0.05})");
    EXPECT_EQ(answeredBefore, 0) << "the price waited for the node's answers";
    EXPECT_EQ(answered.load(), kSlowCalls);
}

// A call the node answered quickly so far is waited for on the io thread that read it, and while
// the proxy is quiet that is its only running io thread: when the node turns slow, another one
// must take over the other connections at once, not after the call.
TEST(ForwardingBusyNode, OtherConnectionsAreServedWhileACallWaitsOnTheReadingThread) {
    FakeNode node;
    ProxyHarness proxy{node.port()};
    std::ofstream(proxy.config.priceFile) << R"({"usdPrice":0.05})";
    proxy.start();
    const std::string call = R"({"id":1,"method":"getblockchaininfo"})";
    node.answer("getblockchaininfo", {200, R"({"result":{},"error":null,"id":1})"});
    for (int i = 0; i < 3; ++i) // seen fast: later calls are served on the reading thread
        ASSERT_TRUE(proxy.post("/", call));
    node.clear();
    node.answer("getblockchaininfo",
                {200, R"({"result":{},"error":null,"id":1})", std::chrono::seconds(3)});
    std::atomic<bool> answered{false};
    std::thread slow([&] {
        if (proxy.post("/", call))
            answered = true;
    });
    ASSERT_TRUE(nodeSawACall(node)) << "the call did not reach the node";
    const auto price = proxy.client()->Get("/gbp.json");
    const bool answeredBefore = answered.load();
    slow.join();
    ASSERT_TRUE(price);
    EXPECT_EQ(price->status, 200);
    EXPECT_FALSE(answeredBefore) << "the price waited for the node's answer";
    EXPECT_TRUE(answered.load());
}

// Past the queue's bound a call is refused at once with 503 and a JSON-RPC error the app can
// show, rather than waiting behind calls the node is slow with; the queued ones still go through.
TEST(ForwardingBusyNode, CallsBeyondTheQueueAreRefusedAtOnce) {
    FakeNode node;
    ProxyHarness proxy{node.port(), [](ProxyConfig& c) {
                           c.workerThreads = 2;
                           c.maxQueuedCalls = 1;
                       }};
    proxy.start();
    node.clear();
    node.answer("getblockchaininfo",
                {200, R"({"result":{},"error":null,"id":1})", std::chrono::seconds(3)});
    const int waiting = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    constexpr int kRefused = 3;
    std::mutex mutex;
    std::vector<httplib::Response> answers;
    std::vector<std::thread> calls;
    for (int i = 0; i < waiting + 1 + kRefused; ++i)
        calls.emplace_back([&] {
            auto res = proxy.post("/", R"({"id":7,"method":"getblockchaininfo"})");
            std::lock_guard lock(mutex);
            if (res)
                answers.push_back(*res);
        });
    for (auto& call : calls)
        call.join();
    ASSERT_EQ(answers.size(), static_cast<size_t>(waiting + 1 + kRefused));
    size_t refused = 0;
    for (const auto& res : answers) {
        if (res.status == 200)
            continue;
        ++refused;
        EXPECT_EQ(res.status, 503);
        EXPECT_EQ(res.get_header_value("Retry-After"), "5");
        const json body = json::parse(res.body);
        EXPECT_TRUE(body["result"].is_null());
        EXPECT_EQ(body["error"]["code"], -32603);
        EXPECT_NE(body["error"]["message"].get<std::string>().find("busy"), std::string::npos);
    }
    // At most `waiting` at the node and one queued; how many fewer depends on how soon a worker
    // takes the queued one.
    EXPECT_GE(refused, static_cast<size_t>(kRefused));
    EXPECT_LT(refused, answers.size());
    EXPECT_EQ(node.requests().size(), answers.size() - refused)
        << "a refused call reached the node";
}

} // namespace
} // namespace plr::proxy::testing
