// The proxy's answer to a registration: refused, or three strings with a wallet name.
#include "identity/registration_answer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto answer = plr::parseRegistrationAnswer(body);
    if (answer && (answer->walletName.empty() ||
                   answer->rpcUser.size() + answer->rpcPassword.size() + answer->walletName.size() >
                       body.size()))
        std::abort();
    return 0;
}
