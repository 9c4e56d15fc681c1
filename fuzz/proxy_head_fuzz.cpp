// The proxy's reading of requests off a connection: the HTTP parser with the server's own head,
// target, field and body limits and read-ahead buffer, the verdict on each head and body, and
// the request handed on. Bytes arrive in pieces of a size the input picks, as a slow or
// splitting client would send them, and pipelined requests follow one another as on a
// keep-alive connection.
//
// Input: one byte for the piece size, then the bytes on the wire.
#include "request_reading.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using namespace plr::proxy;

// The client's side of the connection, handing over at most `piece` bytes per read and then
// closing.
class Wire {
public:
    Wire(std::string_view bytes, size_t piece) : rest_(bytes), piece_(piece) {}

    template <class Buffers> size_t read_some(const Buffers& buffers, beast::error_code& ec) {
        if (rest_.empty()) {
            ec = asio::error::eof;
            return 0;
        }
        ec = {};
        const size_t n =
            asio::buffer_copy(buffers, asio::buffer(rest_.data(), std::min(piece_, rest_.size())));
        rest_.remove_prefix(n);
        return n;
    }

    template <class Buffers> size_t read_some(const Buffers& buffers) {
        beast::error_code ec;
        const size_t n = read_some(buffers, ec);
        if (ec)
            throw beast::system_error(ec);
        return n;
    }

private:
    std::string_view rest_;
    size_t piece_;
};

bool refusalStatus(int status) {
    return status == 400 || status == 413 || status == 414 || status == 431;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // 0 sends everything at once, as a fast client on a good line does.
    const size_t piece = data[0] == 0 ? size : data[0];
    Wire wire(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), piece);
    const size_t maxBody = ProxyConfig{}.maxBodyBytes;
    beast::flat_buffer buffer(kReadBufferLimit);
    std::optional<RequestParser> parser;

    // A keep-alive connection, as the server serves it, bounded for the fuzzer's sake.
    for (int served = 0; served < 32; ++served) {
        resetRequestParser(parser, maxBody);
        beast::error_code ec;
        http::read_header(wire, buffer, *parser, ec);
        const ReadOutcome head = judgeHead(ec, *parser);
        if (head.next == ReadOutcome::Next::refuse && !refusalStatus(head.status))
            std::abort();
        if (head.next != ReadOutcome::Next::proceed)
            return 0;
        const auto& message = parser->get();
        if (!parser->is_header_done() || message.target().size() > kTargetLimit ||
            std::distance(message.begin(), message.end()) >
                static_cast<std::ptrdiff_t>(kFieldLimit))
            std::abort();
        if (buffer.size() > kReadBufferLimit)
            std::abort();
        // Two framings at once would let something in front of the proxy see another request
        // boundary than the proxy does.
        if (message.count(http::field::content_length) > 0 &&
            message.count(http::field::transfer_encoding) > 0)
            std::abort();

        http::read(wire, buffer, *parser, ec);
        const ReadOutcome body = judgeBody(ec);
        if (body.next == ReadOutcome::Next::refuse && !refusalStatus(body.status))
            std::abort();
        if (body.next != ReadOutcome::Next::proceed)
            return 0;
        if (!parser->is_done())
            std::abort();
        const bool keepAlive = parser->get().keep_alive();
        const std::string_view target = parser->get().target();
        const HttpRequest request = takeRequest(*parser, "192.0.2.1");
        if (request.body.size() > maxBody || request.path.find('?') != std::string::npos ||
            target.substr(0, request.path.size()) != request.path)
            std::abort();
        if (!keepAlive)
            return 0;
    }
    return 0;
}
