// The real Send screen rendered headless over a stand-in node, pressed by objectName.
#include "app/devtools/ui_driver.h"
#include "app/pelorin_app.h"
#include "screens/wallet/main_view_model.h"
#include "state/state_fixture.h"
#include "support/net_helpers.h"
#include "support/qml_warnings.h"
#include "ui/app_style.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <thread>

namespace plr::testing {
namespace {

// Renders the real QML screens against a FakeNode on a local HTTPS server, with scheduled work on
// a virtual clock. The app owns the core; core is a raw pointer for direct calls.
class SendViewTest : public ::testing::Test {
protected:
    // Collects QML warnings during the test; TearDown fails the test if any appeared. As the first
    // member it is destroyed last, so warnings raised during teardown are still caught.
    QmlWarnings warnings;
    static void SetUpTestSuite() { applyAppStyle(); }

    void SetUp() override {
        // The shared wallet config, pointed at the local server's host, port and certificate pin.
        Config config = sharedWalletConfig();
        config.proxyHost = server.host();
        config.proxyPort = server.port();
        config.serverPin = server.pin();
        // The core is given the virtual clock, so its scheduled work runs when eventually() calls
        // clock.runPending().
        auto owned =
            std::make_unique<WalletCore>(LoadedProfile{Profile{dir.path()}, config}, clock, log);
        core = owned.get();
        // Ownership moves to the app; core stays valid until app.reset().
        app = std::make_unique<PelorinApp>(std::move(owned));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(390, 844);
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override {
        // Releases any held request so nothing is left pending while the view and app are torn
        // down.
        node.release();
        view.setSource({});
        // Deletes the QML objects queued for deferred deletion before the app and its models go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        // Checked last so warnings from the whole teardown are counted.
        EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    }

    // Loads a file from the Wallet QML folder and waits until the window is exposed. It uses
    // EXPECT because it returns a value.
    QQuickItem* show(const QString& file) {
        view.setSource(QUrl(QStringLiteral("qrc:/Pelorin/Screens/Wallet/") + file));
        EXPECT_EQ(view.status(), QQuickView::Ready);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        return view.rootObject();
    }

    // Waits until the balance request is done, so the screen shows the new balance when it first
    // renders.
    void setBalance(double balance) {
        node.answer("getwalletinfo", {{"balance", balance}, {"unconfirmed_balance", 0}});
        core->wallet().fetchBalance();
        ASSERT_TRUE(eventually([&] { return core->wallet().requestsInFlight() == 0; }));
    }

    // Runs the main queue and Qt's events until `done` holds; at most ten seconds.
    bool eventually(const std::function<bool()>& done) {
        // Real time bounds the wait even though scheduled work runs on virtual time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            // Each round runs scheduled work first, then the Qt events it posted, then the check.
            clock.runPending();
            QCoreApplication::processEvents();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Sleeps 1 ms between rounds rather than spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QQuickItem* find(const QString& name) { return driver.find(name); }
    bool click(const QString& name) {
        const bool clicked = driver.click(name);
        // Processes events after the click so bindings and dialogs update before the caller looks.
        QCoreApplication::processEvents();
        return clicked;
    }
    QString text(const QString& name) {
        QQuickItem* item = find(name);
        // "<absent>" tells a missing item apart from an empty field.
        return item ? item->property("text").toString() : QStringLiteral("<absent>");
    }
    void typeInto(const QString& field, const QString& typed) {
        ASSERT_TRUE(click(field)) << field.toStdString();
        for (const QChar c : typed)
            QTest::keyClick(&view, c.toLatin1());
    }

    // The node is built on the server, so the server is declared first. Reverse destruction
    // removes driver, view and app before node and server.
    TestHttpsServer server;
    FakeNode node{server};
    TempDir dir;
    VirtualScheduler clock;
    std::ostringstream log;
    WalletCore* core = nullptr;
    std::unique_ptr<PelorinApp> app;
    QQuickView view;
    UiDriver driver{view};
};

TEST_F(SendViewTest, TypeConfirmWithEnterAndAClickSendsOnceAndShowsTheId) {
    setBalance(3);
    show(QStringLiteral("SendView.qml"));
    EXPECT_EQ(text("sendMaxButton"), "Send Max (3.00000000 PLR)");
    // With empty fields the Send button is disabled.
    EXPECT_FALSE(find("sendButton")->isEnabled());
    typeInto("sendAddressField", "Tdest");
    typeInto("sendAmountField", "1.5");
    ASSERT_TRUE(click("sendButton"));
    ASSERT_TRUE(find("confirmDialog"));
    EXPECT_EQ(text("confirmMessage"), "Send 1.50000000 PLR to\nTdest");
    // 1.5 is less than the balance of 3, so there is no fee note.
    EXPECT_FALSE(find("confirmFeeNote")) << "not the whole balance";

    node.hold("sendtoaddress");
    // Return confirms and starts the send. The following click finds the dialog gone or is
    // ignored, and the send count of 1 below proves it.
    QTest::keyClick(&view, Qt::Key_Return);
    click("confirmSendButton"); // gone already, or ignored
    // The busy indicator shows while the request is held.
    EXPECT_TRUE(find("sendBusy"));
    node.release();
    ASSERT_TRUE(eventually([&] { return text("resultTitle") == "Sent!"; }));
    EXPECT_EQ(text("resultMessage"), "Transaction ID:\nf00d");
    EXPECT_EQ(node.count("sendtoaddress"), 1u);

    ASSERT_TRUE(click("copyTxidButton"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "f00d");
    ASSERT_TRUE(click("resultOkButton"));
    EXPECT_FALSE(find("resultDialog"));
    // Success clears both fields once the result is dismissed.
    EXPECT_EQ(text("sendAddressField"), "");
    EXPECT_EQ(text("sendAmountField"), "");
}

TEST_F(SendViewTest, SendMaxSaysTheFeeComesOutAndEscapeSendsNothing) {
    setBalance(3);
    show(QStringLiteral("SendView.qml"));
    // Leading spaces and a trailing newline, which paste must trim.
    QGuiApplication::clipboard()->setText("  Tpasted\n");
    ASSERT_TRUE(click("sendPasteButton"));
    EXPECT_EQ(text("sendAddressField"), "Tpasted");
    ASSERT_TRUE(click("sendMaxButton"));
    EXPECT_EQ(text("sendAmountField"), "3.00000000");
    ASSERT_TRUE(click("sendButton"));
    ASSERT_TRUE(find("confirmFeeNote"));
    EXPECT_NE(text("confirmFeeNote").indexOf("fee comes out of this amount"), -1);
    // Escape closes the dialog without sending, and the pasted address stays.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !find("confirmDialog"); }));
    EXPECT_EQ(node.count("sendtoaddress"), 0u);
    EXPECT_EQ(text("sendAddressField"), "Tpasted");
}

TEST_F(SendViewTest, AnUnknownOutcomeSaysSoAndKeepsTheFields) {
    setBalance(3);
    // The connection drops, so the outcome is unknown.
    node.drop("sendtoaddress");
    show(QStringLiteral("SendView.qml"));
    typeInto("sendAddressField", "Tdest");
    typeInto("sendAmountField", "1");
    ASSERT_TRUE(click("sendButton"));
    ASSERT_TRUE(click("confirmSendButton"));
    ASSERT_TRUE(eventually([&] { return find("resultDialog") != nullptr; }));
    EXPECT_EQ(text("resultMessage"),
              "Send status unknown \u2014 check History before sending again");
    // No id is known, so there is nothing to copy.
    EXPECT_FALSE(find("copyTxidButton"));
    // Return dismisses the result; the fields are kept for a retry.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(eventually([&] { return !find("resultDialog"); }));
    EXPECT_EQ(text("sendAddressField"), "Tdest");
}

// From the keyboard alone: Tab from the address to the amount, Enter to confirm, Esc to go back.
TEST_F(SendViewTest, TheKeyboardReachesEveryStep) {
    setBalance(3);
    show(QStringLiteral("SendView.qml"));
    typeInto("sendAddressField", "Tdest");
    QQuickItem* amount = find("sendAmountField");
    // Presses Tab at most five times until the amount field has focus, so the test does not depend
    // on how many focusable items come between.
    for (int i = 0; i < 5 && !amount->hasActiveFocus(); ++i)
        QTest::keyClick(&view, Qt::Key_Tab);
    ASSERT_TRUE(amount->hasActiveFocus());
    // Typed directly into the focused field; typeInto would click it, and this test uses only the
    // keyboard.
    for (const char c : std::string("0.25"))
        QTest::keyClick(&view, c);
    // Return in the amount field opens the confirmation.
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return find("confirmDialog") != nullptr; }));
    EXPECT_EQ(text("confirmMessage"), "Send 0.25000000 PLR to\nTdest");
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !find("confirmDialog"); }));
    EXPECT_EQ(node.count("sendtoaddress"), 0u);
}

