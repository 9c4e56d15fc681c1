#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace plr::sqlite {

// What SQLite said, with its result code.
struct Error : std::runtime_error {
    Error(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    int code;
};

// Runs statements that bind nothing and return no rows (schema, pragmas).
void exec(sqlite3* db, const char* sql);

// One prepared statement, finalized however its scope ends. Parameters and columns count as
// SQLite counts them: parameters from 1, columns from 0. Values are copied when bound.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bindText(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& bindInt64(int index, std::int64_t value);
    Statement& bindDouble(int index, double value);
    Statement& bindNull(int index);

    // True with a row to read, false once done.
    bool step();
    // Steps a statement that returns no rows.
    void run();

    bool isNull(int column) const;
    std::string text(int column) const; // NULL reads as ""
    std::string blob(int column) const; // NULL reads as ""
    std::int64_t int64(int column) const;
    double real(int column) const;

private:
    void check(int rc, const char* what) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace plr::sqlite
