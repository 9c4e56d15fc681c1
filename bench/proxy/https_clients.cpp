/*
 * Two HTTPS clients post a body to a loopback port and keep the reply body for body(). One writes
 * HTTP/1.1 over a raw OpenSSL connection opened in its constructor and parses the reply by
 * Content-Length. The other drives a libcurl easy handle. post returns the status, or 0 on any
 * failure.
 */
#include "https_clients.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace plr::proxy::bench {

LeanTlsClient::LeanTlsClient(int port, std::string authorization, bool headApart)
    : authorization_(std::move(authorization)), headApart_(headApart) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Nagle is turned off only for the single-write mode; the split mode keeps the default.
    if (!headApart_)
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (!ctx_ || fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot connect to the proxy");
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    if (SSL_connect(ssl_) != 1)
        throw std::runtime_error("TLS handshake with the proxy failed");
}

LeanTlsClient::~LeanTlsClient() {
    SSL_free(ssl_);
    if (fd_ >= 0)
        ::close(fd_);
    SSL_CTX_free(ctx_);
}

long LeanTlsClient::post(const std::string& path, const std::string& body) {
    const std::string head =
        "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + authorization_ +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n";
    if (headApart_) {
        if (SSL_write(ssl_, head.data(), static_cast<int>(head.size())) <= 0 ||
            SSL_write(ssl_, body.data(), static_cast<int>(body.size())) <= 0)
            return 0;
    } else {
        const std::string request = head + body;
        if (SSL_write(ssl_, request.data(), static_cast<int>(request.size())) <= 0)
            return 0;
    }
    std::string data;
    size_t headerEnd = std::string::npos;
    size_t length = 0;
    char buffer[65536];
    // Reads until the head's end is found and the buffer holds the head, its four-byte terminator
    // and Content-Length body bytes. For example, a 120-byte head with length 500 needs 624 bytes.
    while (headerEnd == std::string::npos || data.size() < headerEnd + 4 + length) {
        const int n = SSL_read(ssl_, buffer, sizeof buffer);
        if (n <= 0)
            return 0;
        data.append(buffer, static_cast<size_t>(n));
        if (headerEnd == std::string::npos &&
            (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            // Content-Length is matched case-sensitively and only inside the head; a reply without
            // it returns 0.
            const auto at = data.find("Content-Length: ");
            if (at == std::string::npos || at > headerEnd)
                return 0;
            length = std::stoul(data.substr(at + 16));
        }
    }
    body_ = data.substr(headerEnd + 4);
    // The status starts at offset 9, after "HTTP/1.1 ", and atol stops at the space that follows.
    return std::atol(data.c_str() + 9);
}

CurlClient::CurlClient(int port, const std::string& authorization) : curl_(curl_easy_init()) {
    base_ = "https://127.0.0.1:" + std::to_string(port);
    headers_ = curl_slist_append(headers_, "Content-Type: application/json");
    headers_ = curl_slist_append(headers_, ("Authorization: " + authorization).c_str());
    // Peer and host checks are off so the self-signed certificate is accepted. The headers and
    // write callback are set once and reused by every post.
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlClient::collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
}

CurlClient::~CurlClient() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
}

// Appends each chunk to the string given as write data. It returns the full byte count, which
// libcurl requires to continue.
size_t CurlClient::collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

long CurlClient::post(const std::string& path, const std::string& body) {
    body_.clear();
    curl_easy_setopt(curl_, CURLOPT_URL, (base_ + path).c_str());
    // POSTFIELDS keeps only the pointer, so body must live until curl_easy_perform returns, which
    // it does as the caller's argument.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    if (curl_easy_perform(curl_) != CURLE_OK)
        return 0;
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

} // namespace plr::proxy::bench
