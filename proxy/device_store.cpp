/*
 * Keeps registered devices in one SQLite table, one row per device key, with unique RPC user and
 * wallet name. The constructor creates the file with owner-only permissions, opens it in
 * serialized mode and ensures the table exists. Every query then runs through guarded, which holds
 * mutex_ and rethrows sqlite::Error as DeviceStoreError naming the file and the operation.
 */
#include "device_store.h"

#include "platform/sqlite_statement.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace plr::proxy {
namespace {

// The trailing space lets a WHERE or ORDER BY clause be appended directly; the column order is
// what record() reads by index.
constexpr const char* kColumns = "SELECT device_key, rpc_user, wallet_name, verifier FROM devices ";

DeviceRecord record(const sqlite::Statement& s) {
    return {s.text(0), s.text(1), s.text(2), s.text(3)};
}

} // namespace

SqliteDeviceStore::SqliteDeviceStore(const std::string& path) : path_(path) {
    // Created here first so that SQLite never makes it with a looser mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The descriptor exists only to create the file and is closed at once; an already existing
    // file keeps whatever mode it had.
    if (fd < 0)
        throw DeviceStoreError("cannot open devices database " + path + ": " +
                               std::strerror(errno));
    ::close(fd);
    // Without SQLITE_OPEN_CREATE the open fails rather than making a file, so the file created
    // above is the one used.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle that carries the error message and must be
        // closed; a null handle means allocation failed.
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DeviceStoreError("devices database " + path + ": open: " + reason);
    }
    // Waits up to five seconds on a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    try {
        // The UNIQUE constraints refuse a second device with the same user or wallet name;
        // created_at is what all() orders by.
        sqlite::exec(db_, "PRAGMA journal_mode=WAL;"
                          "PRAGMA synchronous=FULL;"
                          "CREATE TABLE IF NOT EXISTS devices ("
                          " device_key TEXT PRIMARY KEY,"
                          " rpc_user TEXT NOT NULL UNIQUE,"
                          " wallet_name TEXT NOT NULL UNIQUE,"
                          " verifier TEXT NOT NULL,"
                          " created_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),"
                          " updated_at INTEGER NOT NULL DEFAULT (strftime('%s','now')))");
    } catch (const sqlite::Error& e) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        sqlite3_close(db_);
        throw DeviceStoreError("devices database " + path + ": create: " + e.what());
    }
}

SqliteDeviceStore::~SqliteDeviceStore() {
    sqlite3_close(db_);
}

// The lock covers the whole lambda, including the Statement's destruction inside it.
template <class Work> auto SqliteDeviceStore::guarded(const char* what, Work work) {
    std::lock_guard lock(mutex_);
    try {
        return work();
    } catch (const sqlite::Error& e) {
        throw DeviceStoreError("devices database " + path_ + ": " + what + ": " + e.what());
    }
}

std::vector<DeviceRecord> SqliteDeviceStore::all() {
    return guarded("read", [&] {
        // created_at has one-second resolution, so rows created in the same second have no defined
        // order among themselves.
        sqlite::Statement s(db_, std::string(kColumns) + "ORDER BY created_at");
        std::vector<DeviceRecord> out;
        while (s.step())
            out.push_back(record(s));
        return out;
    });
}

std::optional<DeviceRecord> SqliteDeviceStore::findByDevice(const std::string& deviceKey) {
    return guarded("read", [&]() -> std::optional<DeviceRecord> {
        sqlite::Statement s(db_, std::string(kColumns) + "WHERE device_key = ?");
        s.bindText(1, deviceKey);
        // device_key is the primary key, so at most one row matches.
        if (!s.step())
            return std::nullopt;
        return record(s);
    });
}

void SqliteDeviceStore::insert(const DeviceRecord& record) {
    guarded("write", [&] {
        sqlite::Statement s(db_, "INSERT INTO devices (device_key, rpc_user, wallet_name, "
                                 "verifier) VALUES (?, ?, ?, ?)");
        s.bindText(1, record.deviceKey)
            .bindText(2, record.rpcUser)
            .bindText(3, record.walletName)
            .bindText(4, record.verifier);
        // The PRIMARY KEY and UNIQUE constraints refuse a device key, user or wallet name that is
        // already stored.
        s.run();
    });
}

void SqliteDeviceStore::updateVerifier(const std::string& deviceKey, const std::string& verifier) {
    guarded("write", [&] {
        sqlite::Statement s(db_, "UPDATE devices SET verifier = ?, updated_at = "
                                 "strftime('%s','now') WHERE device_key = ?");
        s.bindText(1, verifier).bindText(2, deviceKey);
        s.run();
        // An UPDATE that matches no row still succeeds in SQLite, so the changed-row count is what
        // turns an unknown key into an error.
        if (sqlite3_changes(db_) != 1)
            throw sqlite::Error(SQLITE_NOTFOUND, "no device " + deviceKey);
    });
}

} // namespace plr::proxy
