#pragma once

#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "state/state_fixture.h"
#include "support/quick_view_driver.h"
#include "support/temp_profile.h"
#include "ui/app_style.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QSignalSpy>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

QT_BEGIN_NAMESPACE
// Failures show the text, not its UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace plr::testing {

// The app over a real wallet core whose node is a stand-in on loopback HTTPS, in virtual time,
// and a headless window for the tools pages.
class ToolsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applyAppStyle(); }

    ToolsTest() {
        config = builtInConfig();
        config.proxyHost = server.host();
        config.proxyPort = server.port();
        config.serverPin = server.pin();
        config.dnsSeeds = {"seed.pelorin.example", "dnsseed.pelorin.example"};
    }
    ~ToolsTest() override {
        node.release();
        ui.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }

    // The app, on first use, so that a test may change the configuration first.
    PelorinApp& theApp() {
        if (!app) {
            auto owned = std::make_unique<WalletCore>(LoadedProfile{Profile{dir.path()}, config},
                                                      clock, log);
            core = owned.get();
            app = std::make_unique<PelorinApp>(std::move(owned));
        }
        return *app;
    }
    // The core, made with the app on first use. Use this, not `core`, where the app may not be
    // made yet: a call's arguments are evaluated in no fixed order.
    WalletCore& walletCore() {
        theApp();
        return *core;
    }
    WalletModel* wallet() { return theApp().wallet(); }
    WalletState& state() { return theApp().core()->wallet(); }

    // One of the tools pages, by file name, in a window of its own.
    QQuickItem* show(const QString& file, QSize size = {390, 844}) {
        theApp();
        // The old window and its warning recorder go first: two recorders must never overlap.
        ui.reset();
        ui = std::make_unique<QuickViewDriver>(size);
        return ui->show(QStringLiteral("qrc:/Pelorin/Screens/Tools/") + file);
    }
    QQuickItem* find(const QString& name) { return ui->find(name); }
    bool click(const QString& name) {
        const bool clicked = ui->click(name);
        QCoreApplication::processEvents();
        return clicked;
    }
    QString text(const QString& name) {
        QQuickItem* item = ui->find(name);
        return item ? item->property("text").toString() : QStringLiteral("<absent>");
    }
    // A row's value, as FormRow names it.
    QString value(const QString& row) { return text(row + "Value"); }
    void typeInto(const QString& field, const QString& typed) {
        ASSERT_TRUE(click(field)) << field.toStdString();
        for (const QChar c : typed)
            QTest::keyClick(&ui->view, c.toLatin1());
    }

    // No item of a column sits on the one before it or hangs out of it: a wrapping text that
    // kept the height of a narrower pass puts what follows on top of it.
    void expectNoOverlaps(QQuickItem* item = nullptr) {
        if (!item) {
            ui->settle();
            item = ui->view.contentItem();
        }
        const QByteArray kind = item->metaObject()->className();
        if (kind.contains("ColumnLayout") || kind == "QQuickColumn") {
            QQuickItem* before = nullptr;
            for (QQuickItem* child : item->childItems()) {
                if (!child->isVisible() || child->height() <= 0)
                    continue;
                if (before) {
                    EXPECT_LE(before->y() + before->height(), child->y() + 0.5)
                        << before->objectName().toStdString() << " ("
                        << before->metaObject()->className() << ") runs into "
                        << child->objectName().toStdString() << " ("
                        << child->metaObject()->className() << ")";
                }
                before = child;
            }
            if (before && item->height() > 0) {
                EXPECT_LE(before->y() + before->height(), item->height() + 0.5)
                    << before->objectName().toStdString() << " ("
                    << before->metaObject()->className() << ") hangs out of its column";
            }
        }
        for (QQuickItem* child : item->childItems())
            if (child->isVisible())
                expectNoOverlaps(child);
    }

    // Runs the main queue and Qt's events until `done` holds; at most ten seconds.
    bool eventually(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            clock.runPending();
            QCoreApplication::processEvents();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Every store request so far answered and applied.
    void settle() {
        ASSERT_TRUE(eventually([&] { return state().requestsInFlight() == 0; }));
    }

    TestHttpsServer server;
    FakeNode node{server};
    TempDir dir;
    VirtualScheduler clock;
    std::ostringstream log;
    Config config;
    WalletCore* core = nullptr;
    std::unique_ptr<PelorinApp> app;
    std::unique_ptr<QuickViewDriver> ui;
};

} // namespace plr::testing
