/*
 * Exercises HttpSession against NodeTest's TestHttpsServer. It covers first-use key pinning and
 * configured pins, the body size cap, connection reuse, one-at-a-time completions, timeouts, and
 * which failures leave the outcome unknown. It also covers that sendOnce requests are not resent,
 * a peer that does not speak TLS, and session lifetime around its callbacks. post builds a request
 * and sendAndWait blocks on its completion through a Capture. storedPin reads the keychain entry
 * directly, so tests see what the session actually wrote.
 */
#include "node_fixture.h"

#include "platform/key_pin.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace plr::testing {
namespace {

// The default body "{}" suffices for tests that only care about the transport.
HttpRequest post(const std::string& url, std::string body = "{}") {
    HttpRequest request;
    request.url = url;
    request.body = std::move(body);
    return request;
}

// Sends the request and blocks until the session delivers the completion through the Capture's
// callback. A false wait is recorded as a test failure.
Result<HttpResponse> sendAndWait(HttpSession& session, HttpRequest request) {
    Capture<Result<HttpResponse>> done;
    session.send(std::move(request), done.callback());
    EXPECT_TRUE(done.wait());
    return done.value();
}

class SessionTest : public NodeTest {
protected:
    // Every test starts with "/" answering 200, so a plain post to the base URL succeeds unless
    // the test changes it.
    void SetUp() override { server.respond("/", 200, R"({"result":1})"); }
    std::optional<std::string> storedPin() {
        return profile.keychain().load(ServerKeyPins::kService,
                                       "127.0.0.1:" + std::to_string(server.port()));
    }
};

// The pin computed by publicKeyPinFromPem over the server's certificate file must equal the pin
// TestHttpsServer reports.
TEST_F(SessionTest, KeyPinMatchesTheOpenSslCommandLine) {
    std::ifstream in(server.certPath());
    std::stringstream pem;
    pem << in.rdbuf();
    EXPECT_EQ(publicKeyPinFromPem(pem.str()), server.pin());
}

// No entry exists before any call; one successful call stores the server's pin.
TEST_F(SessionTest, FirstConnectionRecordsTheServerKey) {
    EXPECT_FALSE(storedPin());
    ASSERT_TRUE(sendAndWait(session, post(server.baseUrl() + "/")).ok());
    EXPECT_EQ(storedPin(), server.pin());
}

// A first call stores the key. The server then restarts with a new key, and a call carrying a body
// must be refused before any byte of it is sent.
TEST_F(SessionTest, ServerBackWithAnotherKeyIsRefusedBeforeTheRequestIsSent) {
    ASSERT_TRUE(sendAndWait(session, post(server.baseUrl() + "/")).ok());
    const std::string firstPin = server.pin();
    server.restartWithNewKey();
    // Clearing here makes requestCount below count only the refused attempt.
    server.clearRequests();

    auto refused = sendAndWait(session, post(server.baseUrl() + "/", R"({"secret":1})"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), PLRError::Kind::transport);
    EXPECT_TRUE(refused.error().isServerKeyChanged());
    // The refusal happens at the handshake, so the server cannot have acted on the request.
    EXPECT_FALSE(refused.error().outcomeUnknown()) << "nothing was sent";
    EXPECT_EQ(refused.error().errorDescription(),
              "The server's key has changed since it was first trusted (expected " + firstPin +
                  ", got " + server.pin() + "). If you expect this, forget the stored server key.");
    EXPECT_EQ(server.requestCount(), 0u);
    // A refusal leaves the stored pin as it was; the new key is not learned silently.
    EXPECT_EQ(storedPin(), firstPin);

    // Forgetting the key deliberately trusts the new one on the next connection.
    EXPECT_TRUE(pins.forget("127.0.0.1", server.port()));
    ASSERT_TRUE(sendAndWait(session, post(server.baseUrl() + "/")).ok());
    EXPECT_EQ(storedPin(), server.pin());
}

// A pin given to ServerKeyPins at construction, here the other server's, rules from the first
// call. The fixture's server is refused, while the server whose key matches is accepted.
TEST_F(SessionTest, ConfiguredPinIsEnforcedFromTheFirstCall) {
    TestHttpsServer other;
    ServerKeyPins configured(profile.keychain(), other.pin());
    HttpSession pinned(configured);

    auto refused = sendAndWait(pinned, post(server.baseUrl() + "/"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().isServerKeyChanged());
    // The message names the configured pin rather than a previously stored key.
    EXPECT_NE(refused.error().errorDescription().find("configured pin"), std::string::npos);
    EXPECT_EQ(server.requestCount(), 0u);

    other.respond("/", 200, "{}");
    ASSERT_TRUE(sendAndWait(pinned, post(other.baseUrl() + "/")).ok());
    EXPECT_EQ(other.requestCount(), 1u);
    EXPECT_FALSE(storedPin()); // a configured pin is never written to the keychain
}

// A body of exactly kMaxBodyBytes passes. One byte more fails, whether its length is announced up
// front or it arrives chunked, and no partial body is returned.
TEST_F(SessionTest, BodiesAboveTheCapFailAndKeepNothing) {
    struct Case {
        size_t size;
        bool chunked;
        bool ok;
    };
    const Case cases[] = {{HttpSession::kMaxBodyBytes, false, true},
                          {HttpSession::kMaxBodyBytes + 1, false, false},
                          {HttpSession::kMaxBodyBytes + 1, true, false}};
    for (const auto& c : cases) {
        // The "/big" handler is replaced on each pass; c is captured by value so the lambda
        // outlives the loop variable.
        server.handle("/big", [c](const RecordedRequest&) {
            TestResponse r{200, std::string(c.size, 'x'), "application/octet-stream"};
            r.chunked = c.chunked;
            return r;
        });
        auto result = sendAndWait(session, post(server.baseUrl() + "/big"));
        ASSERT_EQ(result.ok(), c.ok) << c.size << (c.chunked ? " chunked" : "");
        if (c.ok) {
            EXPECT_EQ(result.value().body.size(), c.size);
        } else {
            EXPECT_EQ(result.error().kind(), PLRError::Kind::transport);
            EXPECT_NE(result.error().errorDescription().find("larger than 16 MiB"),
                      std::string::npos)
                << result.error().errorDescription();
        }
    }
}

// A separate session makes the first call and is destroyed, so the first-use probe and the
// learning handshake fall outside the count. The fixture's session must then carry five requests
// over one new connection with one handshake.
TEST_F(SessionTest, CallsReuseOneConnection) {
    {
        HttpSession firstStart(pins);
        ASSERT_TRUE(sendAndWait(firstStart, post(server.baseUrl() + "/")).ok());
    }
    const size_t handshakesBefore = server.handshakes();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(sendAndWait(session, post(server.baseUrl() + "/")).ok());
    EXPECT_EQ(session.stats().requests, 5u);
    EXPECT_EQ(session.stats().newConnections, 1u);
    EXPECT_EQ(server.handshakes() - handshakesBefore, 1u);
}

// Twelve requests are queued at once. inside counts callbacks in progress, so a second one
// entering while another runs sets overlapped. The 2 ms sleep widens the window in which an
// overlap would show.
TEST_F(SessionTest, CompletionsArriveOneAtATime) {
    server.handle("/slow", [](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return TestResponse{200, "{}"};
    });
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> finished{0};
    for (int i = 0; i < 12; ++i)
        session.send(post(server.baseUrl() + "/slow"), [&](Result<HttpResponse> r) {
            if (inside.fetch_add(1) != 0)
                overlapped = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_TRUE(r.ok());
            inside.fetch_sub(1);
            ++finished;
        });
    ASSERT_TRUE(eventually([&] { return finished == 12; }));
    EXPECT_FALSE(overlapped);
}

// The handler stalls 1.5 s against a 1 s limit. The description names the host, port and limit
// exactly.
TEST_F(SessionTest, RequestTimeOutIsATransportError) {
    server.handle("/stall", [](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return TestResponse{200, "{}"};
    });
    HttpRequest request = post(server.baseUrl() + "/stall");
    request.timeoutSeconds = 1;
    auto result = sendAndWait(session, request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().errorDescription(),
              "The request to 127.0.0.1:" + std::to_string(server.port()) +
                  " timed out after 1 seconds");
}

// Whether the server may have acted on a request that got no answer: only a request that went out
// can have been carried out, so only then is the outcome unknown rather than failed.
TEST_F(SessionTest, OnlyAFailureAfterTheRequestWentOutLeavesTheOutcomeUnknown) {
    // There are three failures. A stall that times out after the request was sent leaves the
    // outcome unknown. So does a connection the server drops after reading the request. A refused
    // connect to a closed port is plainly failed, because nothing went out.
    server.handle("/stall", [](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return TestResponse{200, "{}"};
    });
    server.handle("/drop", [](const RecordedRequest&) {
        TestResponse dropped;
        dropped.drop = true;
        return dropped;
    });
    const std::string where = "127.0.0.1:" + std::to_string(server.port());
    const int closed = closedPort();
    struct Case {
        std::string url;
        long timeoutSeconds;
        bool unknown;
        std::string description; // its start
    };
    const Case cases[] = {
        {server.baseUrl() + "/stall", 1, true, "The request to " + where + " timed out"},
        {server.baseUrl() + "/drop", 60, true, "The "},
        {"https://127.0.0.1:" + std::to_string(closed) + "/", 60, false, "Could not connect"},
    };
    for (const auto& c : cases) {
        // A 200-byte body, so the request is more than headers.
        HttpRequest request = post(c.url, std::string(200, 'x'));
        request.timeoutSeconds = c.timeoutSeconds;
        const auto result = sendAndWait(session, request);
        ASSERT_FALSE(result.ok()) << c.url;
        EXPECT_EQ(result.error().outcomeUnknown(), c.unknown) << c.url;
        // rfind with position 0 only matches at the start, making this a prefix check.
        EXPECT_EQ(result.error().errorDescription().rfind(c.description, 0), 0u)
            << c.url << ": " << result.error().errorDescription();
    }
    // The stall and the drop reached the server; the closed port never did.
    EXPECT_EQ(server.requestCount(), 2u);
}

// libcurl resends a request whose reused connection closed before any answer; a payment that
// reached the node would go out twice.
TEST_F(SessionTest, ASendOnceRequestIsNotResentWhenItsConnectionDrops) {
    // The server reads the request, then closes without answering.
    server.handle("/drop", [](const RecordedRequest&) {
        TestResponse dropped;
        dropped.drop = true;
        return dropped;
    });
    ASSERT_TRUE(sendAndWait(session, post(server.baseUrl() + "/")).ok()); // a connection to reuse
    // Clearing after the warm-up call leaves only the dropped request in the count.
    server.clearRequests();
    HttpRequest request = post(server.baseUrl() + "/drop");
    request.sendOnce = true;
    const auto result = sendAndWait(session, request);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().outcomeUnknown());
    // Exactly one arrival: the session did not retry on a fresh connection.
    EXPECT_EQ(server.requestCount(), 1u);
}

// A raw socket takes a free port from closedPort, accepts one connection and answers in plain
// HTTP. The client's TLS handshake therefore gets bytes that are not TLS.
TEST_F(SessionTest, NotTlsIsATransportError) {
    // A plain-text answer to the TLS handshake.
    const int port = closedPort();
    std::thread plain([port] {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 1);
        const int conn = ::accept(listener, nullptr, nullptr);
        const char reply[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        ::send(conn, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(conn);
        ::close(listener);
    });
    // Gives the thread time to bind and listen before the client connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto result = sendAndWait(session, post("https://127.0.0.1:" + std::to_string(port) + "/"));
    plain.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), PLRError::Kind::transport);
    // The description is checked as a prefix naming the secure connection and the host.
    EXPECT_EQ(result.error().errorDescription().rfind("A secure connection to 127.0.0.1:", 0), 0u)
        << result.error().errorDescription();
}

// The only owner drops the session inside its own completion. The callback must still run to its
// end and report the result.
TEST_F(SessionTest, SessionCanBeDestroyedFromItsOwnCompletion) {
    auto own = std::make_shared<HttpSession>(pins);
    Capture<bool> released;
    own->send(post(server.baseUrl() + "/"), [&own, &released](Result<HttpResponse> r) {
        own.reset();
        released.callback()(r.ok());
    });
    ASSERT_TRUE(released.wait());
    EXPECT_TRUE(released.value());
}

// The session is destroyed while the server is inside a 300 ms handler. eventually ensures the
// request has arrived first. The 400 ms sleep outlasts the handler, so a late completion would
// have run by then.
TEST_F(SessionTest, DestroyingASessionDropsCompletionsNotYetDelivered) {
    server.handle("/slow", [](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return TestResponse{200, "{}"};
    });
    std::atomic<int> calls{0};
    {
        HttpSession shortLived(pins);
        shortLived.send(post(server.baseUrl() + "/slow"), [&](Result<HttpResponse>) { ++calls; });
        ASSERT_TRUE(eventually([&] { return server.requestCount() == 1; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace plr::testing
