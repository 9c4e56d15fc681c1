#pragma once

#include "platform/defaults_store.h"
#include "platform/keychain.h"
#include "platform/profile_db.h"

#include <memory>
#include <string>

namespace plr::testing {

// A directory under the system temp dir, removed with everything in it when destroyed.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "plr-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file inside the directory and returns its path.
    std::string writeFile(const std::string& name, const std::string& contents) const;

private:
    std::string path_;
};

// A throw-away profile: its own wallet.db with the defaults store and keychain on top.
// reopen() closes and opens the database again, as a second start of the program would.
class TempProfile {
public:
    TempProfile();

    const std::string& dir() const { return dir_.path(); }
    std::string dbPath() const { return dir_.path() + "/wallet.db"; }
    ProfileDb& db() { return *db_; }
    Keychain& keychain() { return *keychain_; }
    DefaultsStore& defaults() { return *defaults_; }
    void reopen();

private:
    TempDir dir_;
    std::unique_ptr<ProfileDb> db_;
    std::unique_ptr<Keychain> keychain_;
    std::unique_ptr<DefaultsStore> defaults_;
};

} // namespace plr::testing
