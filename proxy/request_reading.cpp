/*
 * Maps Beast read errors on the head and the body to a ReadOutcome: proceed, answer a status and
 * close, or close silently. A Beast parser reads a single message, so resetRequestParser gives
 * each request of a connection a fresh one.
 */
#include "request_reading.h"

#include <boost/beast/http/error.hpp>

#include <iterator>

namespace plr::proxy {
namespace {

namespace http = boost::beast::http;

bool isParseError(const boost::beast::error_code& ec) {
    // Beast's HTTP errors share one category, so this matches every one of them, including
    // end_of_stream.
    return ec.category() == http::make_error_code(http::error::bad_method).category();
}

} // namespace

void resetRequestParser(std::optional<RequestParser>& parser, size_t maxBodyBytes) {
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(kHeaderLimit));
    parser->body_limit(maxBodyBytes);
}

ReadOutcome judgeHead(const boost::beast::error_code& ec, const RequestParser& parser) {
    using Next = ReadOutcome::Next;
    // The peer closed before or during the request, so there is nothing to answer.
    if (ec == http::error::end_of_stream || ec == http::error::partial_message)
        return {Next::close};
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
        // The parser takes the request line once it is whole: no target yet means the line
        // itself was too long.
        return {Next::refuse, parser.get().target().empty() ? 414 : 431};
    if (ec == http::error::body_limit)
        return {Next::refuse, 413};
    // This must come after the specific checks above, since those errors share this category and
    // would otherwise all become 400.
    if (isParseError(ec))
        return {Next::refuse, 400};
    if (ec)
        return {Next::close};
    const auto& head = parser.get();
    // These limits are checked once the head has parsed; a head with 65 fields, for example, gets
    // 431.
    if (head.target().size() > kTargetLimit)
        return {Next::refuse, 414};
    if (std::distance(head.begin(), head.end()) > static_cast<std::ptrdiff_t>(kFieldLimit))
        return {Next::refuse, 431};
    return {};
}

ReadOutcome judgeBody(const boost::beast::error_code& ec) {
    using Next = ReadOutcome::Next;
    if (ec == http::error::partial_message)
        return {Next::close};
    if (ec == http::error::body_limit)
        return {Next::refuse, 413};
    if (isParseError(ec))
        return {Next::refuse, 400};
    if (ec)
        return {Next::close};
    return {};
}

// The query is dropped, so "/wallet/a?x=1" becomes "/wallet/a". A missing Authorization header
// gives an empty string.
HttpRequest takeRequest(RequestParser& parser, std::string remoteAddress) {
    auto& message = parser.get();
    const std::string_view target = message.target();
    return HttpRequest{std::string(message.method_string()),
                       std::string(target.substr(0, target.find('?'))),
                       std::string(message[http::field::authorization]), std::move(message.body()),
                       std::move(remoteAddress)};
}

} // namespace plr::proxy