// Every button and field a person can reach has a name a screen reader can announce.
TEST_F(SendViewTest, EveryButtonAndFieldHasAnAccessibleName) {
    setBalance(3);
    show(QStringLiteral("SendView.qml"));
    typeInto("sendAddressField", "Tdest");
    typeInto("sendAmountField", "1");
    // The send button opens the dialog before the walk, so the dialog's buttons are checked too.
    ASSERT_TRUE(click("sendButton")); // the dialog's buttons too
    int checked = 0;
    // Recursive walk over the visual tree; an invisible item is skipped with its whole subtree.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        const bool reachable = item->inherits("QQuickAbstractButton") ||
                               item->inherits("QQuickTextInput") ||
                               item->inherits("QQuickTextEdit");
        // Buttons and text inputs count as reachable, but only those with an objectName are
        // checked.
        if (reachable && !item->objectName().isEmpty()) {
            // Accessible.name is an attached property, so it is read through QQmlProperty in the
            // item's QML context.
            const QString name =
                QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item))
                    .read()
                    .toString();
            EXPECT_FALSE(name.isEmpty()) << item->objectName().toStdString();
            ++checked;
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(view.contentItem());
    // At least seven items must have been checked, so a walk that finds nothing cannot pass.
    EXPECT_GE(checked, 7);
}

