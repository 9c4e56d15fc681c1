/*
 * Tests how a Config is built: builtInConfig gives the defaults and applyConfigFile overrides them
 * from a JSON file, throwing ConfigError on bad input. parseProfileFlag and loadProfile handle the
 * command-line flags and the profile directory. Flags take precedence over the file, and a newly
 * created profile directory gets owner-only permissions.
 */
#include "platform/config.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plr::testing {
namespace {

// A well-formed pin: "sha256//" followed by 44 characters, the base64 length of a 32-byte digest.
// The malformed-flag test shows that a shorter pin is refused.
const std::string kPin = "sha256//" + std::string(43, 'A') + "=";

TEST(Config, FileOverridesTheKeysItHolds) {
    TempDir dir;
    Config config = builtInConfig();
    applyConfigFile(config, dir.writeFile("config.json", R"({
        "proxy_host": "127.0.0.1", "proxy_port": 18444, "rpc_user": "u", "rpc_password": "p",
        "wallet_name": "", "seed_peers": ["a:1", "b"], "server_pin": ")" +
                                                             kPin + R"(",
        "unknown_key": {"ignored": true}})"));
    // baseUrl is built from proxy_host and proxy_port with the https scheme.
    EXPECT_EQ(config.baseUrl(), "https://127.0.0.1:18444");
    EXPECT_EQ(config.rpcUser, "u");
    // An empty wallet_name is stored as given, not treated as absent.
    EXPECT_EQ(config.walletName, "");
    EXPECT_EQ(config.seedPeers, (std::vector<std::string>{"a:1", "b"}));
    EXPECT_EQ(config.serverPin, kPin);
    // Keys the file leaves out keep their built-in values, and unknown keys are skipped without
    // error.
    EXPECT_EQ(config.receiveAddress, builtInConfig().receiveAddress);
    EXPECT_EQ(config.dnsSeeds, builtInConfig().dnsSeeds);
}

TEST(Config, FileErrorsNameTheFileAndTheKey) {
    const std::pair<std::string, std::string> cases[] = {
        {"{", "is not valid JSON"},
        {R"({"proxy_port": 1e999})", "is not valid JSON"},
        {"[]", "must hold a JSON object"},
        {R"({"proxy_port": "8444"})", "\"proxy_port\""},
        {R"({"proxy_port": 70015})", "\"proxy_port\""},
        {R"({"proxy_port": 0})", "\"proxy_port\""},
        {R"({"rpc_user": 5})", "\"rpc_user\""},
        {R"({"seed_peers": ["a", 1]})", "\"seed_peers\""},
        {R"({"dns_seeds": "seed"})", "\"dns_seeds\""},
        {R"({"server_pin": "abc"})", "\"server_pin\""},
        {R"({"proxy_host": ""})", "\"proxy_host\""},
    };
    TempDir dir;
    for (const auto& [text, names] : cases) {
        const std::string path = dir.writeFile("config.json", text);
        Config config = builtInConfig();
        try {
            applyConfigFile(config, path);
            ADD_FAILURE() << "accepted " << text;
        } catch (const ConfigError& e) {
            const std::string message = e.what();
            // Every message must contain both the file path and the offending key in quotes, or
            // the parse failure text.
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(names), std::string::npos) << message;
        }
    }
    Config config = builtInConfig();
    // A file that does not exist is an error too, not an empty override.
    EXPECT_THROW(applyConfigFile(config, dir.path() + "/missing.json"), ConfigError);
}

