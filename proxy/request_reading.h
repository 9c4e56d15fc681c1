#pragma once

#include "request_handler.h"

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace plr::proxy {

// Limits on the request head. The parser enforces the byte limit as it reads, so no head,
// however it is split or terminated, grows past it.
constexpr size_t kHeaderLimit = 8 * 1024;
constexpr size_t kTargetLimit = 4 * 1024;
constexpr size_t kFieldLimit = 64;
// Bytes read ahead of the parser; the body goes into the request, capped by its own limit.
constexpr size_t kReadBufferLimit = 32 * 1024;

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A fresh parser for the next request of a connection, with the head and body limits set.
void resetRequestParser(std::optional<RequestParser>& parser, size_t maxBodyBytes);

// What follows a read: go on, answer `status` and close, or close without an answer.
struct ReadOutcome {
    enum class Next { proceed, refuse, close };
    Next next = Next::proceed;
    int status = 0; // for refuse
    bool operator==(const ReadOutcome&) const = default;
};

ReadOutcome judgeHead(const boost::beast::error_code& ec, const RequestParser& parser);
ReadOutcome judgeBody(const boost::beast::error_code& ec);

// The request as the handler takes it; the body is moved out of `parser`.
HttpRequest takeRequest(RequestParser& parser, std::string remoteAddress);

} // namespace plr::proxy
