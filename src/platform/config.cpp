/*
 * Resolves the configuration in layers. Compiled-in build values come first, then a JSON file,
 * which is either the one named by --config or the profile's config.json when that exists, then
 * the host, port and pin flags. parseProfileFlag fills ProfileOptions one argv entry at a time,
 * and loadProfile applies them afterwards. Every malformed input is reported by throwing
 * ConfigError with the offending key, flag or path.
 */
#include "platform/config.h"

#include "platform/build_config.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace plr {
namespace {

// Splits on ';' and drops empty items, so "a;;b;" gives {"a","b"} and empty text gives an empty
// list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ';'))
        if (!item.empty())
            out.push_back(item);
    return out;
}

bool validPin(const std::string& pin) {
    static const std::string prefix = "sha256//";
    // A SHA-256 digest in Base64 is 44 characters.
    return pin.rfind(prefix, 0) == 0 && pin.size() == prefix.size() + 44;
}

// Creates each prefix in turn, so "/a/b" makes "/a/" and then "/a/b/". Directories that already
// exist are accepted. Mode 0700 applies only to the directories created here.
void makeDirs(const std::string& dir) {
    std::string path;
    std::stringstream stream(dir);
    std::string part;
    if (!dir.empty() && dir[0] == '/')
        path = "/";
    while (std::getline(stream, part, '/')) {
        if (part.empty())
            continue;
        path += part + "/";
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throw ConfigError("Cannot create profile directory " + dir + ": " +
                              std::strerror(errno));
    }
}

// Links the app hands to the desktop to open: nothing that could run or read a local file.
bool validLink(const std::string& url) {
    for (const char* scheme : {"https://", "http://", "mailto:"}) {
        const std::string prefix = scheme;
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0)
            return url.find_first_of(" \t\r\n") == std::string::npos;
    }
    return false;
}

} // namespace

std::string Config::baseUrl() const {
    const bool ipv6 = proxyHost.find(':') != std::string::npos;
    return "https://" + (ipv6 ? "[" + proxyHost + "]" : proxyHost) + ":" +
           std::to_string(proxyPort);
}

Config builtInConfig() {
    Config config;
    config.proxyHost = PLR_BUILD_PROXY_HOST;
    config.proxyPort = PLR_BUILD_PROXY_PORT;
    config.rpcUser = PLR_BUILD_RPC_USER;
    config.rpcPassword = PLR_BUILD_RPC_PASSWORD;
    config.walletName = PLR_BUILD_WALLET_NAME;
    config.receiveAddress = PLR_BUILD_RECEIVE_ADDRESS;
    config.seedPeers = splitList(PLR_BUILD_SEED_PEERS);
    config.dnsSeeds = splitList(PLR_BUILD_DNS_SEEDS);
    config.serverPin = PLR_BUILD_SERVER_PIN;
    config.supportUrl = PLR_BUILD_SUPPORT_URL;
    config.reviewUrl = PLR_BUILD_REVIEW_URL;
    return config;
}

// Keys are handled in order, and a throw leaves the keys before it already written into config. A
// key that is absent keeps the value config already had.
void applyConfigFile(Config& config, const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw ConfigError("Cannot read config file " + path);
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        // Parse errors and numbers beyond a double (1e999) alike.
        throw ConfigError("Config file " + path + " is not valid JSON: " + e.what());
    }
    if (!json.is_object())
        throw ConfigError("Config file " + path + " must hold a JSON object");

    // Always throws, so the checks below never go on past a failed test.
    auto fail = [&](const char* key, const char* want) {
        throw ConfigError(std::string("Config file ") + path + ": \"" + key + "\" must be " + want);
    };
    auto text = [&](const char* key, std::string& out) {
        if (!json.contains(key))
            return;
        if (!json[key].is_string())
            fail(key, "a string");
        // An empty string is taken as given and clears the earlier value.
        out = json[key].get<std::string>();
    };
    auto list = [&](const char* key, std::vector<std::string>& out) {
        if (!json.contains(key))
            return;
        if (!json[key].is_array())
            fail(key, "an array of strings");
        // Items are collected locally, so out changes only when every item is a string. A list
        // replaces the earlier one rather than extending it.
        std::vector<std::string> items;
        for (const auto& item : json[key]) {
            if (!item.is_string())
                fail(key, "an array of strings");
            items.push_back(item.get<std::string>());
        }
        out = std::move(items);
    };

    text("proxy_host", config.proxyHost);
    if (json.contains("proxy_port")) {
        const auto& port = json["proxy_port"];
        // The range check on long long comes before get<int>, so 70000 is rejected rather than
        // narrowed. 8444.0 fails because it is not an integer.
        if (!port.is_number_integer() || port.get<long long>() < 1 || port.get<long long>() > 65535)
            fail("proxy_port", "an integer from 1 to 65535");
        config.proxyPort = port.get<int>();
    }
    text("rpc_user", config.rpcUser);
    text("rpc_password", config.rpcPassword);
    text("wallet_name", config.walletName);
    text("receive_address", config.receiveAddress);
    list("seed_peers", config.seedPeers);
    list("dns_seeds", config.dnsSeeds);
    // A null pin keeps the earlier value, while an empty string clears it and falls back to
    // first-use pinning.
    if (json.contains("server_pin") && !json["server_pin"].is_null()) {
        text("server_pin", config.serverPin);
        if (!config.serverPin.empty() && !validPin(config.serverPin))
            fail("server_pin", "of the form sha256//BASE64");
    }
    text("support_url", config.supportUrl);
    // The check runs on whatever value is held, so a bad compiled-in link also fails once a file
    // is applied.
    if (!config.supportUrl.empty() && !validLink(config.supportUrl))
        fail("support_url", "an https, http or mailto link");
    text("review_url", config.reviewUrl);
    if (!config.reviewUrl.empty() && !validLink(config.reviewUrl))
        fail("review_url", "an https, http or mailto link");
    // Checked last, after the file has been read, so an empty compiled-in host is caught as well.
    if (config.proxyHost.empty())
        fail("proxy_host", "a non-empty host name");
}

