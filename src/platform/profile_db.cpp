#include "platform/profile_db.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace plr {
namespace {

const char* tableName(ProfileDb::Table table) {
    return table == ProfileDb::Table::defaults ? "defaults" : "keychain";
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    void bind(int index, const std::string& text) {
        sqlite3_bind_blob(stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    static std::string column(sqlite3_stmt* stmt, int index) {
        const void* data = sqlite3_column_blob(stmt, index);
        return data ? std::string(static_cast<const char*>(data),
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, index)))
                    : std::string();
    }
};

} // namespace

ProfileDb::ProfileDb(const std::string& path) : path_(path) {
    // Create the file owner-only before SQLite opens it, so no other user can ever read it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("Cannot open " + path);
    ::fchmod(fd, 0600);
    ::close(fd);

    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("Cannot open " + path + ": " + reason);
    }
    sqlite3_busy_timeout(db_, 5000);
    const char* schema = "PRAGMA journal_mode=WAL;"
                         "PRAGMA synchronous=FULL;"
                         "CREATE TABLE IF NOT EXISTS defaults(scope BLOB NOT NULL, key BLOB NOT "
                         "NULL, kind TEXT NOT NULL, value BLOB NOT NULL, PRIMARY KEY(scope, key));"
                         "CREATE TABLE IF NOT EXISTS keychain(scope BLOB NOT NULL, key BLOB NOT "
                         "NULL, kind TEXT NOT NULL, value BLOB NOT NULL, PRIMARY KEY(scope, key));";
    char* error = nullptr;
    if (sqlite3_exec(db_, schema, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : "unknown error";
        sqlite3_free(error);
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("Cannot prepare " + path + ": " + reason);
    }
    // WAL side files inherit the umask: keep them owner-only too.
    ::chmod((path + "-wal").c_str(), 0600);
    ::chmod((path + "-shm").c_str(), 0600);
}

ProfileDb::~ProfileDb() {
    sqlite3_close(db_);
}

std::optional<ProfileDb::Row> ProfileDb::get(Table table, const std::string& scope,
                                             const std::string& key) {
    std::lock_guard lock(mutex_);
    Statement st(db_, std::string("SELECT kind, value FROM ") + tableName(table) +
                          " WHERE scope = ?1 AND key = ?2");
    if (!st.stmt)
        return std::nullopt;
    st.bind(1, scope);
    st.bind(2, key);
    if (sqlite3_step(st.stmt) != SQLITE_ROW)
        return std::nullopt;
    return Row{Statement::column(st.stmt, 0), Statement::column(st.stmt, 1)};
}

bool ProfileDb::put(Table table, const std::string& scope, const std::string& key,
                    const std::string& kind, const std::string& value) {
    std::lock_guard lock(mutex_);
    Statement st(db_, std::string("INSERT OR REPLACE INTO ") + tableName(table) +
                          "(scope, key, kind, value) VALUES (?1, ?2, ?3, ?4)");
    if (!st.stmt)
        return false;
    st.bind(1, scope);
    st.bind(2, key);
    sqlite3_bind_text(st.stmt, 3, kind.c_str(), -1, SQLITE_TRANSIENT);
    st.bind(4, value);
    return sqlite3_step(st.stmt) == SQLITE_DONE;
}

bool ProfileDb::remove(Table table, const std::string& scope, const std::string& key) {
    std::lock_guard lock(mutex_);
    Statement st(db_,
                 std::string("DELETE FROM ") + tableName(table) + " WHERE scope = ?1 AND key = ?2");
    if (!st.stmt)
        return false;
    st.bind(1, scope);
    st.bind(2, key);
    return sqlite3_step(st.stmt) == SQLITE_DONE;
}

} // namespace plr
