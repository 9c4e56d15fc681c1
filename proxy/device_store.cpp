#include "device_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace plr::proxy {
namespace {

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

std::string column(sqlite3_stmt* stmt, int i) {
    const auto* text = sqlite3_column_text(stmt, i);
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

DeviceStore::DeviceStore(const std::string& path) : path_(path) {
    // Created here first so that SQLite never makes it with a looser mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DeviceStoreError("cannot open devices database " + path + ": " +
                               std::strerror(errno));
    ::close(fd);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        fail("open");
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("CREATE TABLE IF NOT EXISTS devices ("
         " device_key TEXT PRIMARY KEY,"
         " rpc_user TEXT NOT NULL UNIQUE,"
         " wallet_name TEXT NOT NULL UNIQUE,"
         " verifier TEXT NOT NULL,"
         " created_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),"
         " updated_at INTEGER NOT NULL DEFAULT (strftime('%s','now')))");
}

DeviceStore::~DeviceStore() {
    sqlite3_close(db_);
}

void DeviceStore::fail(const std::string& what) {
    throw DeviceStoreError("devices database " + path_ + ": " + what + ": " +
                           (db_ ? sqlite3_errmsg(db_) : "out of memory"));
}

void DeviceStore::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

std::vector<DeviceRecord> DeviceStore::all() {
    std::lock_guard lock(mutex_);
    Statement s;
    if (sqlite3_prepare_v2(db_,
                           "SELECT device_key, rpc_user, wallet_name, verifier FROM devices "
                           "ORDER BY created_at",
                           -1, &s.stmt, nullptr) != SQLITE_OK)
        fail("read");
    std::vector<DeviceRecord> out;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
        out.push_back({column(s.stmt, 0), column(s.stmt, 1), column(s.stmt, 2), column(s.stmt, 3)});
    if (rc != SQLITE_DONE)
        fail("read");
    return out;
}

std::optional<DeviceRecord> DeviceStore::findByDevice(const std::string& deviceKey) {
    std::lock_guard lock(mutex_);
    Statement s;
    if (sqlite3_prepare_v2(db_,
                           "SELECT device_key, rpc_user, wallet_name, verifier FROM devices "
                           "WHERE device_key = ?",
                           -1, &s.stmt, nullptr) != SQLITE_OK)
        fail("read");
    sqlite3_bind_text(s.stmt, 1, deviceKey.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        fail("read");
    return DeviceRecord{column(s.stmt, 0), column(s.stmt, 1), column(s.stmt, 2), column(s.stmt, 3)};
}

void DeviceStore::insert(const DeviceRecord& record) {
    std::lock_guard lock(mutex_);
    Statement s;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO devices (device_key, rpc_user, wallet_name, verifier) "
                           "VALUES (?, ?, ?, ?)",
                           -1, &s.stmt, nullptr) != SQLITE_OK)
        fail("write");
    sqlite3_bind_text(s.stmt, 1, record.deviceKey.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.stmt, 2, record.rpcUser.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.stmt, 3, record.walletName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.stmt, 4, record.verifier.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        fail("write");
}

void DeviceStore::updateVerifier(const std::string& deviceKey, const std::string& verifier) {
    std::lock_guard lock(mutex_);
    Statement s;
    if (sqlite3_prepare_v2(db_,
                           "UPDATE devices SET verifier = ?, updated_at = strftime('%s','now') "
                           "WHERE device_key = ?",
                           -1, &s.stmt, nullptr) != SQLITE_OK)
        fail("write");
    sqlite3_bind_text(s.stmt, 1, verifier.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.stmt, 2, deviceKey.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s.stmt) != SQLITE_DONE || sqlite3_changes(db_) != 1)
        fail("write");
}

} // namespace plr::proxy
