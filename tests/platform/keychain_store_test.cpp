/*
 * Tests the Secret Service keychain store, and how openKeychainStore moves items between a
 * profile's file keychain and the keyring. The first tests check save, load, replace and remove
 * per profile id, and that items read and write the same way through secret-tool. The middle tests
 * check that the automatic, file and secretService choices carry every item across, and that a
 * move stopped partway is finished on the next start. They also check that no secret's bytes
 * remain in the profile's files. The last test runs without a bus: the automatic choice falls back
 * to the file, and a forced keyring throws.
 */
#include "platform/secret_service_keychain.h"
#include "state/wallet_core.h"
#include "support/temp_profile.h"

#include "platform/virtual_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace plr::testing {
namespace {

// Service of the wallet's own items; kFileItems also holds one item under a second service, so
// moves are checked across services.
const std::string kService = "me.pelorin.wallet";
const std::string kPassword = "rpc-pass-4f1c9e2a77";
// Together with kPassword, these are the values filesHolding searches for, so a match means the
// secret's bytes were written into a profile file.
const std::string kPhrase =
    "abandon ability able about above absent absorb abstract absurd abuse access accident";

using ItemKey = KeychainStore::ItemKey;

// The items a profile kept before the login keyring was there.
const std::vector<std::pair<ItemKey, std::string>> kFileItems = {
    {{kService, "plr_rpc_pass"}, kPassword},
    {{kService, "plr_seed_phrase"}, kPhrase},
    {{kService, "plr_wallet_name"}, "plr_w_0a1b"},
    {{"me.pelorin.wallet.server-keys", "127.0.0.1:8444"}, "sha256//AAAA"},
};

// ASSERT_TRUE inside this void helper returns only from fill, not from the test, so a failed save
// is recorded but the caller goes on.
void fill(KeychainStore& store) {
    for (const auto& [key, value] : kFileItems)
        ASSERT_TRUE(store.save(key.service, key.account, value));
}

// Takes the list by value and orders it by (service, account), so two stores' item lists compare
// equal whatever order they are returned in.
std::vector<ItemKey> sorted(std::vector<ItemKey> keys) {
    std::sort(keys.begin(), keys.end(), [](const ItemKey& a, const ItemKey& b) {
        return std::tie(a.service, a.account) < std::tie(b.service, b.account);
    });
    return keys;
}

// Every file under `dir` that holds `needle`, as grep -rl would list them.
std::vector<std::string> filesHolding(const std::string& dir, const std::string& needle) {
    std::vector<std::string> found;
    // Recursive, so files in subdirectories of the profile are searched as well.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Reads the whole file as raw bytes, so a secret inside database pages counts as a match
        // just like plain text.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.find(needle) != std::string::npos)
            found.push_back(entry.path().filename().string());
    }
    return found;
}

// ASSERT_* cannot be used in a function that returns a value, so a failed connect is only recorded
// with EXPECT_TRUE; the null store is returned for the caller to ASSERT on.
std::unique_ptr<SecretServiceKeychainStore> keyring(const std::string& profileId) {
    std::string why;
    auto store = SecretServiceKeychainStore::connect(profileId, &why);
    EXPECT_TRUE(store) << "no Secret Service: " << why;
    return store;
}

// These run on a private session bus with an unlocked gnome-keyring (tests/platform/
// with_keyring.sh).
TEST(SecretServiceKeychain, SavesLoadsReplacesAndRemovesPerProfile) {
    auto store = keyring("profile-a");
    // A second profile id on the same bus, used to show that items are not visible across
    // profiles.
    auto other = keyring("profile-b");
    ASSERT_TRUE(store && other);
    // Short, non-ASCII UTF-8, 4096 bytes and empty, all saved under one key, so each load also
    // shows that the earlier value was replaced.
    for (const std::string& value :
         {std::string("w1"), std::string("päss wörd ✓"), std::string(4096, 'x'), std::string()}) {
        SCOPED_TRACE(value.substr(0, 12));
        ASSERT_TRUE(store->save(kService, "plr_rpc_pass", value));
        EXPECT_EQ(store->load(kService, "plr_rpc_pass"), value);
    }
    ASSERT_TRUE(store->save(kService, "plr_rpc_pass", kPassword));
    EXPECT_FALSE(other->load(kService, "plr_rpc_pass")) << "profiles never share items";
    EXPECT_FALSE(store->load("another.service", "plr_rpc_pass"));
    // A value with an embedded NUL must be refused: save returns false.
    EXPECT_FALSE(store->save(kService, "nul", std::string("a\0b", 3)));

    const std::vector<ItemKey> one = {{kService, "plr_rpc_pass"}};
    // Only one item is listed, because every value replaced the one before it and the NUL save
    // stored nothing.
    EXPECT_EQ(store->items(), one);
    EXPECT_TRUE(store->remove(kService, "plr_rpc_pass"));
    EXPECT_FALSE(store->load(kService, "plr_rpc_pass"));
    EXPECT_TRUE(store->remove(kService, "plr_rpc_pass")) << "nothing to remove is no failure";
    EXPECT_EQ(store->items(), std::vector<ItemKey>{});
}

