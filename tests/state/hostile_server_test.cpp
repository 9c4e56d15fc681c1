// The wallet against a server that misbehaves in every way a network can: each row first serves
// a good refresh, then turns hostile for the next one. Every row must end in a defined outcome
// with a readable message, within the client's stated limits, with the last good figures kept.
#include "platform/virtual_scheduler.h"
#include "state/wallet_core.h"
#include "support/temp_profile.h"
#include "support/test_certificate.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plr::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// One accepted connection, TLS once handshake() succeeded.
class Connection {
public:
    // Owns the socket and, after handshake(), the SSL object. stopping_ refers to the server's
    // flag, so a Connection must not outlive its server.
    Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    ~Connection() {
        // The SSL object is freed before the socket is closed. reset() sets fd_ to -1, so the
        // socket is never closed twice.
        if (ssl_)
            SSL_free(ssl_);
        if (fd_ >= 0)
            close(fd_);
    }
    int fd() const { return fd_; }
    bool stopping() const { return stopping_.load(); }

    bool handshake(SSL_CTX* ctx) {
        // ssl_ is kept even when SSL_accept fails, so the destructor still frees it.
        ssl_ = SSL_new(ctx);
        SSL_set_fd(ssl_, fd_);
        return SSL_accept(ssl_) == 1;
    }

    // The next request's path and body; false when the client closed the connection.
    bool readRequest(std::string& path, std::string& body) {
        // Reads until the blank line that ends the headers, then takes the path from the request
        // line. Content-Length is matched only in the two spellings listed; without it, length
        // stays 0 and the body is whatever arrived with the headers.
        std::string data;
        size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
            if (!readSome(data))
                return false;
        const std::string head = data.substr(0, headerEnd);
        std::istringstream line(head.substr(0, head.find("\r\n")));
        std::string method;
        line >> method >> path;
        size_t length = 0;
        for (const char* name : {"Content-Length: ", "content-length: "})
            if (const size_t at = head.find(name); at != std::string::npos)
                length = std::stoul(head.substr(at + std::strlen(name)));
        body = data.substr(headerEnd + 4);
        while (body.size() < length)
            if (!readSome(body))
                return false;
        return true;
    }

