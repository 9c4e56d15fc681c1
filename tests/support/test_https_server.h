#pragma once

#include "support/temp_profile.h"
#include "support/test_certificate.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace plr::testing {

struct RecordedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers; // as received, in order
    std::string body;

    // The first header of that name (case-insensitive), or "" when none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct TestResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    bool chunked = false; // no Content-Length: the client learns the size only as it reads
    bool drop = false;    // the request is read, then the connection ends with no answer at all
};

// An HTTPS server on 127.0.0.1 (cpp-httplib, self-signed certificate made at start) that records
// every request and answers through a handler per path. Unknown paths get 404 with an empty body.
// Keep-alive is on with TCP_NODELAY, so clients can reuse connections.
class TestHttpsServer {
public:
    using Handler = std::function<TestResponse(const RecordedRequest&)>;
    using KeyType = TestCertificate::KeyType;

    explicit TestHttpsServer(KeyType keyType = KeyType::ec);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    std::string host() const { return "127.0.0.1"; }
    int port() const { return port_; }
    std::string baseUrl() const; // "https://127.0.0.1:PORT"
    // "sha256//BASE64" of the current key.
    std::string pin() const;
    std::string certPath() const;

    // Handlers run on the server's threads; they may sleep to make a slow answer.
    void handle(const std::string& path, Handler handler);
    void respond(const std::string& path, int status, std::string body);
    void setDefaultHandler(Handler handler);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    void clearRequests();
    // TLS handshakes completed, one per new connection.
    size_t handshakes() const { return handshakes_.load(); }

    // Stops and starts again on the same port with a freshly generated key.
    void restartWithNewKey();
    void stop();

private:
    class Server;
    void start(int port);
    void record(RecordedRequest request);
    TestResponse dispatch(const RecordedRequest& request);

    KeyType keyType_;
    TempDir dir_;
    std::unique_ptr<TestCertificate> cert_;
    std::unique_ptr<Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<size_t> handshakes_{0};

    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    Handler defaultHandler_;
    std::vector<RecordedRequest> requests_;
};

} // namespace plr::testing
