// The profile's JSON config file: applied, or refused with ConfigError; an applied file leaves a
// port in range and a well-formed pin.
#include "platform/config.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/plr-config-fuzz-" + std::to_string(getpid()) + ".json";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        std::abort();
    }
    plr::Config config = plr::builtInConfig();
    try {
        plr::applyConfigFile(config, path);
    } catch (const plr::ConfigError&) {
        std::remove(path.c_str());
        return 0;
    }
    std::remove(path.c_str());
    if (config.proxyPort < 1 || config.proxyPort > 65535)
        std::abort();
    if (!config.serverPin.empty() && config.serverPin.rfind("sha256//", 0) != 0)
        std::abort();
    (void)config.baseUrl();
    return 0;
}
