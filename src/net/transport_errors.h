#pragma once

#include <curl/curl.h>

#include <string>

namespace plr {

// What went wrong in one transfer, in the terms the user needs.
struct TransferFailure {
    CURLcode code = CURLE_OK;
    std::string curlMessage; // libcurl's error buffer, may be empty
    std::string host;
    int port = 0;
    long osErrno = 0;
    long timeoutSeconds = 0;
    long lowSpeedSeconds = 0;
    bool bodyTooLarge = false;
    std::string expectedPin;
    std::string presentedPin; // empty when unknown
    bool configuredPin = false;
};

std::string describeTransportFailure(const TransferFailure& failure);
std::string describeKeyMismatch(const std::string& expected, const std::string& presented,
                                bool configuredPin);

} // namespace plr
