#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace plr {

// Every failure a node call can end in. The client's own kinds carry fixed texts; transport and
// decoding failures carry the description of their own cause.
class PLRError {
public:
    enum class Kind {
        rpc,                 // "RPC Error: " + message
        invalidURL,          // "Invalid server URL"
        serializationFailed, // "Failed to serialize request"
        noData,              // "No data received"
        transport,           // connection, TLS, time-out, pin mismatch, oversized body
        decoding,            // body is not the expected JSON-RPC shape
        unauthorized,        // HTTP 401: "The server refused this wallet's credentials"
    };

    static PLRError rpc(int64_t code, std::string message) {
        return PLRError(Kind::rpc, code, std::move(message));
    }
    static PLRError invalidURL() { return PLRError(Kind::invalidURL, 0, {}); }
    static PLRError serializationFailed() { return PLRError(Kind::serializationFailed, 0, {}); }
    static PLRError noData() { return PLRError(Kind::noData, 0, {}); }
    static PLRError transport(std::string description, bool serverKeyChanged = false) {
        PLRError e(Kind::transport, 0, std::move(description));
        e.serverKeyChanged_ = serverKeyChanged;
        return e;
    }
    static PLRError unauthorized() { return PLRError(Kind::unauthorized, 0, {}); }
    static PLRError decoding(std::string description) {
        return PLRError(Kind::decoding, 0, std::move(description));
    }

    Kind kind() const { return kind_; }
    int64_t code() const { return code_; }
    // The RPC message, or the transport / decoding description.
    const std::string& message() const { return message_; }
    // True when the request was refused because the server presented a different key.
    bool isServerKeyChanged() const { return serverKeyChanged_; }
    // True when the request left this client and no answer says what became of it (a time-out
    // or a dropped connection after sending, or a gateway reporting the node's silence): the
    // node may have acted on it.
    bool outcomeUnknown() const { return outcomeUnknown_; }
    PLRError withUnknownOutcome() const {
        PLRError e = *this;
        e.outcomeUnknown_ = true;
        return e;
    }
    // The text screens show.
    std::string errorDescription() const;

private:
    PLRError(Kind kind, int64_t code, std::string message)
        : kind_(kind), code_(code), message_(std::move(message)) {}
    Kind kind_;
    int64_t code_;
    std::string message_;
    bool serverKeyChanged_ = false;
    bool outcomeUnknown_ = false;
};

// A value or the error that replaced it; handed to every completion exactly once.
template <class T> class Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(PLRError error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    const PLRError& error() const { return std::get<1>(data_); }

private:
    std::variant<T, PLRError> data_;
};

} // namespace plr
