#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace plr {

// One SQLite file per profile ("wallet.db", mode 0600) behind the defaults store and the keychain.
// Every write is its own transaction with synchronous=FULL, so it is atomic and durable.
// Safe from any thread: network completions write the keychain off the main queue.
class ProfileDb {
public:
    // Opens or creates the file. Throws std::runtime_error with a readable reason on failure.
    explicit ProfileDb(const std::string& path);
    ~ProfileDb();
    ProfileDb(const ProfileDb&) = delete;
    ProfileDb& operator=(const ProfileDb&) = delete;

    const std::string& path() const { return path_; }

    // Raw rows keyed by (scope, key): defaults use scope "", keychain items their service.
    enum class Table { defaults, keychain };
    struct Row {
        std::string kind;
        std::string value; // bytes, not necessarily UTF-8
    };
    std::optional<Row> get(Table table, const std::string& scope, const std::string& key);
    bool put(Table table, const std::string& scope, const std::string& key, const std::string& kind,
             const std::string& value);
    bool remove(Table table, const std::string& scope, const std::string& key);
    // Every (scope, key) of a table; nullopt when it cannot be read.
    std::optional<std::vector<std::pair<std::string, std::string>>> keys(Table table);
    // Folds the write-ahead log into the file and empties it, so rows removed before are gone
    // from every file of the profile, not only from the tables.
    bool truncateJournal();

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

} // namespace plr
