/*
 * Tests SqliteDeviceStore, which keeps each device's key, RPC user, wallet name and password
 * verifier in an SQLite file. One test writes rows, closes the store and reopens the file to read
 * them back; the other checks that duplicates and unknown devices throw DeviceStoreError.
 */
#include "device_store.h"

#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plr::proxy {
namespace {

TEST(DeviceStore, KeepsDevicesAcrossReopeningInAPrivateFile) {
    plr::testing::TempDir dir;
    const std::string path = dir.path() + "/devices.db";
    {
        // This store is destroyed at the end of the block before the file is checked and reopened,
        // so the reads below come from disk.
        SqliteDeviceStore store(path);
        store.insert({"k1", "dev_1", "plr_0000000000000001", "v1"});
        store.insert({"k2", "dev_2", "plr_0000000000000002", "v2"});
        store.updateVerifier("k1", "v1b");
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file that holds the verifiers.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    SqliteDeviceStore store(path);
    const auto all = store.all();
    ASSERT_EQ(all.size(), 2u);
    // findByDevice looks rows up by the first field given to insert.
    const auto k1 = store.findByDevice("k1");
    ASSERT_TRUE(k1);
    EXPECT_EQ(k1->rpcUser, "dev_1");
    EXPECT_EQ(k1->walletName, "plr_0000000000000001");
    EXPECT_EQ(k1->verifier, "v1b");
    EXPECT_FALSE(store.findByDevice("k3"));
}

TEST(DeviceStore, RefusesADuplicateWalletOrUserAndAnUnknownDevice) {
    plr::testing::TempDir dir;
    SqliteDeviceStore store(dir.path() + "/devices.db");
    store.insert({"k1", "dev_1", "plr_1", "v"});
    // This insert reuses plr_1's wallet and the next reuses dev_1's user. Both throw and leave a
    // single row.
    EXPECT_THROW(store.insert({"k2", "dev_2", "plr_1", "v"}), DeviceStoreError);
    EXPECT_THROW(store.insert({"k2", "dev_1", "plr_2", "v"}), DeviceStoreError);
    EXPECT_THROW(store.updateVerifier("nobody", "v"), DeviceStoreError);
    EXPECT_EQ(store.all().size(), 1u);
}

} // namespace
} // namespace plr::proxy
