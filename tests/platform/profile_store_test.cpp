/*
 * Tests a TempProfile's defaults and file keychain: typed values that survive a reopen, a value of
 * the wrong kind reading as absent, observers hearing each change, owner-only database files,
 * items keyed by service and account, and stored bytes that are not UTF-8 reading as absent.
 */
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plr::testing {
namespace {

// Keeps only the permission bits, dropping the file type; a failed stat is recorded and gives 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(ProfileStore, ValuesSurviveAReopen) {
    TempProfile profile;
    profile.defaults().setBool("wallet_setup_complete", true);
    // 0.1 + 0.2 is not exactly 0.3, so an exact match after the reopen shows the double was stored
    // without rounding.
    profile.defaults().setDouble("plrPriceUSD", 0.1 + 0.2);
    profile.defaults().setString("plr_pin", "v1$salt$hash");
    profile.defaults().setString("gone", "x");
    profile.defaults().remove("gone");
    profile.keychain().save("me.pelorin.wallet", "plr_wallet_name", "w1");
    // The second save replaces the first, so "w2" must be read back.
    profile.keychain().save("me.pelorin.wallet", "plr_wallet_name", "w2");

    profile.reopen();
    EXPECT_EQ(profile.defaults().boolValue("wallet_setup_complete"), true);
    EXPECT_EQ(profile.defaults().doubleValue("plrPriceUSD"), 0.1 + 0.2);
    EXPECT_EQ(profile.defaults().stringValue("plr_pin"), "v1$salt$hash");
    EXPECT_FALSE(profile.defaults().stringValue("gone"));
    EXPECT_EQ(profile.keychain().load("me.pelorin.wallet", "plr_wallet_name"), "w2");
}

TEST(ProfileStore, ValueOfAnotherKindReadsAsAbsent) {
    TempProfile profile;
    profile.defaults().setString("plrPriceUSD", "0.5");
    // A string is not parsed as a number: doubleValue is empty, doubleOr gives its fallback and
    // boolOr reads false.
    EXPECT_FALSE(profile.defaults().doubleValue("plrPriceUSD"));
    EXPECT_EQ(profile.defaults().doubleOr("plrPriceUSD", 7), 7);
    EXPECT_FALSE(profile.defaults().boolOr("plrPriceUSD"));
}

TEST(ProfileStore, ObserversHearEveryWriteAndRemoval) {
    TempProfile profile;
    std::vector<std::string> heard;
    const int id =
        profile.defaults().addObserver([&](const std::string& key) { heard.push_back(key); });
    profile.defaults().setBool("wallet_setup_complete", true);
    // Removing a key that was never set still notifies the observers.
    profile.defaults().remove("plr_pin");
    profile.defaults().removeObserver(id);
    profile.defaults().setBool("wallet_setup_complete", false);
    // The write after removeObserver is not heard, so only two keys are listed.
    EXPECT_EQ(heard, (std::vector<std::string>{"wallet_setup_complete", "plr_pin"}));
}

TEST(ProfileStore, DatabaseFilesAreOwnerOnlyWhateverTheUmask) {
    // With umask 0, created files keep whatever mode the store asks for, so 0600 must come from
    // the store itself. The umask is restored before any check can fail.
    const mode_t old = ::umask(0);
    TempProfile profile;
    // The write makes the database create its -wal file, which is checked as well.
    profile.keychain().save("s", "a", "secret");
    ::umask(old);
    EXPECT_EQ(modeOf(profile.dbPath()), 0600u);
    EXPECT_EQ(modeOf(profile.dbPath() + "-wal"), 0600u);
}

TEST(ProfileStore, KeychainItemsAreKeptPerServiceAndAccount) {
    TempProfile profile;
    Keychain& keychain = profile.keychain();
    keychain.save("me.pelorin.wallet", "plr_rpc_user", "u");
    keychain.save("other.service", "plr_rpc_user", "v");
    EXPECT_EQ(keychain.load("me.pelorin.wallet", "plr_rpc_user"), "u");
    EXPECT_EQ(keychain.load("other.service", "plr_rpc_user"), "v");
    EXPECT_TRUE(keychain.remove("me.pelorin.wallet", "plr_rpc_user"));
    EXPECT_FALSE(keychain.load("me.pelorin.wallet", "plr_rpc_user"));
    EXPECT_EQ(keychain.load("other.service", "plr_rpc_user"), "v");
}

TEST(ProfileStore, KeychainBytesThatAreNotUtf8ReadAsAbsent) {
    TempProfile profile;
    // Each row holds bytes written straight into the table, and whether load must return them; an
    // embedded NUL is valid UTF-8.
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xc3\xa4\xe2\x82\xac", true},
        {"\xff", false},
        {"\xc0\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {std::string("a\0b", 3), true},
    };
    for (const auto& [bytes, readable] : cases) {
        // put bypasses Keychain::save, so invalid bytes can be planted; each case overwrites the
        // same key, so every load sees only its own bytes.
        profile.db().put(ProfileDb::Table::keychain, "s", "k", "generic", bytes);
        EXPECT_EQ(profile.keychain().load("s", "k").has_value(), readable);
    }
}

} // namespace
} // namespace plr::testing