// The main screen hands a link's or a scan's address to Send, also when it is there before the
// tab is first shown, and the Scan QR button opens the main screen's scanner.
TEST_F(SendViewTest, TheMainScreenHandsOverItsAddressAndOpensItsScanner) {
    // Set before the view loads: the main screen must open on Send with the field already filled.
    app->setPendingSendAddress("Tlinked");
    show(QStringLiteral("MainView.qml"));
    auto* main = view.rootObject()->property("model").value<MainViewModel*>();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->selectedTab(), MainViewModel::Send);
    EXPECT_EQ(text("sendAddressField"), "Tlinked");
    EXPECT_EQ(main->scannedAddress(), "") << "taken once";

    ASSERT_TRUE(click("sendScanButton"));
    EXPECT_TRUE(main->showScanner());
    // A scan replaces the address on the Send screen that is already showing.
    main->handleScan("Tscanned");
    EXPECT_TRUE(eventually([&] { return text("sendAddressField") == "Tscanned"; }));
    EXPECT_EQ(main->scannedAddress(), "");
    // Stops the main screen before TearDown clears the view.
    main->disappear();
}

// The outcome of a send waits on the Send tab: it does not cover the tab the person went to.
TEST_F(SendViewTest, AnOutcomeThatArrivesOnAnotherTabShowsOnTheWayBack) {
    setBalance(3);
    show(QStringLiteral("MainView.qml"));
    auto* main = view.rootObject()->property("model").value<MainViewModel*>();
    ASSERT_TRUE(main);
    main->setSelectedTab(MainViewModel::Send);
    typeInto("sendAddressField", "Tdest");
    typeInto("sendAmountField", "1");
    ASSERT_TRUE(click("sendButton"));
    node.hold("sendtoaddress");
    ASSERT_TRUE(click("confirmSendButton"));
    // The person leaves for History while the send is held, and the outcome arrives there.
    main->setSelectedTab(MainViewModel::History);
    node.release();
    ASSERT_TRUE(eventually([&] { return !core->outbox().isSending(); }));
    // History is not covered by the result.
    EXPECT_FALSE(find("resultDialog"));
    main->setSelectedTab(MainViewModel::Send);
    // Coming back to Send shows the waiting result.
    EXPECT_TRUE(eventually([&] { return find("resultDialog") != nullptr; }));
    EXPECT_EQ(text("resultTitle"), "Sent!");
    main->disappear();
}

} // namespace
} // namespace plr::testing