    bool write(const std::string& bytes) {
        // SSL_write may send only part of the data, so the loop continues from the offset reached.
        // A result of zero or less counts as failure.
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int n =
                SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Ends the connection with a TCP reset rather than an orderly close.
    void reset() {
        // Lingering on with a zero timeout makes close() send a TCP reset. Setting fd_ to -1 tells
        // serve() to stop and keeps the destructor from closing the socket again.
        linger hard{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(fd_);
        fd_ = -1;
    }

    // Waits until the server stops, holding the connection open and silent.
    void hold() const {
        // Polls the stop flag every 20 ms.
        while (!stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

private:
    bool readSome(std::string& into) {
        char buffer[16384];
        // Reads up to 16 KiB per call. A result of zero or less, from a close or an error, ends
        // reading.
        const int n = SSL_read(ssl_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int fd_;
    SSL* ssl_ = nullptr;
    const std::atomic<bool>& stopping_;
};

std::string httpAnswer(int status, const std::string& body, const std::string& type,
                       const std::string& extraHeaders = {}) {
    // Content-Length is taken from the body's size. Each line in extraHeaders must end in CRLF,
    // since only one CRLF follows them.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" +
           body;
}

// What a healthy node proxy answers, per JSON-RPC method and for the price file.
std::string goodAnswer(const std::string& path, const std::string& body) {
    // The price file has its own path. Every other path is read as JSON-RPC, and a method not
    // listed gets a null result with status 200.
    if (path == "/gbp.json")
        return httpAnswer(200, R"({"usdPrice":0.05,"usd_to_gbp":0.8})", "application/json");
    const std::string method = json::parse(body, nullptr, false).value("method", "");
    json result;
    if (method == "getwalletinfo")
        result = {{"balance", 12.5}, {"unconfirmed_balance", 0.5}, {"txcount", 1}};
    else if (method == "listtransactions")
        result = json::array({{{"category", "receive"},
                               {"amount", 12.5},
                               {"confirmations", 3},
                               {"time", 1700000000},
                               {"address", "Tgood"},
                               {"txid", "aa"}}});
    else if (method == "getblockchaininfo")
        result = {{"chain", "regtest"},
                  {"blocks", 812},
                  {"headers", 812},
                  {"bestblockhash", "00ff"},
                  {"verificationprogress", 1}};
    else if (method == "getnetworkinfo")
        result = {
            {"version", 210201}, {"subversion", "/LitecoinCore:0.21.2.1/"}, {"connections", 3}};
    else if (method == "getnewaddress")
        result = "Tnewaddress";
    return httpAnswer(200, json{{"result", result}, {"error", nullptr}, {"id", 1}}.dump(),
                      "application/json");
}

// A TLS server on 127.0.0.1 written on raw OpenSSL, so that it can do what no well-behaved HTTP
// library would: stall, drip, reset, change its key, or never finish a handshake.
class HostileServer {
public:
    // Runs once per request in hostile mode; the connection ends when it returns false.
    using Behaviour =
        std::function<bool(Connection&, const std::string& path, const std::string& body)>;

    // ctx_ is built from cert_ in the initializer. That works because cert_ is declared before
    // ctx_ and so is initialized first.
    HostileServer() : ctx_(makeContext(*cert_)) {
        // A client that goes away mid-answer must not end the test process.
        std::signal(SIGPIPE, SIG_IGN);
        // Binding port 0 on loopback lets the kernel choose a free port, which getsockname then
        // reads back.
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 64);
        socklen_t size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // The accept loop runs on its own thread; each accepted connection then gets a worker
        // thread.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~HostileServer() {
        // Shutting and closing the listener ends a blocked accept(), so the acceptor can be
        // joined. Only after that can no new worker appear.
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        acceptor_.join();
        // Shutting the open sockets ends blocked reads, so workers return. They are joined outside
        // the lock because each worker takes mutex_ as it finishes.
        closeConnections();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& worker : workers)
            worker.join();
        SSL_CTX_free(ctx_);
        SSL_CTX_free(newCtx_);
    }

    int port() const { return port_; }
    std::string pin() const { return cert_->pin(); }

    // From now on every new request meets `behaviour`; open connections are closed first, so
    // that the client has to connect (and handshake) again. Without TLS, new connections are
    // accepted and never answered.
    void turnHostile(Behaviour behaviour, bool tls = true, bool newKey = false) {
        {
            std::lock_guard lock(mutex_);
            behaviour_ = std::move(behaviour);
            tls_ = tls;
            if (newKey && !newCtx_) {
                newCert_ = std::make_unique<TestCertificate>();
                newCtx_ = makeContext(*newCert_);
            }
        }
        closeConnections();
    }

private:
    static SSL_CTX* makeContext(const TestCertificate& cert) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx, cert.cert());
        SSL_CTX_use_PrivateKey(ctx, cert.key());
        return ctx;
    }

    void closeConnections() {
        // shutdown() rather than close(): each worker's Connection still owns its socket and
        // closes it.
        std::lock_guard lock(mutex_);
        for (int fd : open_)
            shutdown(fd, SHUT_RDWR);
    }

    void acceptLoop() {
        // A failed accept just loops. After the destructor sets stopping_, the loop ends at the
        // next check.
        while (!stopping_) {
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::lock_guard lock(mutex_);
            open_.push_back(fd);
            // The values are captured under the lock, so a concurrent turnHostile cannot change
            // them halfway through.
            workers_.emplace_back(
                [this, fd, behaviour = behaviour_, tls = tls_, ctx = newCtx_ ? newCtx_ : ctx_] {
                    serve(fd, behaviour, tls, ctx);
                });
        }
    }

    void serve(int fd, const Behaviour& behaviour, bool tls, SSL_CTX* ctx) {
        // Without TLS the connection stays open and silent until stop. A failed handshake ends it
        // at once. An empty behaviour serves goodAnswer. A reset socket (fd() < 0) ends the
        // request loop.
        Connection connection(fd, stopping_);
        if (!tls) {
            connection.hold();
        } else if (connection.handshake(ctx)) {
            std::string path, body;
            while (connection.readRequest(path, body)) {
                const bool more = behaviour ? behaviour(connection, path, body)
                                            : connection.write(goodAnswer(path, body));
                if (!more || connection.fd() < 0)
                    break;
            }
        }
        std::lock_guard lock(mutex_);
        // Removing the fd means a later closeConnections() no longer shuts it down.
        std::erase(open_, fd);
    }

    std::unique_ptr<TestCertificate> cert_ = std::make_unique<TestCertificate>();
    std::unique_ptr<TestCertificate> newCert_;
    SSL_CTX* ctx_;
    SSL_CTX* newCtx_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> open_;
    std::vector<std::thread> workers_;
    Behaviour behaviour_;
    bool tls_ = true;
};

// Answers every request the same way.
HostileServer::Behaviour always(std::string bytes) {
    // The bytes are copied into the closure, which then writes them for every request.
    return
        [bytes](Connection& c, const std::string&, const std::string&) { return c.write(bytes); };
}

// One hostile case: its name, how it turns the server, and the expected message and time limit.
struct Row {
    const char* name;
    std::function<void(HostileServer&)> turn;
    // Part of the message the user reads about the failed balance; empty: the answer is good.
    std::string message;
    // The client's stated limit for this kind of failure (HttpRequest timeout, low-speed limit),
    // plus a margin for a loaded machine.
    std::chrono::seconds limit;
};

// Lets googletest print a row by its name.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const std::string kHtml502 =
    "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>";

const Row kRows[] = {
    {"html_502",
     [](HostileServer& s) { s.turnHostile(always(httpAnswer(502, kHtml502, "text/html"))); },
     "HTTP 502", std::chrono::seconds(10)},
    {"truncated_json",
     [](HostileServer& s) {
         s.turnHostile(
             always(httpAnswer(200, R"({"result":{"balance":99.5,"txc)", "application/json")));
     },
     "not JSON", std::chrono::seconds(10)},
    {"body_of_20_mb",
     [](HostileServer& s) {
         s.turnHostile([](Connection& c, const std::string&, const std::string&) {
             // Announces 20 MiB, above the 16 MiB the client's message names. It then streams 64
             // KiB chunks until the whole body is sent or the server stops, and always ends the
             // connection afterwards.
             const size_t size = 20u << 20;
             if (!c.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(size) + "\r\n\r\n{\"result\":\""))
                 return false;
             const std::string chunk(1 << 16, 'x');
             for (size_t sent = 0; sent < size && !c.stopping(); sent += chunk.size())
                 if (!c.write(chunk))
                     return false;
             return false;
         });
     },
     "larger than 16 MiB", std::chrono::seconds(30)},
    {"one_byte_per_second",
     [](HostileServer& s) {
         s.turnHostile([](Connection& c, const std::string& path, const std::string& body) {
             // One byte a second means even a short answer takes minutes, so the outcome depends
             // on the client's low-speed limit; the row allows 60 + 15 s.
             for (char byte : goodAnswer(path, body)) {
                 if (c.stopping() || !c.write(std::string(1, byte)))
                     return false;
                 std::this_thread::sleep_for(std::chrono::seconds(1));
             }
             return true;
         });
     },
     "127.0.0.1", std::chrono::seconds(60 + 15)},
    {"reset_mid_body",
     [](HostileServer& s) {
         s.turnHostile([](Connection& c, const std::string& path, const std::string& body) {
             const std::string whole = goodAnswer(path, body);
             // All but the last ten bytes are sent; the 50 ms pause lets them reach the client
             // before the reset.
             c.write(whole.substr(0, whole.size() - 10));
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             c.reset();
             return false;
         });
     },
     "", std::chrono::seconds(10)},
    {"result_and_error_both_set",
     [](HostileServer& s) {
         s.turnHostile([](Connection& c, const std::string& path, const std::string& body) {
             // Only getwalletinfo gets an answer with both result and error set. The other calls
             // stay good, so the rest of the refresh succeeds.
             if (path == "/gbp.json" || json::parse(body).value("method", "") != "getwalletinfo")
                 return c.write(goodAnswer(path, body));
             return c.write(httpAnswer(
                 200, R"({"result":{"balance":20.0},"error":{"code":-1,"message":"odd"},"id":1})",
                 "application/json"));
         });
     },
     "", std::chrono::seconds(10)},
    {"id_as_text",
     [](HostileServer& s) {
         s.turnHostile(always(httpAnswer(
             200, R"({"result":{"balance":99.5},"error":null,"id":"1"})", "application/json")));
     },
     "could not be read", std::chrono::seconds(10)},
    {"401_empty_body",
     [](HostileServer& s) { s.turnHostile(always(httpAnswer(401, "", "text/plain"))); }, "refused",
     std::chrono::seconds(10)},
    {"changed_key", [](HostileServer& s) { s.turnHostile({}, true, /*newKey=*/true); }, "key",
     std::chrono::seconds(10)},
    {"handshake_never_completes", [](HostileServer& s) { s.turnHostile({}, /*tls=*/false); },
     "timed out", std::chrono::seconds(60 + 15)},
};

class HostileServerTest : public ::testing::TestWithParam<Row> {
protected:
    HostileServerTest() {
        // The core talks only to this server: proxy address and port, the server certificate's
        // pin, and no seed peers.
        config = builtInConfig();
        config.proxyHost = "127.0.0.1";
        config.proxyPort = server.port();
        config.serverPin = server.pin();
        config.seedPeers = {};
        core = std::make_unique<WalletCore>(LoadedProfile{Profile{profileDir.path()}, config},
                                            clock, log);
    }
    // The core is reset first, so it is gone before the server and the scheduler it uses are
    // destroyed.
    ~HostileServerTest() override { core.reset(); }

    // One refresh, and the time until every answer of it has been applied.
    Clock::duration refreshAndSettle(std::chrono::seconds limit) {
        // Elapsed time is measured on the real steady clock, so the row limit bounds the test's
        // real running time.
        const auto start = Clock::now();
        core->wallet().refresh();
        EXPECT_TRUE(clock.runUntil([&] { return core->wallet().requestsInFlight() == 0; }, limit))
            << core->wallet().requestsInFlight() << " answers still missing after " << limit.count()
            << " s";
        return Clock::now() - start;
    }

    HostileServer server;
    TempDir profileDir;
    VirtualScheduler clock;
    std::ostringstream log;
    Config config;
    std::unique_ptr<WalletCore> core;
};

TEST_P(HostileServerTest, KeepsTheLastGoodFiguresAndSaysWhatWentWrong) {
    const Row& row = GetParam();
    WalletState& wallet = core->wallet();
    // A good refresh first sets known figures: 12.5 + 0.5 = 13.0 coins, one transaction and a
    // price of 0.05.
    refreshAndSettle(std::chrono::seconds(10));
    ASSERT_FALSE(wallet.errorMessage()) << *wallet.errorMessage();
    ASSERT_EQ(wallet.balance(), 13.0);
    ASSERT_EQ(wallet.transactions().size(), 1u);
    ASSERT_EQ(wallet.plrPriceUSD(), 0.05);

    row.turn(server);
    const auto took = refreshAndSettle(row.limit);
    std::cout << "[ " << row.name << " ] settled in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms; "
              << "error: " << wallet.errorMessage().value_or("(none)") << "\n";

    // Whatever failed, the transaction list and the price keep their last good values.
    EXPECT_LE(took, row.limit);
    EXPECT_EQ(wallet.transactions().size(), 1u);
    EXPECT_EQ(wallet.plrPriceUSD(), 0.05) << "a failed price download keeps the last price";
    if (std::string(row.name) == "result_and_error_both_set") {
        // The described rule: a present result is the value, whatever the error says.
        EXPECT_EQ(wallet.balance(), 20.0);
        EXPECT_FALSE(wallet.figuresHealth().stale);
        return;
    }
    EXPECT_EQ(wallet.balance(), 13.0) << "the last good balance stays on show";
    const auto& health = wallet.figuresHealth();
    EXPECT_TRUE(health.stale) << "the figures on show are marked as out of date";
    ASSERT_TRUE(wallet.errorMessage());
    const std::string& message = *wallet.errorMessage();
    // The message must be between 10 and 400 characters and carry no HTML, so a raw error page is
    // never shown.
    EXPECT_GE(message.size(), 10u);
    EXPECT_LE(message.size(), 400u) << "a message, not a dump of the body: " << message;
    EXPECT_EQ(message.find("<html"), std::string::npos) << message;
    if (!row.message.empty()) {
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }

    // The server behaves again: the next refresh brings the wallet back.
    server.turnHostile({});
    refreshAndSettle(std::chrono::seconds(10));
    if (std::string(row.name) == "changed_key") {
        // Only the user may accept a new key: it stays refused.
        EXPECT_TRUE(wallet.figuresHealth().stale);
    } else {
        EXPECT_FALSE(wallet.figuresHealth().stale) << wallet.figuresHealth().error;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileServerTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plr::testing
