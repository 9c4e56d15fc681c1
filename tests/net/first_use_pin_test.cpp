/*
 * Tests first-use trust of a node's TLS key: a client with no stored key must learn the server's
 * key before any credential or request body leaves it. KeySwitchingServer accepts connections on a
 * loopback port and serves connection 0 with one certificate and every later connection with
 * another. For each connection it records the pin it presented and the bytes it read.
 * FirstUse::burst fires five getwalletinfo calls and one importprivkey through a PLRRPCClient
 * without waiting, then collects all six answers. The two tests run that burst against a switching
 * server and a steady one, then check per connection what reached it.
 */
#include "node_fixture.h"

#include <openssl/ssl.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

namespace plr::testing {
namespace {

// A TLS server on 127.0.0.1 that presents one key on its first connection and another on every
// later one, as a machine in the middle could, and records the bytes each connection received.
// Each request gets a small JSON-RPC answer and the connection is closed.
class KeySwitchingServer {
public:
    // Record of one accepted connection: the pin of the certificate it was served with, and the
    // whole request read so far, which is overwritten after each read.
    struct Connection {
        std::string pin;
        std::string received;
    };

    // Both TLS contexts are built before the socket exists. The address keeps port 0 from
    // value-initialisation, so the system picks a free port, and getsockname reads it back. The
    // accept thread starts last, once the listener is ready.
    KeySwitchingServer(const TestCertificate& first, const TestCertificate& later)
        : first_(context(first)), later_(context(later)), firstPin_(first.pin()),
          laterPin_(later.pin()) {
        // A client that hangs up mid-handshake must not end the test process.
        std::signal(SIGPIPE, SIG_IGN);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t length = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        // The port is stored before the acceptor starts, so port() is valid as soon as the
        // constructor returns.
        port_ = ntohs(addr.sin_port);
        ::listen(listener_, 64);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // Shutting the listener down makes the blocked accept fail, so acceptLoop returns. The
    // acceptor is joined before handlers_ is walked because only it appends to that vector. The
    // contexts are freed only after every handler that uses them has been joined.
    ~KeySwitchingServer() {
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        for (auto& t : handlers_)
            t.join();
        ::close(listener_);
        SSL_CTX_free(first_);
        SSL_CTX_free(later_);
    }

    int port() const { return port_; }
    // Returns a copy taken under the lock, so the caller gets a snapshot while handlers may still
    // be writing.
    std::vector<Connection> connections() const {
        std::lock_guard lock(mutex_);
        return connections_;
    }

private:
    // One server context per certificate; each connection picks first_ or later_ by its index.
    static SSL_CTX* context(const TestCertificate& cert) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx, cert.cert());
        SSL_CTX_use_PrivateKey(ctx, cert.key());
        return ctx;
    }

    // index counts accepted connections from zero and is also the slot in connections_. Any failed
    // accept ends the loop, including the one caused by shutdown in the destructor.
    void acceptLoop() {
        for (size_t index = 0;; ++index) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            {
                std::lock_guard lock(mutex_);
                // The entry is pushed before the handler thread starts, so serve can write
                // connections_[index] knowing the slot exists.
                connections_.push_back({index == 0 ? firstPin_ : laterPin_, {}});
            }
            handlers_.emplace_back([this, fd, index] { serve(fd, index); });
        }
    }

