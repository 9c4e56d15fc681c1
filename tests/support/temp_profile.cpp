/*
 * Creates uniquely named temporary directories with mkdtemp and removes them recursively on
 * destruction. It also builds a profile whose database, keychain and defaults store are layered,
 * in that order, inside one such directory.
 */
#include "support/temp_profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace plr::testing {

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp rewrites the six Xs in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("Cannot create a temporary directory from " + pattern);
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::writeFile(const std::string& name, const std::string& contents) const {
    const std::string file = path_ + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out << contents;
    if (!out)
        throw std::runtime_error("Cannot write " + file);
    return file;
}

TempProfile::TempProfile() : dir_("plr-profile") {
    reopen();
}

void TempProfile::reopen() {
    // Teardown runs in the reverse order of construction, because the keychain and the defaults
    // store are built on *db_.
    defaults_.reset();
    keychain_.reset();
    db_.reset();
    db_ = std::make_unique<ProfileDb>(dbPath());
    keychain_ = std::make_unique<Keychain>(*db_);
    defaults_ = std::make_unique<DefaultsStore>(*db_);
}

} // namespace plr::testing
