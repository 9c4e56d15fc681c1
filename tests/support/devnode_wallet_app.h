#pragma once

// The app on the devnode the ctest fixture started: real node, real proxy, real TLS, the app's
// own scheduler, and a throw-away profile on the devnode's shared wallet.
#include "app/pelorin_app.h"
#include "app/qt_scheduler.h"
#include "state/wallet_core.h"
#include "support/devnode_tool.h"
#include "support/temp_profile.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace plr::testing {

class DevnodeWalletApp {
public:
    explicit DevnodeWalletApp(const std::string& profilePrefix) : dir(profilePrefix) {}
    ~DevnodeWalletApp() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }

    // False outside ctest, where there is no devnode to start the app on.
    bool start() {
        if (devnodeDir().empty())
            return false;
        Config config = builtInConfig();
        applyConfigFile(config, devnodeDir() + "/wallet-config.json");
        auto owned = std::make_unique<WalletCore>(LoadedProfile{Profile{dir.path()}, config},
                                                  scheduler, log);
        core = owned.get();
        app = std::make_unique<PelorinApp>(std::move(owned));
        return true;
    }

    // The wallet's figures after everything the node holds now.
    void refreshed() {
        core->wallet().refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return core->wallet().requestsInFlight() == 0; }, 20000));
        ASSERT_FALSE(core->wallet().figuresHealth().stale) << core->wallet().figuresHealth().error;
    }

    TempDir dir;
    QtScheduler scheduler;
    std::ostringstream log;
    WalletCore* core = nullptr;
    std::unique_ptr<PelorinApp> app;
};

} // namespace plr::testing
