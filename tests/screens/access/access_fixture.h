#pragma once

#include "identity/device_token_manager.h"
#include "net/server_key_pins.h"
#include "platform/config.h"
#include "platform/virtual_scheduler.h"
#include "screens/access/pin_entry_model.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace plr::testing {

// A fresh profile on real SQLite, virtual time, and the real device identity on top.
class AccessTest : public ::testing::Test {
protected:
    AccessTest()
        : pins_(profile.keychain(), ""),
          tokens(std::make_shared<DeviceTokenManager>(profile.keychain(), Config{}, pins_, log_)) {}

    std::optional<std::string> keychainItem(const std::string& key) {
        return profile.keychain().load(DeviceTokenManager::keychainService, key);
    }

    TempProfile profile;
    VirtualScheduler scheduler;

private:
    ServerKeyPins pins_;
    std::ostringstream log_;

protected:
    std::shared_ptr<DeviceTokenManager> tokens;
};

// Presses keypad cells by their texts: digits, "<" for the delete key, "_" for the blank cell.
inline void press(PinEntryModel& model, const std::string& keys) {
    for (const char key : keys) {
        if (key == '<')
            model.pressKey(QString::fromUtf16(PinEntryModel::deleteKey));
        else if (key == '_')
            model.pressKey(QString());
        else
            model.pressKey(QString(QChar(key)));
    }
}

} // namespace plr::testing
