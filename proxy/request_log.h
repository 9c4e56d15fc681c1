#pragma once

#include <string>
#include <string_view>

namespace plr::proxy {

struct RequestLogEntry {
    std::string_view method;    // HTTP method
    std::string_view path;      // without the query
    std::string_view rpcMethod; // empty when none
    int status = 0;
    double milliseconds = 0;
};

// One line per request. Only the fields above are written, so no header (credentials), no
// body and no parameter (keys, addresses) can reach the log. A JSON-RPC method outside the
// served set is written as "(other)", and control characters and overlong paths are cut, since
// both come from the client.
std::string formatRequestLog(const RequestLogEntry& entry);

} // namespace plr::proxy
