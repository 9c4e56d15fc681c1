// The running pelorin-proxy program under the attacks of a review, each sent as an attacker
// would. After every attack the proxy must still be up, answer a legitimate call and hold its
// memory. Everything goes to loopback; attackers use their own 127.0.0.x source addresses, the
// legitimate client 127.0.0.1.
#include "fake_node.h"

#include "platform/digest.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <thread>

namespace plr::proxy::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kWalletPath = "/wallet/plr_builtin/";

std::string authorization() {
    return "Basic " + base64Encode("rpcnodes:rpcnodes3047");
}

// A TCP connection from a chosen loopback address, with send and receive time-outs so that no
// step of a test can hang.
int connectFrom(const std::string& source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &addr.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other end has closed `fd` (or reset it); waits at most `wait`.
bool closedByPeer(int fd, std::chrono::milliseconds wait = 0ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0)
        return false;
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN);
}

class TlsClient {
public:
    // `ciphers` empty: the library's defaults. A TLS 1.2 cipher list limits the client to 1.2.
    TlsClient(int port, const std::string& source = "127.0.0.1", const std::string& ciphers = "") {
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (!ciphers.empty()) {
            SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
            SSL_CTX_set_cipher_list(ctx_, ciphers.c_str());
        }
        fd_ = connectFrom(source, port);
        ssl_ = SSL_new(ctx_);
        // Back from SSL_read after a record that holds no data, instead of waiting in it.
        SSL_clear_mode(ssl_, SSL_MODE_AUTO_RETRY);
        connected_ = fd_ >= 0 && SSL_set_fd(ssl_, fd_) == 1 && SSL_connect(ssl_) == 1;
    }
    ~TlsClient() {
        SSL_free(ssl_);
        if (fd_ >= 0)
            ::close(fd_);
        SSL_CTX_free(ctx_);
    }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool write(const std::string& data) {
        return connected_ && SSL_write(ssl_, data.data(), static_cast<int>(data.size())) ==
                                 static_cast<int>(data.size());
    }
    // The status of the next response; nullopt when the connection ended first.
    std::optional<int> readStatus() {
        std::string head;
        char buffer[4096];
        while (connected_ && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const int n = SSL_read(ssl_, buffer, sizeof buffer);
            if (n > 0)
                head.append(buffer, static_cast<size_t>(n));
            else if (SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ)
                return std::nullopt;
        }
        if (head.rfind("HTTP/1.", 0) != 0 || head.size() < 12)
            return std::nullopt;
        return std::atoi(head.c_str() + 9);
    }
    // Whether the proxy ended the connection within `wait`; records that are not answers, such
    // as session tickets, are read past.
    bool ended(std::chrono::milliseconds wait = 0ms) {
        if (!connected_)
            return true;
        const auto deadline = Clock::now() + wait;
        char buffer[4096];
        for (;;) {
            if (SSL_pending(ssl_) == 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0)
                    return false;
            }
            const int n = SSL_read(ssl_, buffer, sizeof buffer);
            if (n <= 0 && SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ)
                return true;
        }
    }

private:
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    bool connected_ = false;
};

// Recorded for a connection that the proxy let in or kept open where it should have refused it.
constexpr int kLetIn = 0;

// What the attacker saw: the statuses of the answers it got, and how many of its connections
// ended (or never got through the TLS handshake) without one.
struct Seen {
    std::vector<int> answers;
    int closed = 0;
    void add(std::optional<int> status) {
        if (status)
            answers.push_back(*status);
        else
            ++closed;
    }
};

