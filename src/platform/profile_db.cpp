/*
 * Owns the profile's SQLite connection and offers row-level get, put, remove and key listing over
 * its two tables, with every call serialised by one mutex. The constructor makes the file
 * owner-only, opens it, turns on write-ahead logging with full sync and secure delete, and creates
 * both tables. After construction, each call catches SQLite errors and turns them into nullopt or
 * false, so callers never see an exception.
 */
#include "platform/profile_db.h"

#include "platform/sqlite_statement.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace plr {
namespace {

// Any value other than defaults names the keychain table. The result is spliced into SQL text, so
// only these two fixed names ever reach a statement.
const char* tableName(ProfileDb::Table table) {
    return table == ProfileDb::Table::defaults ? "defaults" : "keychain";
}

} // namespace

ProfileDb::ProfileDb(const std::string& path) : path_(path) {
    // Create the file owner-only before SQLite opens it, so no other user can ever read it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The SQLite open below passes no create flag, so it depends on this file already existing.
    if (fd < 0)
        throw std::runtime_error("Cannot open " + path);
    ::fchmod(fd, 0600);
    ::close(fd);

    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // The handle is null only when SQLite could not allocate one; otherwise it carries the
        // message and must still be closed.
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("Cannot open " + path + ": " + reason);
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    try {
        sqlite::exec(db_,
                     "PRAGMA journal_mode=WAL;"
                     "PRAGMA synchronous=FULL;"
                     // Removed secrets are overwritten, not left in free pages.
                     "PRAGMA secure_delete=ON;"
                     "CREATE TABLE IF NOT EXISTS defaults(scope BLOB NOT NULL, key BLOB NOT "
                     "NULL, kind TEXT NOT NULL, value BLOB NOT NULL, PRIMARY KEY(scope, key));"
                     "CREATE TABLE IF NOT EXISTS keychain(scope BLOB NOT NULL, key BLOB NOT "
                     "NULL, kind TEXT NOT NULL, value BLOB NOT NULL, PRIMARY KEY(scope, key));");
    } catch (const sqlite::Error& e) {
        // The handle is closed and nulled here because the destructor does not run when a
        // constructor throws.
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("Cannot prepare " + path + ": " + e.what());
    }
    // WAL side files inherit the umask: keep them owner-only too.
    ::chmod((path + "-wal").c_str(), 0600);
    ::chmod((path + "-shm").c_str(), 0600);
}

ProfileDb::~ProfileDb() {
    sqlite3_close(db_);
}

// The stores treat a failed read as absent and a failed write as not taken, so SQLite's errors
// end here.
std::optional<ProfileDb::Row> ProfileDb::get(Table table, const std::string& scope,
                                             const std::string& key) {
    std::lock_guard lock(mutex_);
    try {
        sqlite::Statement st(db_, std::string("SELECT kind, value FROM ") + tableName(table) +
                                      " WHERE scope = ?1 AND key = ?2");
        // Scope and key are bound as blobs to match the BLOB columns, so strings holding any bytes
        // compare exactly.
        st.bindBlob(1, scope).bindBlob(2, key);
        if (!st.step())
            return std::nullopt;
        return Row{st.blob(0), st.blob(1)};
    } catch (const sqlite::Error&) {
        return std::nullopt;
    }
}

bool ProfileDb::put(Table table, const std::string& scope, const std::string& key,
                    const std::string& kind, const std::string& value) {
    std::lock_guard lock(mutex_);
    try {
        // INSERT OR REPLACE makes put an upsert on the (scope, key) primary key.
        sqlite::Statement st(db_, std::string("INSERT OR REPLACE INTO ") + tableName(table) +
                                      "(scope, key, kind, value) VALUES (?1, ?2, ?3, ?4)");
        st.bindBlob(1, scope).bindBlob(2, key).bindText(3, kind).bindBlob(4, value);
        st.run();
        return true;
    } catch (const sqlite::Error&) {
        return false;
    }
}

bool ProfileDb::remove(Table table, const std::string& scope, const std::string& key) {
    std::lock_guard lock(mutex_);
    try {
        sqlite::Statement st(db_, std::string("DELETE FROM ") + tableName(table) +
                                      " WHERE scope = ?1 AND key = ?2");
        st.bindBlob(1, scope).bindBlob(2, key);
        // Deleting a row that does not exist still succeeds and returns true.
        st.run();
        return true;
    } catch (const sqlite::Error&) {
        return false;
    }
}

std::optional<std::vector<std::pair<std::string, std::string>>> ProfileDb::keys(Table table) {
    std::lock_guard lock(mutex_);
    try {
        // Ordering by scope and then key gives callers a stable listing.
        sqlite::Statement st(db_, std::string("SELECT scope, key FROM ") + tableName(table) +
                                      " ORDER BY scope, key");
        std::vector<std::pair<std::string, std::string>> out;
        while (st.step())
            out.emplace_back(st.blob(0), st.blob(1));
        return out;
    } catch (const sqlite::Error&) {
        return std::nullopt;
    }
}

bool ProfileDb::truncateJournal() {
    std::lock_guard lock(mutex_);
    try {
        // TRUNCATE copies the logged pages into the main file and resets the log file to zero
        // length.
        sqlite::exec(db_, "PRAGMA wal_checkpoint(TRUNCATE);");
        return true;
    } catch (const sqlite::Error&) {
        return false;
    }
}

} // namespace plr