// The support and review links go to the desktop's opener: only web and mail links pass.
TEST(Config, SupportLinksAreEmptyByDefaultAndOnlyWebOrMail) {
    EXPECT_EQ(builtInConfig().supportUrl, "");
    EXPECT_EQ(builtInConfig().reviewUrl, "");
    TempDir dir;
    Config config = builtInConfig();
    applyConfigFile(config, dir.writeFile("ok.json", R"({"support_url": "mailto:help@pelorin.me",
        "review_url": "https://pelorin.me/review"})"));
    EXPECT_EQ(config.supportUrl, "mailto:help@pelorin.me");
    EXPECT_EQ(config.reviewUrl, "https://pelorin.me/review");
    // Refused: file and javascript schemes, https with no host, a host containing a space, and a
    // value that is not a string.
    for (const char* bad :
         {R"j({"support_url": "file:///etc/passwd"})j",
          R"j({"review_url": "javascript:alert(1)"})j", R"j({"review_url": "https://"})j",
          R"j({"support_url": "https://a b"})j", R"j({"support_url": 1})j"}) {
        Config c = builtInConfig();
        EXPECT_THROW(applyConfigFile(c, dir.writeFile("bad.json", bad)), ConfigError) << bad;
    }
}

TEST(Config, FlagsOverrideTheProfileFile) {
    TempDir dir;
    dir.writeFile("config.json", R"({"proxy_host": "from-file", "proxy_port": 1000})");
    const char* argv[] = {"prog", "--profile", dir.path().c_str(), "--proxy-port", "2000"};
    ProfileOptions options;
    // The index is passed by reference and each flag advances it past its value. That is why this
    // loop makes only two calls, each of which must recognise its flag.
    for (int i = 1; i < 5; ++i)
        ASSERT_TRUE(parseProfileFlag(5, const_cast<char**>(argv), i, options));
    const LoadedProfile loaded = loadProfile(options);
    // The file's host survives because no flag names it; only the port is overridden.
    EXPECT_EQ(loaded.config.proxyHost, "from-file");
    EXPECT_EQ(loaded.config.proxyPort, 2000);
    EXPECT_EQ(loaded.profile.dbPath(), dir.path() + "/wallet.db");
}

TEST(Config, MalformedFlagsAreRefused) {
    // Refused: an out-of-range or non-numeric port, a short pin, a flag with no value, and an
    // unknown keychain store.
    const std::vector<std::vector<const char*>> cases = {
        {"prog", "--proxy-port", "70015"},         {"prog", "--proxy-port", "12ab"},
        {"prog", "--server-pin", "sha256//short"}, {"prog", "--profile"},
        {"prog", "--keychain", "kwallet"},         {"prog", "--keychain"},
    };
    for (const auto& args : cases) {
        ProfileOptions options;
        int i = 1;
        EXPECT_THROW(parseProfileFlag(static_cast<int>(args.size()),
                                      const_cast<char**>(args.data()), i, options),
                     ConfigError)
            << args[1];
    }
    ProfileOptions options;
    const char* other[] = {"prog", "--json"};
    int i = 1;
    // A flag this parser does not own returns false instead of throwing, so the caller can handle
    // it.
    EXPECT_FALSE(parseProfileFlag(2, const_cast<char**>(other), i, options));
}

TEST(Config, KeychainFlagForcesAStoreAndHandMadeProfilesKeepTheirFile) {
    const struct {
        const char* value;
        KeychainChoice choice;
    } cases[] = {{"file", KeychainChoice::file}, {"secret-service", KeychainChoice::secretService}};
    for (const auto& c : cases) {
        const char* argv[] = {"prog", "--keychain", c.value};
        ProfileOptions options;
        int i = 1;
        ASSERT_TRUE(parseProfileFlag(3, const_cast<char**>(argv), i, options));
        EXPECT_EQ(options.keychain, c.choice) << c.value;
    }
    TempDir dir;
    ProfileOptions options;
    options.profileDir = dir.path();
    // Without a keychain flag, loadProfile on a given directory chooses automatically, while a
    // default-constructed LoadedProfile uses the file store.
    EXPECT_EQ(loadProfile(options).keychain, KeychainChoice::automatic);
    EXPECT_EQ(LoadedProfile{}.keychain, KeychainChoice::file);
}

TEST(Config, NewProfileDirectoryIsOwnerOnly) {
    TempDir parent;
    ProfileOptions options;
    options.profileDir = parent.path() + "/a/b";
    // loadProfile creates the missing nested directories.
    loadProfile(options);
    struct stat st {};
    ASSERT_EQ(::stat(options.profileDir.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits so that only the permissions are compared.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
} // namespace plr::testing