// pelorin-proxy itself, started from a config file in front of a DroppingNode.
class RunningProxy {
public:
    explicit RunningProxy(const std::string& program) {
        nlohmann::json settings = {{"listen_address", "127.0.0.1"},
                                   {"port", 0},
                                   {"node_url", "http://127.0.0.1:" + std::to_string(node.port())},
                                   {"node_user", "nodeuser"},
                                   {"node_password", "nodepass"},
                                   {"builtin_user", "rpcnodes"},
                                   {"builtin_password", "rpcnodes3047"},
                                   {"builtin_wallet", "plr_builtin"},
                                   // Large enough for a 100000-deep body to reach the JSON parser.
                                   {"max_body_bytes", 1024 * 1024}};
        // A shared pair may be read-only unless told otherwise; older builds (measured for a
        // comparison) know no such key and refuse it.
        if (knowsKey(program, "builtin_methods"))
            settings["builtin_methods"] = {"getwalletinfo", "sendtoaddress"};
        const std::string config = dir.writeFile("proxy.json", settings.dump());
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::execl(program.c_str(), program.c_str(), "--config", config.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // Reads the port from the start-up lines, then keeps draining the log, so that the
        // proxy never blocks on a full pipe.
        std::promise<int> listening;
        auto portFuture = listening.get_future();
        reader = std::thread([fd = out[0], listening = std::move(listening)]() mutable {
            std::string text;
            bool found = false;
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
                if (found)
                    continue;
                text.append(buffer, static_cast<size_t>(n));
                const size_t at = text.find("listening on 127.0.0.1:");
                if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
                    listening.set_value(std::atoi(text.c_str() + at + 23));
                    found = true;
                }
            }
            if (!found)
                listening.set_value(0);
            ::close(fd);
        });
        if (portFuture.wait_for(20s) != std::future_status::ready || (port = portFuture.get()) == 0)
            throw std::runtime_error("the proxy did not start");
    }
    ~RunningProxy() {
        ::kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(50ms);
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        reader.join();
    }

    static bool knowsKey(const std::string& program, const std::string& key) {
        const std::string command = "'" + program + "' --help";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string help;
        char buffer[4096];
        for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
            help.append(buffer, n);
        return help.find(key) != std::string::npos;
    }

    bool alive() const {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == 0;
    }
    long rssKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atol(line.c_str() + 6);
        return -1;
    }
    // A legitimate call on a fresh connection; its status, 0 when none came.
    int legitimateCall(Clock::duration* took = nullptr) const {
        const auto start = Clock::now();
        httplib::SSLClient client("127.0.0.1", port);
        client.enable_server_certificate_verification(false);
        client.set_connection_timeout(5s);
        client.set_read_timeout(5s);
        const auto res = client.Post(kWalletPath, {{"Authorization", authorization()}},
                                     R"({"id":1,"method":"getwalletinfo"})", "application/json");
        if (took)
            *took = Clock::now() - start;
        return res ? res->status : 0;
    }

    plr::testing::TempDir dir;
    DroppingNode node;
    pid_t pid = -1;
    int port = 0;

private:
    std::thread reader;
};

std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + authorization() +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Sends `request` on a connection of its own and reads one answer.
Seen sendOnce(RunningProxy& proxy, const std::string& request,
              const std::string& source = "127.0.0.2") {
    Seen seen;
    TlsClient client(proxy.port, source);
    seen.add(client.write(request) ? client.readStatus() : std::nullopt);
    return seen;
}

// Writes a head and then up to 256 MiB of body in 64 KiB pieces, as fast as the proxy takes
// them, then reads the answer. The proxy must stop taking the body long before its end.
std::optional<int> stream(RunningProxy& proxy, const std::string& head, bool chunked,
                          const std::string& source) {
    constexpr size_t kAttempted = 256u << 20;
    TlsClient client(proxy.port, source);
    if (!client.write(head))
        return client.readStatus();
    const std::string piece(64 * 1024, 'x');
    std::string chunk = chunked ? "10000\r\n" + piece + "\r\n" : piece;
    const auto deadline = Clock::now() + 60s;
    size_t sent = 0;
    while (sent < kAttempted && Clock::now() < deadline && client.write(chunk))
        sent += piece.size();
    EXPECT_LT(sent, kAttempted / 16) << "the proxy took " << (sent >> 20) << " MiB of body";
    return client.readStatus();
}

// Runs `attack` while a legitimate client calls every 250 ms; the slowest call's duration.
Clock::duration slowestCallDuring(RunningProxy& proxy, const std::function<void()>& attack) {
    std::atomic<bool> done{false};
    Clock::duration slowest{};
    int calls = 0;
    std::thread legitimate([&] {
        while (!done) {
            Clock::duration took{};
            EXPECT_EQ(proxy.legitimateCall(&took), 200) << "a legitimate call during the attack";
            slowest = std::max(slowest, took);
            ++calls;
            std::this_thread::sleep_for(250ms);
        }
    });
    attack();
    done = true;
    legitimate.join();
    EXPECT_GE(calls, 3);
    return slowest;
}

struct Attack {
    std::string finding;
    std::function<Seen(RunningProxy&)> send;
    // Statuses that count as refused; a connection closed without an answer always does.
    std::set<int> refusals;
};

std::string nestedParams(size_t depth) {
    return R"({"id":1,"method":"getwalletinfo","params":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
}

const std::string kCbcOnly = "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA:ECDHE-ECDSA-AES128-"
                             "SHA256:ECDHE-ECDSA-AES256-SHA384:ECDHE-RSA-AES128-SHA:AES128-SHA:"
                             "AES256-SHA:AES128-SHA256:AES256-SHA256";

