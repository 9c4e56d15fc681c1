#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace plr {

// Every configuration value of the system. Compiled-in defaults, then the profile's JSON
// config file, then command-line flags.
struct Config {
    std::string proxyHost;
    int proxyPort = 8444;
    std::string rpcUser;
    std::string rpcPassword;
    std::string walletName;
    std::string receiveAddress;
    std::vector<std::string> seedPeers;
    std::vector<std::string> dnsSeeds;
    std::string serverPin; // "sha256//BASE64", empty when the key is pinned on first use
    // Where "Customer Support" and "Leave a Review" lead: https, http or mailto links. Empty
    // hides the row.
    std::string supportUrl;
    std::string reviewUrl;

    // "https://host:port" with IPv6 literals bracketed.
    std::string baseUrl() const;
};

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Config builtInConfig();

// Applies the keys present in a JSON config file. Unknown keys are ignored; a key of the wrong
// type, a port out of range or a malformed pin throws ConfigError naming the key and the file.
void applyConfigFile(Config& config, const std::string& path);

// Where a profile keeps its state.
struct Profile {
    std::string dir;
    std::string dbPath() const { return dir + "/wallet.db"; }
    std::string configPath() const { return dir + "/config.json"; }
};

// $XDG_DATA_HOME/pelorin-wallet, else ~/.local/share/pelorin-wallet.
std::string defaultProfileDir();

// Where keychain items are kept: the Secret Service when the session offers one, else the
// profile file; or a store forced by --keychain.
enum class KeychainChoice { automatic, file, secretService };

// The flags every program of the wallet shares.
struct ProfileOptions {
    std::string profileDir; // empty: the default profile
    std::string configFile; // empty: the profile's config.json when it exists
    std::string proxyHost;
    int proxyPort = 0;
    std::string serverPin;
    KeychainChoice keychain = KeychainChoice::automatic;
};

// Consumes one shared flag at argv[i] (advancing i past its value). Returns false when argv[i]
// is not one of them; throws ConfigError when its value is missing or malformed.
bool parseProfileFlag(int argc, char** argv, int& i, ProfileOptions& options);
extern const char* const kProfileFlagsHelp;

struct LoadedProfile {
    Profile profile;
    Config config;
    // A profile put together by hand (tests, the tour) keeps its items in its own file.
    KeychainChoice keychain = KeychainChoice::file;
};

// Creates the profile directory (mode 0700) and resolves the configuration.
LoadedProfile loadProfile(const ProfileOptions& options);

} // namespace plr