// secret-tool speaks to the keyring through libsecret, as earlier releases of the wallet did:
// items they stored must still be found, and what is saved now must read back there, which
// also proves the encrypted session's key and padding agree with another client's.
std::string shell(const std::string& command) {
    // Collects the command's standard output; a nonzero exit status fails the test, but the output
    // is still returned. If popen itself fails, the result is empty.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return out;
}

TEST(SecretServiceKeychain, ReadsAndWritesTheSameItemsAsLibsecret) {
    auto store = keyring("profile-libsecret");
    ASSERT_TRUE(store);
    // The attributes secret-tool must match; the account name is appended per call, e.g. "...
    // account old".
    const std::string item =
        "xdg:schema me.pelorin.wallet.Item profile profile-libsecret service " + kService +
        " account ";
    // printf '%s' writes the value without a trailing newline, so the stored secret is exactly
    // these bytes.
    shell("printf '%s' 'stored by libsecret ✓' | secret-tool store --label=old " + item + "old");
    EXPECT_EQ(store->load(kService, "old"), "stored by libsecret ✓");

    // Lengths around the cipher's 16-byte block, where padding goes wrong first.
    for (const std::string& value : {std::string(15, 'a'), std::string(16, 'b'),
                                     std::string(17, 'c'), std::string("päss ✓"), std::string()}) {
        SCOPED_TRACE(value.size());
        ASSERT_TRUE(store->save(kService, "new", value));
        // The lookup output is compared exactly, so the empty value must read back as no output at
        // all.
        EXPECT_EQ(shell("secret-tool lookup " + item + "new"), value);
    }
    EXPECT_TRUE(store->remove(kService, "old"));
    // stderr is merged in, so any error message from secret-tool would also fail the empty
    // comparison.
    EXPECT_EQ(shell("secret-tool search --all " + item + "old 2>&1"), "");
}

TEST(SecretServiceKeychain, FirstStartMovesTheFileItemsAndLeavesNoTraceInTheProfile) {
    TempProfile profile;
    // The TempProfile's keychain starts out file-backed and is filled with every kFileItems entry.
    fill(profile.keychain().store());
    ProfileDb& db = profile.db();

    // With a keyring on the bus, the automatic choice is expected to pick it and carry the file's
    // items over.
    Keychain keychain(openKeychainStore(db, KeychainChoice::automatic));
    ASSERT_EQ(keychain.kind(), KeychainKind::secretService);
    for (const auto& [key, value] : kFileItems)
        EXPECT_EQ(keychain.load(key.service, key.account), value) << key.account;
    // The profile database's keychain table must end up with no rows.
    EXPECT_EQ(db.keys(ProfileDb::Table::keychain)->size(), 0u);
    for (const std::string& secret : {kPassword, kPhrase})
        EXPECT_EQ(filesHolding(profile.dir(), secret), std::vector<std::string>{})
            << "removed rows are overwritten and the journal emptied";
}

TEST(SecretServiceKeychain, MoveCutOffHalfwayLosesNothingAndIsFinishedNextStart) {
    TempProfile profile;
    // The cast relies on the TempProfile's keychain being the file store, which moveKeychainItems
    // takes directly.
    FileKeychainStore& file = static_cast<FileKeychainStore&>(profile.keychain().store());
    fill(file);
    // The profile gets its keyring id on the first start that looks for a keyring.
    openKeychainStore(profile.db(), KeychainChoice::file);
    // Connects under the id that call stored in the defaults, so this store sees the same keyring
    // items the next start will.
    auto secrets = keyring(*DefaultsStore(profile.db()).stringValue("plr_keychain_profile_id"));
    ASSERT_TRUE(secrets);

    // The program dies after copying the second item, before it leaves the file.
    struct Cut {};
    int copies = 0;
    EXPECT_THROW(moveKeychainItems(file, *secrets,
                                   [&](const ItemKey&) {
                                       // The hook throws on its second call. The first item is
                                       // then fully moved, and the second sits in both places: 4
                                       // items less 1 leaves 3 in the file, while 2 are in the
                                       // keyring.
                                       if (++copies == 2)
                                           throw Cut{};
                                   }),
                 Cut);
    const auto inFile = file.items()->size();
    const auto inKeyring = secrets->items()->size();
    EXPECT_EQ(inFile, kFileItems.size() - 1);
    EXPECT_EQ(inKeyring, 2u);
    for (const auto& [key, value] : kFileItems) {
        SCOPED_TRACE(key.account);
        const auto kept = file.load(key.service, key.account);
        // An item still in the file is taken from there, otherwise from the keyring; the second
        // item is found in the file.
        EXPECT_EQ(kept ? kept : secrets->load(key.service, key.account), value)
            << "every item is somewhere, whole";
    }

    // Reopening stands for the next start of the program.
    profile.reopen();
    Keychain resumed(openKeychainStore(profile.db(), KeychainChoice::automatic));
    ASSERT_EQ(resumed.kind(), KeychainKind::secretService);
    for (const auto& [key, value] : kFileItems)
        EXPECT_EQ(resumed.load(key.service, key.account), value) << key.account;
    EXPECT_EQ(profile.db().keys(ProfileDb::Table::keychain)->size(), 0u);
    std::vector<ItemKey> expected;
    for (const auto& item : kFileItems)
        expected.push_back(item.first);
    // After the resumed move, the keyring holds each of the four keys exactly once, even though
    // the second was in both places before.
    EXPECT_EQ(sorted(*resumed.store().items()), sorted(expected));
}

