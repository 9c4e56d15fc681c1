/*
 * Tests the Statement wrapper on an in-memory SQLite database. Bound values must come back with
 * their storage class, step must give rows in query order, and every failure must throw Error with
 * SQLite's code and message while leaving no prepared statement open.
 */
#include "platform/sqlite_statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace plr::sqlite {
namespace {

// Column v has no declared type, so it keeps whatever storage class is bound; k is the primary
// key.
struct Db {
    sqlite3* handle = nullptr;
    Db() {
        EXPECT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
        exec(handle, "CREATE TABLE t(k TEXT PRIMARY KEY, v)");
    }
    ~Db() { sqlite3_close(handle); }
    // Statements still open on the connection: each one a leak.
    bool anyStatementOpen() const { return sqlite3_next_stmt(handle, nullptr) != nullptr; }
};

TEST(SqliteStatement, ValuesComeBackAsBoundWithTheirType) {
    using namespace std::string_literals;
    // The s literal keeps the leading NUL; a plain C string would end at the first byte.
    const std::string binary = "\x00\xff\x01z"s;
    // Each case binds ?1, names the typeof() result expected and checks the value read back. Empty
    // text must stay text, not NULL, and NULL reads as empty text and blob.
    struct Case {
        const char* name;
        std::function<void(Statement&)> bind;
        const char* type;
        std::function<void(const Statement&)> check;
    } cases[] = {
        {"text with a NUL and UTF-8", [](Statement& s) { s.bindText(1, "a\0b\xc3\xa9"s); }, "text",
         [](const Statement& s) { EXPECT_EQ(s.text(0), "a\0b\xc3\xa9"s); }},
        {"empty text", [](Statement& s) { s.bindText(1, ""); }, "text",
         [](const Statement& s) { EXPECT_FALSE(s.isNull(0)); }},
        {"bytes", [&](Statement& s) { s.bindBlob(1, binary); }, "blob",
         [&](const Statement& s) { EXPECT_EQ(s.blob(0), binary); }},
        {"no bytes", [](Statement& s) { s.bindBlob(1, {}); }, "blob",
         [](const Statement& s) { EXPECT_EQ(s.blob(0), ""); }},
        {"lowest int64",
         [](Statement& s) { s.bindInt64(1, std::numeric_limits<std::int64_t>::min()); }, "integer",
         [](const Statement& s) {
             EXPECT_EQ(s.int64(0), std::numeric_limits<std::int64_t>::min());
         }},
        {"highest int64",
         [](Statement& s) { s.bindInt64(1, std::numeric_limits<std::int64_t>::max()); }, "integer",
         [](const Statement& s) {
             EXPECT_EQ(s.int64(0), std::numeric_limits<std::int64_t>::max());
         }},
        {"double", [](Statement& s) { s.bindDouble(1, 0.1); }, "real",
         [](const Statement& s) { EXPECT_EQ(s.real(0), 0.1); }},
        {"null", [](Statement& s) { s.bindNull(1); }, "null",
         [](const Statement& s) {
             EXPECT_TRUE(s.isNull(0));
             EXPECT_EQ(s.text(0), "");
             EXPECT_EQ(s.blob(0), "");
         }},
    };
    Db db;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // INSERT OR REPLACE keeps a single row 'x', so each case reads only its own value.
        Statement insert(db.handle, "INSERT OR REPLACE INTO t(k, v) VALUES ('x', ?1)");
        c.bind(insert);
        insert.run();
        Statement read(db.handle, "SELECT v, typeof(v) FROM t WHERE k = 'x'");
        ASSERT_TRUE(read.step());
        EXPECT_EQ(read.text(1), c.type);
        c.check(read);
        // Exactly one row: a second step must report the end.
        EXPECT_FALSE(read.step());
    }
}

TEST(SqliteStatement, StepGivesEveryRowInOrder) {
    Db db;
    for (const char* k : {"b", "a", "c"})
        Statement(db.handle, "INSERT INTO t(k) VALUES (?)").bindText(1, k).run();
    Statement s(db.handle, "SELECT k FROM t ORDER BY k");
    std::string seen;
    while (s.step())
        seen += s.text(0);
    // ORDER BY gives "abc", although the rows were inserted as b, a, c.
    EXPECT_EQ(seen, "abc");
}

TEST(SqliteStatement, FailuresCarrySqlitesCodeAndMessageAndLeaveNoStatementOpen) {
    struct Case {
        const char* name;
        std::function<void(sqlite3*)> act;
        int code;
        const char* says;
    } cases[] = {
        {"unknown table", [](sqlite3* db) { Statement(db, "SELECT * FROM nope"); }, SQLITE_ERROR,
         "no such table: nope"},
        {"syntax", [](sqlite3* db) { Statement(db, "SELEC 1"); }, SQLITE_ERROR, "syntax error"},
        {"no statement", [](sqlite3* db) { Statement(db, "  -- nothing"); }, SQLITE_MISUSE,
         "no statement"},
        {"parameter out of range", [](sqlite3* db) { Statement(db, "SELECT ?1").bindText(2, "x"); },
         SQLITE_RANGE, "out of range"},
        {"constraint",
         [](sqlite3* db) {
             // The first insert succeeds, and the second breaks the primary key on k.
             Statement(db, "INSERT INTO t(k) VALUES ('dup')").run();
             Statement(db, "INSERT INTO t(k) VALUES ('dup')").run();
         },
         SQLITE_CONSTRAINT, "UNIQUE constraint failed: t.k"},
        {"a row where none was expected", [](sqlite3* db) { Statement(db, "SELECT 1").run(); },
         SQLITE_MISUSE, "a row where none was expected"},
        {"exec", [](sqlite3* db) { exec(db, "CREATE TABLE t(k)"); }, SQLITE_ERROR,
         "table t already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database per case, so the duplicate row and the earlier tables do not carry
        // over.
        Db db;
        try {
            c.act(db.handle);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // Extended codes are masked to the primary one; the duplicate key gives 1555, and 1555
            // & 0xff is 19, SQLITE_CONSTRAINT.
            EXPECT_EQ(e.code & 0xff, c.code);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        // A statement that failed to prepare, bind or run must have been finalized before the
        // throw.
        EXPECT_FALSE(db.anyStatementOpen());
    }
}

} // namespace
} // namespace plr::sqlite
