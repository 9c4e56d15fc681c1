#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <string>

namespace plr::proxy::bench {

// HTTPS to the proxy over one kept-alive connection, certificate unchecked (self-signed).
class HttpsClient {
public:
    virtual ~HttpsClient() = default;
    // The HTTP status, 0 on a transport failure.
    virtual long post(const std::string& path, const std::string& body) = 0;
    const std::string& body() const { return body_; }

protected:
    std::string body_;
};

// Costs about what the direct path's client costs: each request one TLS record, the reply read
// by its length. The difference to the direct path is then the proxy's.
class LeanTlsClient : public HttpsClient {
public:
    // `headApart`: as many generic clients do, the head and the body in two writes, with Nagle
    // left on.
    LeanTlsClient(int port, std::string authorization, bool headApart = false);
    ~LeanTlsClient() override;
    long post(const std::string& path, const std::string& body) override;

private:
    std::string authorization_;
    bool headApart_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
};

// The library the app reaches the proxy with.
class CurlClient : public HttpsClient {
public:
    CurlClient(int port, const std::string& authorization);
    ~CurlClient() override;
    long post(const std::string& path, const std::string& body) override;

private:
    static size_t collect(char* data, size_t size, size_t count, void* out);
    CURL* curl_;
    curl_slist* headers_ = nullptr;
    std::string base_;
};

} // namespace plr::proxy::bench
