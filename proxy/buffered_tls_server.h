#pragma once

#include <httplib.h>

#include <functional>

namespace plr::proxy {

// cpp-httplib's HTTPS server with its own connection loop, for two costs of the library's:
// it reads the request head one byte per SSL_read (about half of the proxy's instructions per
// call), and it writes the response head and body as two TLS records, which cost the client a
// second wake-up. Here the connection reads whole records into a buffer and sends each response
// with one SSL_write. Parsing, routing, handlers and limits stay the library's.
class BufferedTlsServer : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;

    // Runs after each response has been sent, on the thread that served it.
    std::function<void()> afterResponse;

private:
    bool process_and_close_socket(socket_t sock) override;
};

} // namespace plr::proxy
