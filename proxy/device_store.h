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

// The registered devices. An interface so that several proxies can later share one database;
// implementations are safe from any thread and throw DeviceStoreError.
class DeviceStore {
public:
    virtual ~DeviceStore() = default;
    virtual std::vector<DeviceRecord> all() = 0;
    virtual std::optional<DeviceRecord> findByDevice(const std::string& deviceKey) = 0;
    virtual void insert(const DeviceRecord& record) = 0;
    virtual void updateVerifier(const std::string& deviceKey, const std::string& verifier) = 0;
};

// The devices in their own SQLite file (mode 0600).
class SqliteDeviceStore : public DeviceStore {
public:
    explicit SqliteDeviceStore(const std::string& path);
    ~SqliteDeviceStore() override;
    SqliteDeviceStore(const SqliteDeviceStore&) = delete;
    SqliteDeviceStore& operator=(const SqliteDeviceStore&) = delete;

    std::vector<DeviceRecord> all() override;
    std::optional<DeviceRecord> findByDevice(const std::string& deviceKey) override;
    void insert(const DeviceRecord& record) override;
    void updateVerifier(const std::string& deviceKey, const std::string& verifier) override;

private:
    // Runs `work` under the lock; SQLite's errors leave as DeviceStoreError naming `what`.
    template <class Work> auto guarded(const char* what, Work work);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
};

} // namespace plr::proxy
