/*
 * Wraps the SQLite C API so every failure becomes an Error carrying SQLite's result code and
 * message. A Statement is prepared in its constructor. Parameters are bound through chained calls
 * that each check their result. Then step or run executes it, and the column getters read the
 * current row. The destructor finalizes the handle.
 */
#include "platform/sqlite_statement.h"

#include <sqlite3.h>

namespace plr::sqlite {
namespace {

// The connection's message describes its latest failure; without a connection, only the generic
// text for the code is available.
[[noreturn]] void fail(sqlite3* db, int rc, const std::string& what) {
    throw Error(rc, what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// SQLite takes lengths as int; a larger value would be truncated silently.
int length(std::string_view bytes) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        throw Error(SQLITE_TOOBIG, "value too large to bind");
    return static_cast<int>(bytes.size());
}

} // namespace

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return;
    // SQLite allocates the message, so it is copied into a std::string before sqlite3_free
    // releases it.
    const std::string reason = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error(rc, reason);
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db, sql.data(), length(sql), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // The constructor is about to throw, so the destructor will not run; any handle must be
        // released here.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        fail(db_, rc, "prepare");
    }
    if (!stmt_) // only white space or a comment
        throw Error(SQLITE_MISUSE, "prepare: no statement in the text");
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::check(int rc, const char* what) const {
    if (rc != SQLITE_OK)
        fail(db_, rc, what);
}

Statement& Statement::bindText(int index, std::string_view text) {
    check(sqlite3_bind_text(stmt_, index, text.data(), length(text), SQLITE_TRANSIENT), "bind");
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    // A null pointer would bind NULL, not an empty blob.
    check(sqlite3_bind_blob(stmt_, index, bytes.empty() ? "" : bytes.data(), length(bytes),
                            SQLITE_TRANSIENT),
          "bind");
    return *this;
}

Statement& Statement::bindInt64(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bindDouble(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail never returns, so any code other than ROW or DONE, such as SQLITE_BUSY, throws.
    fail(db_, rc, "step");
}

// A statement that yields a row counts as misuse, and that row is left unread.
void Statement::run() {
    if (step())
        throw Error(SQLITE_MISUSE, "step: a row where none was expected");
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The byte count is taken after the text call, as SQLite requires. Using it instead of
    // stopping at the first NUL keeps embedded zero bytes.
    return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

std::string Statement::blob(int column) const {
    // A zero-length blob also comes back as a null pointer, so it reads as "" just as NULL does.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

} // namespace plr::sqlite
