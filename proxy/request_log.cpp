/*
 * Builds one request log line: a UTC timestamp, the method and path with unprintable bytes
 * replaced, the JSON-RPC method, "-" or "(other)", then the status and time taken.
 */
#include "request_log.h"

#include "rpc_route.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace plr::proxy {
namespace {

std::string printable(std::string_view text, size_t max) {
    std::string out;
    for (char c : text.substr(0, max))
        out.push_back(static_cast<unsigned char>(c) < 0x21 || c == 0x7f ? '?' : c);
    if (text.size() > max)
        out += "...";
    return out;
}

} // namespace

std::string formatRequestLog(const RequestLogEntry& entry) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

    std::string rpc = "-";
    // Only names in the served sets are written, so a client cannot put arbitrary text there.
    if (!entry.rpcMethod.empty())
        rpc = isNodeMethod(entry.rpcMethod) || isWalletMethod(entry.rpcMethod)
                  ? std::string(entry.rpcMethod)
                  : "(other)";
    char tail[64];
    std::snprintf(tail, sizeof tail, " %d %.2fms", entry.status, entry.milliseconds);
    return std::string(stamp) + " " + printable(entry.method, 16) + " " +
           printable(entry.path, 120) + " " + rpc + tail;
}

} // namespace plr::proxy
