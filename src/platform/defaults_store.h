#pragma once

#include "platform/profile_db.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace plr {

// Typed key-value settings (truth value, floating, text), observable by key.
class DefaultsStore {
public:
    explicit DefaultsStore(ProfileDb& db) : db_(db) {}

    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
    // Absent or of another kind reads as false / 0.
    bool boolOr(const std::string& key, bool fallback = false) const;
    double doubleOr(const std::string& key, double fallback = 0) const;

    bool setBool(const std::string& key, bool value);
    bool setDouble(const std::string& key, double value);
    bool setString(const std::string& key, const std::string& value);
    bool remove(const std::string& key);

    // Observers hear the key after every write or removal, on the writing thread.
    using Observer = std::function<void(const std::string& key)>;
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    bool write(const std::string& key, const std::string& kind, const std::string& value);
    void notify(const std::string& key);

    ProfileDb& db_;
    std::mutex observersMutex_;
    std::map<int, Observer> observers_;
    int nextObserver_ = 1;
};

} // namespace plr
