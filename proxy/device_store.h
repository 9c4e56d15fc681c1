#pragma once

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace plr::proxy {

struct DeviceRecord {
    std::string deviceKey; // SHA-256 hex of the device's identifiers; they are not kept as such
    std::string rpcUser;
    std::string walletName;
    std::string verifier; // salted password hash, see secrets.h
};

struct DeviceStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The registered devices, in their own SQLite file (mode 0600). Safe from any thread.
class DeviceStore {
public:
    explicit DeviceStore(const std::string& path);
    ~DeviceStore();
    DeviceStore(const DeviceStore&) = delete;
    DeviceStore& operator=(const DeviceStore&) = delete;

    std::vector<DeviceRecord> all();
    std::optional<DeviceRecord> findByDevice(const std::string& deviceKey);
    void insert(const DeviceRecord& record);
    void updateVerifier(const std::string& deviceKey, const std::string& verifier);

private:
    // Runs `work` under the lock; SQLite's errors leave as DeviceStoreError naming `what`.
    template <class Work> auto guarded(const char* what, Work work);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
};

} // namespace plr::proxy