std::string defaultProfileDir() {
    // An empty variable counts as unset; without HOME the path is relative to the working
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/pelorin-wallet";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/pelorin-wallet";
}

const char* const kProfileFlagsHelp =
    "  --profile DIR        keep wallet.db and config.json in DIR\n"
    "  --config FILE        read configuration from FILE\n"
    "  --proxy-host HOST    node proxy host\n"
    "  --proxy-port PORT    node proxy port\n"
    "  --server-pin PIN     expected server key, sha256//BASE64\n"
    "  --keychain STORE     keep secrets in STORE: secret-service (the login keyring) or file\n"
    "                       (default: the login keyring whenever the session offers one)\n";

bool parseProfileFlag(int argc, char** argv, int& i, ProfileOptions& options) {
    // The flag is copied before value() advances i, so error messages name the flag rather than
    // its value.
    const std::string flag = argv[i];
    auto value = [&]() -> std::string {
        if (i + 1 >= argc)
            throw ConfigError(flag + " needs a value");
        return argv[++i];
    };
    if (flag == "--profile")
        options.profileDir = value();
    else if (flag == "--config")
        options.configFile = value();
    else if (flag == "--proxy-host")
        options.proxyHost = value();
    else if (flag == "--proxy-port") {
        const std::string text = value();
        char* end = nullptr;
        const long port = std::strtol(text.c_str(), &end, 10);
        // end must reach the terminator, so "80x" fails; an empty value fails before the range
        // test.
        if (text.empty() || *end || port < 1 || port > 65535)
            throw ConfigError("--proxy-port must be a number from 1 to 65535");
        options.proxyPort = static_cast<int>(port);
    } else if (flag == "--keychain") {
        const std::string text = value();
        if (text == "file")
            options.keychain = KeychainChoice::file;
        else if (text == "secret-service")
            options.keychain = KeychainChoice::secretService;
        else
            throw ConfigError("--keychain must be file or secret-service, got \"" + text + "\"");
    } else if (flag == "--server-pin") {
        options.serverPin = value();
        if (!validPin(options.serverPin))
            throw ConfigError("--server-pin must be of the form sha256//BASE64");
    } else
        return false;
    return true;
}

// The directory is created before any file is read. A file named by --config must be readable, or
// it throws. The profile's config.json is read only when stat finds it. Flag values override last;
// a port of 0 or an empty host or pin means the flag was not given.
LoadedProfile loadProfile(const ProfileOptions& options) {
    LoadedProfile loaded;
    loaded.profile.dir = options.profileDir.empty() ? defaultProfileDir() : options.profileDir;
    makeDirs(loaded.profile.dir);
    loaded.config = builtInConfig();
    loaded.keychain = options.keychain;

    if (!options.configFile.empty()) {
        applyConfigFile(loaded.config, options.configFile);
    } else {
        struct stat st {};
        if (::stat(loaded.profile.configPath().c_str(), &st) == 0)
            applyConfigFile(loaded.config, loaded.profile.configPath());
    }
    if (!options.proxyHost.empty())
        loaded.config.proxyHost = options.proxyHost;
    if (options.proxyPort)
        loaded.config.proxyPort = options.proxyPort;
    if (!options.serverPin.empty())
        loaded.config.serverPin = options.serverPin;
    return loaded;
}

} // namespace plr
