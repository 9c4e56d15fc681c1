#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace plr::proxy::testing {

// A stand-in for the node's RPC port: records what reaches it and answers per RPC method.
class FakeNode {
public:
    struct Request {
        std::string path;
        std::string authorization;
        std::string body;
        std::string method; // the JSON-RPC method, when the body has one
        int remotePort = 0; // tells the proxy's connections apart
    };
    struct Answer {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };

    FakeNode() {
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            const auto json = nlohmann::json::parse(req.body, nullptr, false);
            const std::string method =
                json.is_object() ? json.value("method", std::string()) : std::string();
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back({req.path, req.get_header_value("Authorization"), req.body,
                                     method, req.remote_port});
                answer = answerFor(method);
                if (!authorization_.empty() &&
                    req.get_header_value("Authorization") != authorization_)
                    answer = {401, ""};
                else if (echoIds_ && json.is_object())
                    answer.body =
                        nlohmann::json{{"result", method}, {"error", nullptr}, {"id", json["id"]}}
                            .dump();
            }
            std::this_thread::sleep_for(answer.delay);
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        });
        // Like the node: connections stay open; closed soon when idle, so that stop() is quick.
        server_.set_keep_alive_max_count(100000);
        server_.set_keep_alive_timeout(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Already listening after the bind: connections queue until the loop takes them.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FakeNode() {
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    void answer(const std::string& method, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[method] = std::move(answer);
    }
    // Refuses every other Authorization value with 401, as the node does.
    void requireAuthorization(std::string value) {
        std::lock_guard lock(mutex_);
        authorization_ = std::move(value);
    }
    // Keeps connections that later open idle for `seconds`, for tests that count connections
    // over longer than the usual second of idling.
    void keepIdleConnections(std::chrono::seconds seconds) {
        server_.set_keep_alive_timeout(static_cast<time_t>(seconds.count()));
    }
    // Answers every call with its own id, so that crossed answers show.
    void echoIds() {
        std::lock_guard lock(mutex_);
        echoIds_ = true;
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    Answer answerFor(const std::string& method) const {
        if (const auto it = answers_.find(method); it != answers_.end())
            return it->second;
        if (method == "listwallets")
            return {200, R"({"result":["plr_builtin"],"error":null,"id":"pelorin-proxy"})"};
        return {200, R"({"result":{"chain":"regtest","method":")" + method +
                         R"("},"error":null,"id":1})"};
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::map<std::string, Answer> answers_;
    std::string authorization_;
    bool echoIds_ = false;
};

// A stand-in for the node at the byte level, for what an HTTP server library will not do: close a
// kept connection after reading a call, before any byte of the reply, as a node does that drops
// a connection. Other calls get a result and the connection stays open.
class DroppingNode {
public:
    DroppingNode() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), size);
        ::listen(listener_, 64);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
        port_ = ntohs(addr.sin_port);
        threads_.emplace_back([this] { acceptLoop(); });
    }
    ~DroppingNode() {
        stopping_ = true;
        // Twice: connections taken while the first set is joined start threads of their own.
        for (int round = 0; round < 2; ++round) {
            std::vector<std::thread> threads;
            {
                std::lock_guard lock(mutex_);
                threads.swap(threads_);
            }
            for (auto& t : threads)
                t.join();
        }
        ::close(listener_);
    }

    int port() const { return port_; }
    // Every call of `method` is read and its connection closed without an answer.
    void dropAlways(const std::string& method) {
        std::lock_guard lock(mutex_);
        dropAlways_.insert(method);
    }
    // Only the next call of `method` that arrives on a connection used before is dropped.
    void dropOnceOnReuse(const std::string& method) {
        std::lock_guard lock(mutex_);
        dropOnceOnReuse_.insert(method);
    }
    int seen(const std::string& method) const {
        std::lock_guard lock(mutex_);
        const auto it = seen_.find(method);
        return it == seen_.end() ? 0 : it->second;
    }

private:
    bool readable(int fd) const {
        pollfd p{fd, POLLIN, 0};
        while (!stopping_)
            if (::poll(&p, 1, 50) != 0)
                return true;
        return false;
    }

    void acceptLoop() {
        while (readable(listener_)) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard lock(mutex_);
            threads_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    void serve(int fd) {
        std::string data;
        for (int calls = 0;; ++calls) {
            size_t headEnd;
            while ((headEnd = data.find("\r\n\r\n")) == std::string::npos ||
                   !complete(data, headEnd)) {
                char buffer[16384];
                if (!readable(fd))
                    return;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                data.append(buffer, static_cast<size_t>(n));
            }
            const size_t length = contentLength(data, headEnd);
            const auto call =
                nlohmann::json::parse(data.substr(headEnd + 4, length), nullptr, false);
            data.erase(0, headEnd + 4 + length);
            const std::string method = call.is_object() ? call.value("method", "") : "";
            {
                std::lock_guard lock(mutex_);
                ++seen_[method];
                if (dropAlways_.count(method) || (calls > 0 && dropOnceOnReuse_.erase(method) > 0))
                    return;
            }
            const std::string body =
                method == "listwallets"
                    ? R"({"result":["plr_builtin"],"error":null,"id":"pelorin-proxy"})"
                    : nlohmann::json{{"result", {{"method", method}}},
                                     {"error", nullptr},
                                     {"id", call.is_object() ? call.value("id", nlohmann::json())
                                                             : nlohmann::json()}}
                          .dump();
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body;
            if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(reply.size()))
                return;
        }
    }

    static size_t contentLength(const std::string& data, size_t headEnd) {
        const size_t at = data.find("Content-Length: ");
        return at < headEnd ? std::strtoul(data.c_str() + at + 16, nullptr, 10) : 0;
    }
    static bool complete(const std::string& data, size_t headEnd) {
        return data.size() >= headEnd + 4 + contentLength(data, headEnd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::set<std::string> dropAlways_;
    std::set<std::string> dropOnceOnReuse_;
    std::map<std::string, int> seen_;
};

} // namespace plr::proxy::testing
