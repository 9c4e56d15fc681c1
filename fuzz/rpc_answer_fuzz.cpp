// The node's answer body, decoded as every result type the client asks for. The only way out
// is a value or DecodeError: any other exception, crash or sanitizer report is a finding.
#include "net/records.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

template <class T> void decodeAs(std::string_view body) {
    try {
        const auto response = plr::decodeResponse<T>(body);
        if (response.error && response.error->message.size() > body.size())
            std::abort();
    } catch (const plr::DecodeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    decodeAs<plr::WalletInfo>(body);
    decodeAs<plr::BlockchainInfo>(body);
    decodeAs<plr::NetworkInfo>(body);
    decodeAs<plr::PeerInfo>(body);
    decodeAs<plr::Transaction>(body);
    decodeAs<std::vector<plr::Transaction>>(body);
    decodeAs<std::string>(body);
    decodeAs<std::optional<std::string>>(body);
    try {
        const auto info = plr::decodeResponse<plr::WalletInfo>(body);
        // JSON has no infinity or NaN: every decoded figure is finite.
        if (info.result && !std::isfinite(info.result->balance))
            std::abort();
    } catch (const plr::DecodeError&) {
    }
    return 0;
}
