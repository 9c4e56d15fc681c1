/*
 * Turns one failed transfer into a single user-facing sentence that names the server as host:port.
 * An oversized body is checked first, then the libcurl code picks the wording. A key mismatch is
 * worded by whether the pin came from configuration or from first use.
 */
#include "net/transport_errors.h"

#include <cstring>

namespace plr {

std::string describeKeyMismatch(const std::string& expected, const std::string& presented,
                                bool configuredPin) {
    // An unknown presented key drops the ", got ..." part entirely.
    const std::string got = presented.empty() ? "" : ", got " + presented;
    if (configuredPin)
        return "The server's key does not match the configured pin (expected " + expected + got +
               "). Check the server_pin setting.";
    return "The server's key has changed since it was first trusted (expected " + expected + got +
           "). If you expect this, forget the stored server key.";
}

std::string describeTransportFailure(const TransferFailure& f) {
    // A host holding a colon is an IPv6 literal and is bracketed, so "::1" on port 443 reads
    // "[::1]:443".
    const std::string where =
        (f.host.find(':') != std::string::npos ? "[" + f.host + "]" : f.host) + ":" +
        std::to_string(f.port);
    // The OS error text is used only when an errno was captured; zero leaves it empty.
    const std::string reason = f.osErrno ? std::strerror(static_cast<int>(f.osErrno)) : "";
    // libcurl's own error buffer is preferred over the generic text for the code.
    const std::string detail =
        !f.curlMessage.empty() ? f.curlMessage : std::string(curl_easy_strerror(f.code));

    // This is checked before the code, so an oversized body is reported as such whatever code the
    // transfer ended with.
    if (f.bodyTooLarge)
        return "The answer from " + where + " is larger than 16 MiB and was discarded";
    switch (f.code) {
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return describeKeyMismatch(f.expectedPin, f.presentedPin, f.configuredPin);
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Could not find the server " + f.host;
    case CURLE_COULDNT_CONNECT:
        return "Could not connect to " + where + (reason.empty() ? "" : ": " + reason);
    case CURLE_OPERATION_TIMEDOUT:
        // The low-speed limit and the overall timeout share one code; only libcurl's message tells
        // them apart.
        if (f.curlMessage.find("too slow") != std::string::npos)
            return "The server " + where + " stopped sending for " +
                   std::to_string(f.lowSpeedSeconds) + " seconds";
        return "The request to " + where + " timed out after " + std::to_string(f.timeoutSeconds) +
               " seconds";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return "A secure connection to " + where + " could not be made: " + detail;
    case CURLE_GOT_NOTHING:
        return "The server " + where + " closed the connection without answering";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // Prefers the OS reason and falls back to libcurl's detail when no errno was captured.
        return "The connection to " + where + " broke off" +
               (reason.empty() ? ": " + detail : ": " + reason);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
        return "The server " + where + " sent a malformed answer: " + detail;
    default:
        return "The request to " + where + " failed: " + detail;
    }
}

} // namespace plr
