/*
 * Keeps typed settings as rows of the profile database's defaults table under an empty second key.
 * Each row carries a kind tag ("bool", "double" or "string") and a text value. A reader asking for
 * the wrong kind, or for a key with no row, gets nullopt. Every write and removal notifies all
 * observers with the key, whatever the database returned.
 */
#include "platform/defaults_store.h"

#include <charconv>

namespace plr {
namespace {
constexpr auto kTable = ProfileDb::Table::defaults;
}

std::optional<bool> DefaultsStore::boolValue(const std::string& key) const {
    auto row = db_.get(kTable, "", key);
    if (!row || row->kind != "bool")
        return std::nullopt;
    // "1" is true; any other stored text reads as false.
    return row->value == "1";
}

std::optional<double> DefaultsStore::doubleValue(const std::string& key) const {
    auto row = db_.get(kTable, "", key);
    if (!row || row->kind != "double")
        return std::nullopt;
    double value = 0;
    auto [end, ec] =
        std::from_chars(row->value.data(), row->value.data() + row->value.size(), value);
    // from_chars must consume the whole text, so "1.5x" yields nullopt.
    if (ec != std::errc() || end != row->value.data() + row->value.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> DefaultsStore::stringValue(const std::string& key) const {
    auto row = db_.get(kTable, "", key);
    if (!row || row->kind != "string")
        return std::nullopt;
    return row->value;
}

bool DefaultsStore::boolOr(const std::string& key, bool fallback) const {
    return boolValue(key).value_or(fallback);
}

double DefaultsStore::doubleOr(const std::string& key, double fallback) const {
    return doubleValue(key).value_or(fallback);
}

bool DefaultsStore::setBool(const std::string& key, bool value) {
    return write(key, "bool", value ? "1" : "0");
}

bool DefaultsStore::setDouble(const std::string& key, double value) {
    char buffer[64];
    // to_chars writes the shortest text that reads back as the same double.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return false;
    return write(key, "double", std::string(buffer, end));
}

bool DefaultsStore::setString(const std::string& key, const std::string& value) {
    return write(key, "string", value);
}

bool DefaultsStore::remove(const std::string& key) {
    // Observers are told even when no row existed or the removal failed.
    const bool ok = db_.remove(kTable, "", key);
    notify(key);
    return ok;
}

bool DefaultsStore::write(const std::string& key, const std::string& kind,
                          const std::string& value) {
    const bool ok = db_.put(kTable, "", key, kind, value);
    notify(key);
    return ok;
}

int DefaultsStore::addObserver(Observer observer) {
    std::lock_guard lock(observersMutex_);
    observers_.emplace(nextObserver_, std::move(observer));
    // Ids only grow, so an id is never reused after removal.
    return nextObserver_++;
}

void DefaultsStore::removeObserver(int id) {
    std::lock_guard lock(observersMutex_);
    observers_.erase(id);
}

void DefaultsStore::notify(const std::string& key) {
    // Callbacks run on a copy made under the lock, so they can add or remove observers. An
    // observer removed during a notification may still receive that one call.
    std::map<int, Observer> observers;
    {
        std::lock_guard lock(observersMutex_);
        observers = observers_;
    }
    for (auto& [id, observer] : observers)
        observer(key);
}

} // namespace plr