TEST(SecretServiceKeychain, ForcedFileTakesTheItemsBackAndForcedKeyringUsesIt) {
    TempProfile profile;
    {
        // A forced keyring on a fresh profile; the scope ends this Keychain before the next choice
        // opens the store again.
        Keychain first(openKeychainStore(profile.db(), KeychainChoice::secretService));
        ASSERT_EQ(first.kind(), KeychainKind::secretService);
        fill(first.store());
    }
    // Forcing the file moves the keyring's items back into the profile.
    Keychain file(openKeychainStore(profile.db(), KeychainChoice::file));
    EXPECT_EQ(file.kind(), KeychainKind::file);
    EXPECT_EQ(file.load(kService, "plr_rpc_pass"), kPassword) << "nothing stranded in the keyring";
    // Forcing the keyring again moves them back to the keyring.
    Keychain back(openKeychainStore(profile.db(), KeychainChoice::secretService));
    EXPECT_EQ(back.kind(), KeychainKind::secretService);
    EXPECT_EQ(back.load(kService, "plr_seed_phrase"), kPhrase);
}

TEST(SecretServiceKeychain, SetUpWithTheKeyringWritesNoSecretIntoTheProfile) {
    // The profile is built by hand with the automatic choice, so WalletCore itself opens the
    // keychain as the app would.
    TempDir dir;
    LoadedProfile loaded;
    loaded.profile.dir = dir.path();
    loaded.keychain = KeychainChoice::automatic;
    VirtualScheduler scheduler;
    std::ostringstream log;
    {
        // The core is destroyed at the end of this scope, before the profile's files are searched.
        WalletCore core(loaded, scheduler, log);
        ASSERT_EQ(core.keychain().kind(), KeychainKind::secretService);
        // What registration and recovery store, through the same keychain the app uses.
        ASSERT_TRUE(core.keychain().save(kService, DeviceTokenManager::rpcPassKey, kPassword));
        ASSERT_TRUE(core.keychain().save(kService, "plr_seed_phrase", kPhrase));
        core.defaults().setBool("wallet_setup_complete", true);
    }
    for (const std::string& secret : {kPassword, kPhrase})
        EXPECT_EQ(filesHolding(dir.path(), secret), std::vector<std::string>{});
    EXPECT_FALSE(filesHolding(dir.path(), "wallet_setup_complete").empty())
        << "the search reads the profile's files";
}

// These run with no session bus at all, or with a Secret Service that has no keyring.
TEST(NoBusKeychain, FallsBackToTheProfileFileAndRefusesAForcedKeyring) {
    TempProfile profile;
    std::string why;
    // connect fails without a bus and explains why in `why`.
    EXPECT_FALSE(SecretServiceKeychainStore::connect("p", &why));
    EXPECT_FALSE(why.empty());

    // Without a keyring, the automatic choice falls back to the file store.
    Keychain keychain(openKeychainStore(profile.db(), KeychainChoice::automatic));
    EXPECT_EQ(keychain.kind(), KeychainKind::file);
    ASSERT_TRUE(keychain.save(kService, "plr_rpc_pass", kPassword));
    // profile.keychain() reads the file store directly, which shows the save went into the
    // profile.
    EXPECT_EQ(profile.keychain().load(kService, "plr_rpc_pass"), kPassword);

    try {
        // A forced keyring must throw, and the message must name the command-line option to
        // change.
        openKeychainStore(profile.db(), KeychainChoice::secretService);
        ADD_FAILURE() << "a forced keyring that is missing must stop the start";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("--keychain secret-service"), std::string::npos)
            << e.what();
    }
    // The failed forced start must leave the file item where it was.
    EXPECT_EQ(profile.keychain().load(kService, "plr_rpc_pass"), kPassword);
}

} // namespace
} // namespace plr::testing
