#pragma once

#include "platform/clock.h"
#include "platform/defaults_store.h"
#include "platform/keychain.h"
#include "platform/scheduler.h"

namespace plr {

class DeviceTokenManager;
class WalletCore;
class LocalAuthentication;

// What screen models created from QML reach: the running profile's ports. The app installs one
// at start-up; model tests install their own (temp profile, virtual scheduler).
// Models also take these explicitly in a constructor, which tests prefer.
struct AppServices {
    Scheduler& scheduler;
    DefaultsStore& defaults;
    Keychain& keychain;
    DeviceTokenManager* tokens = nullptr; // absent in tests that need no node
    WalletCore* core = nullptr;           // absent in tests that need no node
    LocalAuthentication* localAuth = nullptr;
    Clock* clock = nullptr; // absent: the system clock

    static AppServices* current();
    static void install(AppServices* services); // nullptr uninstalls
};

// The installed services; a model created before the app installed them is a programming error.
AppServices& requireAppServices();

// The scheduler screen models use: the running app's core's when there is one, else the
// installed services'.
Scheduler& appScheduler();

} // namespace plr