std::vector<Attack> attacks() {
    return {
        {"deep JSON: params nested 100000 levels in an authenticated call",
         [](RunningProxy& p) { return sendOnce(p, post(kWalletPath, nestedParams(100000))); },
         {400}},
        {"4 x 256 MiB chunked bodies at once, before any login",
         [](RunningProxy& p) {
             Seen seen;
             std::mutex mutex;
             std::vector<std::thread> senders;
             for (int i = 0; i < 4; ++i)
                 senders.emplace_back([&] {
                     const auto status = stream(
                         p, "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
                         true, "127.0.0.3");
                     std::lock_guard lock(mutex);
                     seen.add(status);
                 });
             for (auto& t : senders)
                 t.join();
             return seen;
         },
         {413}},
        {"256 MiB of body without a length",
         [](RunningProxy& p) {
             Seen seen;
             seen.add(stream(p, "POST / HTTP/1.1\r\nHost: x\r\n\r\n", false, "127.0.0.3"));
             return seen;
         },
         // The empty body is refused unauthenticated, the bytes after it are no request.
         {400, 401}},
        {"a body three times the limit, all sent before the answer is read",
         [](RunningProxy& p) {
             // Refused at its head while the rest is still on its way: the refusal must reach
             // the client, not a reset.
             Seen seen;
             TlsClient client(p.port, "127.0.0.11");
             EXPECT_TRUE(client.write(post(kWalletPath, std::string(3 << 20, 'x'))))
                 << "the proxy reset the connection while the body was on its way";
             const auto status = client.readStatus();
             EXPECT_EQ(status, 413) << "the client saw the connection end instead of the answer";
             seen.add(status);
             return seen;
         },
         {413}},
        {"a chunk header with a 1 MiB extension",
         [](RunningProxy& p) {
             return sendOnce(p, "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "1;x=" +
                                    std::string(1 << 20, 'a') + "\r\na\r\n0\r\n\r\n");
         },
         {400, 413}},
        {"10000 header fields",
         [](RunningProxy& p) {
             std::string head = "GET /gbp.json HTTP/1.1\r\n";
             for (int i = 0; i < 10000; ++i)
                 head += "X-" + std::to_string(i) + ": y\r\n";
             return sendOnce(p, head + "\r\n");
         },
         {431}},
        {"100 short header fields, under the byte limit",
         [](RunningProxy& p) {
             std::string head = "GET /gbp.json HTTP/1.1\r\n";
             for (int i = 0; i < 100; ++i)
                 head += "X-" + std::to_string(i) + ": y\r\n";
             return sendOnce(p, head + "\r\n");
         },
         {431}},
        {"1 MiB header line ending in a bare LF",
         [](RunningProxy& p) {
             return sendOnce(p, "GET /gbp.json HTTP/1.1\r\nX-Long: " + std::string(1 << 20, 'a') +
                                    "\nHost: x\r\n\r\n");
         },
         {400, 431}},
        {"1 MiB request line",
         [](RunningProxy& p) {
             return sendOnce(p, "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n\r\n");
         },
         {414}},
        {"5 KiB request target",
         [](RunningProxy& p) {
             return sendOnce(p, "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
         },
         {414}},
        {"slowloris: 200 connections from 4 addresses, a header line every 2 s",
         [](RunningProxy& p) {
             Seen seen;
             std::vector<std::unique_ptr<TlsClient>> clients;
             const auto slowest = slowestCallDuring(p, [&] {
                 for (int i = 0; i < 200; ++i) {
                     clients.push_back(std::make_unique<TlsClient>(
                         p.port, "127.0.0." + std::to_string(4 + i % 4)));
                     EXPECT_TRUE(clients.back()->write("POST / HTTP/1.1\r\n")) << i;
                 }
                 // Bounded: the head deadline ends them within about 10 s.
                 std::vector<bool> open(clients.size(), true);
                 const auto until = Clock::now() + 16s;
                 for (int line = 0; Clock::now() < until; ++line) {
                     std::this_thread::sleep_for(2s);
                     size_t left = 0;
                     for (size_t i = 0; i < clients.size(); ++i) {
                         if (open[i] && clients[i]->ended())
                             open[i] = false;
                         else if (open[i])
                             clients[i]->write("X-" + std::to_string(line) + ": y\r\n");
                         left += open[i];
                     }
                     if (left == 0)
                         break;
                 }
             });
             EXPECT_LT(slowest, 1s) << "slowest legitimate call during the slowloris";
             std::printf("[attack] slowest legitimate call during the slowloris: %.0f ms\n",
                         std::chrono::duration<double, std::milli>(slowest).count());
             for (auto& c : clients)
                 seen.add(c->ended(1s) ? std::nullopt : std::optional<int>(kLetIn));
             return seen;
         },
         {}},
        {"100 bare TCP connections from one address that never start TLS",
         [](RunningProxy& p) {
             Seen seen;
             std::vector<int> fds;
             const auto slowest = slowestCallDuring(p, [&] {
                 for (int i = 0; i < 100; ++i)
                     fds.push_back(connectFrom("127.0.0.8", p.port));
                 std::this_thread::sleep_for(1s);
                 // Over the cap of connections per address: closed at once.
                 int refused = 0;
                 for (int fd : fds)
                     refused += closedByPeer(fd);
                 EXPECT_GE(refused, 100 - 64);
                 const auto until = Clock::now() + 15s;
                 size_t left = fds.size();
                 while (left > 0 && Clock::now() < until) {
                     std::this_thread::sleep_for(500ms);
                     left = 0;
                     for (int fd : fds)
                         left += !closedByPeer(fd);
                 }
             });
             EXPECT_LT(slowest, 1s) << "slowest legitimate call while the connections were held";
             for (int fd : fds) {
                 seen.add(closedByPeer(fd) ? std::nullopt : std::optional<int>(kLetIn));
                 ::close(fd);
             }
             return seen;
         },
         {}},
        {"a TLS 1.2 client offering only CBC suites",
         [](RunningProxy& p) {
             Seen seen;
             TlsClient cbc(p.port, "127.0.0.9", kCbcOnly);
             seen.add(cbc.connected() ? std::optional<int>(kLetIn) : std::nullopt);
             // The same client with an AEAD suite gets in: the refusal is the suite's.
             TlsClient gcm(p.port, "127.0.0.9",
                           "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305");
             EXPECT_TRUE(gcm.connected());
             return seen;
         },
         {}},
        {"sendtoaddress after the node dropped a kept connection",
         [](RunningProxy& p) {
             p.node.dropAlways("sendtoaddress");
             TlsClient client(p.port, "127.0.0.10");
             const std::string send = R"({"id":1,"method":"sendtoaddress","params":["addr",1.5]})";
             const std::string read = R"({"id":2,"method":"getwalletinfo"})";
             // A read leaves a kept connection to the node, then the payment goes out.
             EXPECT_TRUE(client.write(post(kWalletPath, read)));
             EXPECT_EQ(client.readStatus(), 200);
             Seen seen;
             EXPECT_TRUE(client.write(post(kWalletPath, send)));
             seen.add(client.readStatus());
             EXPECT_EQ(p.node.seen("sendtoaddress"), 1) << "the payment reached the node twice";
             // A read the node drops on a kept connection is simply sent again.
             p.node.dropOnceOnReuse("getwalletinfo");
             const int readsBefore = p.node.seen("getwalletinfo");
             EXPECT_TRUE(client.write(post(kWalletPath, read)));
             EXPECT_EQ(client.readStatus(), 200);
             EXPECT_EQ(p.node.seen("getwalletinfo"), readsBefore + 2);
             return seen;
         },
         {502}},
    };
}

std::string underTest() {
    const char* other = std::getenv("PLR_PROXY_UNDER_TEST");
    return other && *other ? other : PELORIN_PROXY_BIN;
}

TEST(Attack, EveryAttackIsRefusedAndTheProxyStaysUpWithinItsMemory) {
    std::signal(SIGPIPE, SIG_IGN);
    RunningProxy proxy(underTest());
    ASSERT_EQ(proxy.legitimateCall(), 200);
    const long startKb = proxy.rssKb();
    ASSERT_GT(startKb, 0);

    // PLR_ATTACK_ONLY=TEXT runs only the attacks whose finding contains TEXT.
    const char* only = std::getenv("PLR_ATTACK_ONLY");
    for (const auto& attack : attacks()) {
        if (only && attack.finding.find(only) == std::string::npos)
            continue;
        SCOPED_TRACE(attack.finding);
        const auto began = Clock::now();
        const Seen seen = attack.send(proxy);
        EXPECT_GT(seen.answers.size() + static_cast<size_t>(seen.closed), 0u);
        for (int status : seen.answers)
            EXPECT_TRUE(attack.refusals.count(status))
                << (status == kLetIn ? "let in" : "answered " + std::to_string(status));
        ASSERT_TRUE(proxy.alive()) << "the proxy died";
        EXPECT_EQ(proxy.legitimateCall(), 200);
        const long grownKb = proxy.rssKb() - startKb;
        EXPECT_LT(grownKb, 64 * 1024) << "RSS grew by " << grownKb << " KiB";
        std::printf("[attack] %-70s answers:%zu closed:%d rss:+%ld KiB %.1f s\n",
                    attack.finding.c_str(), seen.answers.size(), seen.closed, grownKb,
                    std::chrono::duration<double>(Clock::now() - began).count());
    }
}

} // namespace
} // namespace plr::proxy::testing