    void serve(int fd, size_t index) {
        timeval wait{2, 0}; // every read and write is bounded
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        // Connection 0 gets the first certificate and all others the later one, matching the pin
        // recorded for it in acceptLoop.
        SSL* ssl = SSL_new(index == 0 ? first_ : later_);
        SSL_set_fd(ssl, fd);
        // If the client drops the handshake, for example because it refuses the key, nothing is
        // read and received stays empty.
        if (SSL_accept(ssl) == 1) {
            std::string request;
            char buffer[4096];
            for (;;) {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
                {
                    std::lock_guard lock(mutex_);
                    // The full request so far is stored after every read, so a request that never
                    // completes still shows what the client sent before the connection ended.
                    connections_[index].received = request;
                }
                if (complete(request)) {
                    const std::string body = R"({"result":{"balance":1.5},"error":null,"id":1})";
                    const std::string answer =
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                    // The answer carries Connection: close and the loop ends, so each request
                    // costs one connection. The seven-connection count in the second test depends
                    // on this.
                    SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
                    break;
                }
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
    }

    // A request is complete once the header terminator is found and the bytes after it reach
    // Content-Length, or 0 if that header is absent. The offset 16 is the length of
    // "Content-Length: ". Example: a terminator at offset 100 with Content-Length: 20 needs a size
    // of at least 100 + 4 + 20 = 124.
    static bool complete(const std::string& request) {
        const auto end = request.find("\r\n\r\n");
        if (end == std::string::npos)
            return false;
        const auto at = request.find("Content-Length: ");
        const size_t length = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
        return request.size() >= end + 4 + length;
    }

    SSL_CTX* first_;
    SSL_CTX* later_;
    std::string firstPin_, laterPin_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> handlers_; // touched by the acceptor only, joined after it
    // Guards connections_, which handler threads write and connections() reads. It is mutable so
    // the const accessor can lock it.
    mutable std::mutex mutex_;
    std::vector<Connection> connections_;
};

// The argument passed to importprivkey in the burst. The first test searches each impostor
// connection's bytes for it.
constexpr const char* kWif = "cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy";

// Members are built in declaration order: the profile, then pins over its keychain, then the
// session over those pins.
class FirstUse : public ::testing::Test {
protected:
    // A burst as the app sends it at start: several reads and a key import, all before any
    // answer has come back.
    std::vector<Result<WalletInfo>> burst(int port) {
        // All six calls are queued back to back, so every one is in flight before any answer
        // arrives. Only then does the method wait: first for the import, then for each read in
        // order.
        Config config = configFor(port);
        FakeCredentials credentials;
        credentials.walletName = "plr_0123456789abcdef";
        credentials.rpcUser = "dev_1";
        credentials.rpcPassword = "device-secret";
        PLRRPCClient client(config, session, credentials);
        std::vector<std::unique_ptr<Capture<Result<WalletInfo>>>> reads;
        for (int i = 0; i < 5; ++i) {
            reads.push_back(std::make_unique<Capture<Result<WalletInfo>>>());
            // The third argument matches useWallet in NodeTest::callAndWait.
            client.call<WalletInfo>("getwalletinfo", nlohmann::json::array(), true,
                                    reads.back()->callback());
        }
        Capture<Result<std::optional<std::string>>> import;
        client.call<std::optional<std::string>>("importprivkey", {kWif, "", false}, true,
                                                import.callback());
        EXPECT_TRUE(import.wait());
        std::vector<Result<WalletInfo>> out;
        for (auto& read : reads) {
            EXPECT_TRUE(read->wait());
            out.push_back(read->value());
        }
        return out;
    }

    TempProfile profile;
    ServerKeyPins pins{profile.keychain(), ""};
    HttpSession session{pins};
    TestCertificate honest, impostor;
};

// Connection 0 presents honest's key and is the one whose key gets stored; every later connection
// presents the impostor's. Every read must fail and the stored pin must stay honest's. Any
// connection served with the impostor key must have received nothing: no Authorization header, no
// import text, no bytes at all.
TEST_F(FirstUse, NoCredentialOrKeyReachesAConnectionWhoseKeyWasNotTheStoredOne) {
    std::vector<KeySwitchingServer::Connection> seen;
    {
        KeySwitchingServer server(honest, impostor);
        for (const auto& result : burst(server.port()))
            EXPECT_FALSE(result.ok());
        seen = server.connections();
        EXPECT_EQ(pins.expectedPin("127.0.0.1", server.port()), honest.pin());
    }
    // At least the learning connection and one refused connection must have happened.
    ASSERT_GE(seen.size(), 2u);
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].pin != impostor.pin())
            continue;
        EXPECT_EQ(seen[i].received.find("Authorization"), std::string::npos) << "connection " << i;
        EXPECT_EQ(seen[i].received.find(kWif), std::string::npos) << "connection " << i;
        EXPECT_EQ(seen[i].received, "") << "connection " << i;
    }
}

// Both certificates are honest, so the key learned on connection 0 matches every later connection,
// and all six requests succeed.
TEST_F(FirstUse, OneBareHandshakeLearnsTheKeyThenTheBurstGoesThrough) {
    std::vector<KeySwitchingServer::Connection> seen;
    {
        KeySwitchingServer server(honest, honest);
        for (const auto& result : burst(server.port()))
            EXPECT_TRUE(result.ok()) << result.error().errorDescription();
        seen = server.connections();
        EXPECT_EQ(pins.expectedPin("127.0.0.1", server.port()), honest.pin());
    }
    ASSERT_EQ(seen.size(), 7u); // the probe, then one per request (each answer closes)
    EXPECT_EQ(seen[0].received, "") << "the probe sends nothing";
    // Each request connection after the probe carries the Basic credentials.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i].received.find("Authorization: Basic"), std::string::npos);
}

} // namespace
} // namespace plr::testing
