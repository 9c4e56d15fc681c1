#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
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

} // namespace plr::proxy::testing
