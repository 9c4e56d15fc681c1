/*
 * Drives the whole QML app headless through ShellTest. Each test launches Main.qml, finds items by
 * objectName through UiDriver, clicks their centres or types keys, and advances the virtual
 * scheduler between steps. A message handler collects every warning, and teardown fails the test
 * if any were logged. The scenarios cover first run and recovery into PIN setup, locking and
 * unlocking, links routing to the Send tab, the scanner sheet, a forgotten PIN with and without an
 * account-password check, and keyboard shortcuts.
 */
#include "access/pin_store.h"
#include "access/pin_verifier.h"
#include "app/devtools/ui_driver.h"
#include "app/shell_fixture.h"
#include "identity/device_token_manager.h"
#include "screens/wallet/main_view_model.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace plr::testing {
namespace {

// Shared by the handler and TearDown, and cleared in each SetUp.
QStringList g_warnings;

void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug and info messages are ignored; warnings, criticals and fatals are kept.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(message);
}

constexpr const char* kSetupKey = "wallet_setup_complete";

// The whole app as it starts, rendered headless and pressed by objectName, in virtual time.
class AppFlowTest : public ShellTest {
protected:
    void SetUp() override {
        g_warnings.clear();
        // The previous handler is kept so TearDown can restore it.
        previousHandler_ = qInstallMessageHandler(recordWarnings);
    }
    void TearDown() override {
        // The engine is destroyed and deferred deletions are flushed before the handler is
        // restored, so warnings raised while QML objects tear down still count.
        engine_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qInstallMessageHandler(previousHandler_);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    }

    // Call this only after seeding defaults or opening links, since the app reads them as it
    // loads.
    void launch() {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/"));
        engine_->load(QUrl(QStringLiteral("qrc:/Pelorin/Main.qml")));
        ASSERT_FALSE(engine_->rootObjects().isEmpty());
        window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().first());
        ASSERT_TRUE(window_);
        // Waits until the window is exposed so items have geometry before clicks are mapped onto
        // them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        driver_ = std::make_unique<UiDriver>(*window_);
    }

    // Screens swap through the loader's deferred deletion: let it happen.
    bool shows(const QString& name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return driver_->find(name) != nullptr;
    }

    bool click(const QString& name) {
        QQuickItem* item = driver_->find(name);
        // A missing or disabled item returns false instead of clicking, so callers can assert on
        // the result.
        if (!item || !item->isEnabled())
            return false;
        // Clicks the centre in scene coordinates: a 100x40 item at scene (20,300) is clicked at
        // (70,320).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    void typeText(const QString& text) {
        for (QChar c : text)
            QTest::keyClick(window_, c.toLatin1());
    }

    bool showsText(const QString& text) { return driver_->showsText(text); }
    QQuickWindow* window() { return window_; }

    void tapPin(const std::string& digits) {
        for (char digit : digits)
            ASSERT_TRUE(click(QStringLiteral("pinKey") + QChar(digit))) << digit;
    }

    // The PIN is entered twice, to choose it and then confirm it, with 0.15 s of virtual time
    // after each entry so the view can move on.
    void choosePin(const std::string& pin) {
        ASSERT_TRUE(shows("setPinView"));
        tapPin(pin);
        scheduler.advance(0.15);
        tapPin(pin);
        scheduler.advance(0.15);
    }

    QString text(const QString& name) {
        QQuickItem* item = driver_->find(name);
        return item ? item->property("text").toString() : QString();
    }

    MainViewModel::Tab selectedTab() {
        QQuickItem* main = driver_->find("mainView");
        auto* model = main ? main->property("model").value<MainViewModel*>() : nullptr;
        // Tab(-1) stands for no main view or no model, and it equals none of the tabs the tests
        // compare against.
        return model ? model->selectedTab() : MainViewModel::Tab(-1);
    }

    // Writes the PIN verifier and the setup flag directly, so the next launch opens on the lock
    // screen.
    void setUpLockedWallet(const std::string& pin) {
        PinStore(defaults()).save(pin);
        defaults().setBool(kSetupKey, true);
    }

private:
    QtMessageHandler previousHandler_ = nullptr;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    std::unique_ptr<UiDriver> driver_;
};

TEST_F(AppFlowTest, FirstRunCreatePinTwiceLockUnlockMain) {
    launch();
    ASSERT_TRUE(shows("introView"));
    EXPECT_FALSE(shows("lockView"));
    ASSERT_TRUE(click("createWalletButton"));
    choosePin("080808");

    ASSERT_TRUE(shows("lockView"));
    EXPECT_FALSE(shows("introView"));
    EXPECT_EQ(defaults().boolValue(kSetupKey), true);
    // The stored PIN value must differ from the PIN typed.
    EXPECT_NE(defaults().stringValue("plr_pin"), "080808") << "kept as a verifier";
    // Until unlock, the wallet must not have started refreshing.
    EXPECT_FALSE(refreshing()) << "no network before the main screen";

    tapPin("080808");
    ASSERT_TRUE(shows("mainView"));
    EXPECT_FALSE(shows("lockView"));
    EXPECT_EQ(selectedTab(), MainViewModel::Home);
    EXPECT_TRUE(shows("homeBalance"));
    EXPECT_TRUE(refreshing());
}

TEST_F(AppFlowTest, RecoveryThenPinThenLock) {
    launch();
    ASSERT_TRUE(click("recoverWalletButton"));
    ASSERT_TRUE(shows("recoverWalletView"));
    // Fills twelve word fields with Word0…Word11; the keychain must then hold them lower-cased and
    // joined by single spaces.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(click(QStringLiteral("wordField%1").arg(i)));
        typeText(QStringLiteral("Word%1").arg(i));
    }
    ASSERT_TRUE(click("recoverSubmitButton"));
    // Half a second of virtual time lets recovery finish before the PIN view is expected.
    scheduler.advance(0.5);
    choosePin("271828");

    ASSERT_TRUE(shows("lockView"));
    EXPECT_FALSE(shows("recoverWalletView"));
    // The phrase must be in the keychain under the device token service and absent from the
    // defaults store.
    EXPECT_EQ(core->keychain().load(DeviceTokenManager::keychainService, "plr_seed_phrase"),
              "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11");
    EXPECT_FALSE(defaults().stringValue("plr_seed_phrase")) << "not in the defaults store";
}

TEST_F(AppFlowTest, AStartWithSetupCompleteShowsTheLockAndAWrongPinStaysLocked) {
    setUpLockedWallet("112233");
    launch();
    ASSERT_TRUE(shows("lockView"));
    tapPin("112234");
    EXPECT_EQ(text("lockError"), "Incorrect PIN");
    // Virtual time passes after the error, yet the lock holds until the right PIN is entered.
    scheduler.advance(0.5);
    EXPECT_FALSE(shows("mainView"));
    tapPin("112233");
    EXPECT_TRUE(shows("mainView"));
}

TEST_F(AppFlowTest, ALinkReceivedWhileLockedFillsSendAfterUnlocking) {
    setUpLockedWallet("112233");
    // The link arrives before launch, with an upper-case scheme. After unlock it selects Send,
    // fills the address and leaves pendingSendAddress empty.
    app->openLink("PELORIN:TLinkedAddr?amount=2");
    launch();
    tapPin("112233");
    ASSERT_TRUE(shows("mainView"));
    EXPECT_EQ(selectedTab(), MainViewModel::Send);
    EXPECT_TRUE(shows("sendPage"));
    EXPECT_EQ(app->pendingSendAddress(), "");
    EXPECT_TRUE(showsText("TLinkedAddr"));
}

TEST_F(AppFlowTest, ALinkWhileHistoryShowsSwitchesToSend) {
    setUpLockedWallet("112233");
    launch();
    tapPin("112233");
    ASSERT_TRUE(click("tabHistory"));
    EXPECT_TRUE(shows("historyView"));
    // A link arriving while unlocked switches to Send at once, even from History.
    app->openLink("pelorin://TLive");
    EXPECT_EQ(selectedTab(), MainViewModel::Send);
    EXPECT_TRUE(shows("sendPage"));
    EXPECT_FALSE(shows("historyView"));
}

TEST_F(AppFlowTest, TheScanTabOpensTheScannerOverSendAndClosingKeepsSend) {
    setUpLockedWallet("112233");
    launch();
    tapPin("112233");
    ASSERT_TRUE(click("tabScan"));
    // The scan tab opens a sheet over Send rather than becoming a tab of its own.
    EXPECT_TRUE(shows("scannerSheet"));
    EXPECT_EQ(selectedTab(), MainViewModel::Send);
    ASSERT_TRUE(click("scannerCloseButton"));
    EXPECT_FALSE(shows("scannerSheet"));
    EXPECT_EQ(selectedTab(), MainViewModel::Send);
    EXPECT_TRUE(shows("sendPage"));
}

TEST_F(AppFlowTest, ForgotPinWhereNoOwnerCheckExistsReturnsToTheFirstRunFlow) {
    // No LocalAuthentication is installed here, so forgot PIN resets straight to the intro.
    setUpLockedWallet("112233");
    launch();
    ASSERT_TRUE(click("forgotPinButton"));
    EXPECT_TRUE(shows("introView"));
    EXPECT_FALSE(shows("lockView"));
}

// Checks the account password it is given by the app's own dialog, as the PAM check does.
class PasswordCheck final : public LocalAuthentication {
public:
    explicit PasswordCheck(PasswordPrompt& prompt) : prompt_(prompt) {}
    // Only the device-owner policy is claimed; canEvaluate is false for every other policy.
    bool canEvaluate(Policy policy) override { return policy == Policy::deviceOwner; }
    // Records each reason, then shows the app's own password dialog. The reply is true only for
    // "account-password", and a cancelled prompt (nullopt) compares unequal, giving false.
    void evaluate(Policy, const std::string& reason, Reply reply) override {
        reasons.push_back(reason);
        prompt_.askPassword(reason, [reply](std::optional<std::string> password) {
            reply(password == "account-password");
        });
    }
    // Lets the test check that exactly one prompt was asked and that its reason is shown.
    std::vector<std::string> reasons;

private:
    PasswordPrompt& prompt_;
};

struct OwnerCase {
    const char* name;
    const char* password; // nullptr: the person cancels
    // Whether this outcome must reset the wallet to the first-run flow.
    bool resets;
};

class ForgotPinTest : public AppFlowTest, public ::testing::WithParamInterface<OwnerCase> {};

// Anyone at the keyboard must not be able to replace the PIN: the account password comes first.
TEST_P(ForgotPinTest, TheAccountPasswordGuardsTheReset) {
    // The check is installed before launch so the forgot-PIN flow uses it.
    PasswordCheck check(*app->passwordPrompt());
    useLocalAuthentication(check);
    setUpLockedWallet("112233");
    launch();
    ASSERT_TRUE(click("forgotPinButton"));
    ASSERT_TRUE(shows("passwordDialog"));
    ASSERT_EQ(check.reasons.size(), 1u);
    EXPECT_TRUE(showsText(QString::fromStdString(check.reasons[0])));
    EXPECT_TRUE(shows("lockView")) << "nothing is reset while the dialog asks";

    if (GetParam().password) {
        ASSERT_TRUE(click("passwordField"));
        typeText(QString::fromLatin1(GetParam().password));
        QTest::keyClick(window(), Qt::Key_Return);
    } else {
        QTest::keyClick(window(), Qt::Key_Escape);
    }
    // runPending delivers the queued reply before the outcome is checked.
    scheduler.runPending();
    EXPECT_FALSE(shows("passwordDialog"));
    EXPECT_EQ(shows("introView"), GetParam().resets);
    EXPECT_EQ(shows("lockView"), !GetParam().resets);
    // value_or(false): after a reset the flag is false or absent, otherwise it stays true.
    EXPECT_EQ(defaults().boolValue(kSetupKey).value_or(false), !GetParam().resets);
}

INSTANTIATE_TEST_SUITE_P(Owner, ForgotPinTest,
                         ::testing::Values(OwnerCase{"RightPassword", "account-password", true},
                                           OwnerCase{"WrongPassword", "guess", false},
                                           OwnerCase{"Cancelled", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plr::testing

namespace plr::testing {
namespace {

// A desktop has keys where a phone has gestures: Ctrl+1…5 pick the tabs, F5 and Ctrl+R refresh.
TEST_F(AppFlowTest, KeysSwitchTabsAndRefresh) {
    setUpLockedWallet("112233");
    launch();
    tapPin("112233");
    ASSERT_TRUE(shows("mainView"));

    // Ctrl+4 selects History, Ctrl+1 Home, and Ctrl+5 opens the scanner sheet on Send.
    QTest::keyClick(window(), Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(selectedTab(), MainViewModel::History);
    QTest::keyClick(window(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(selectedTab(), MainViewModel::Home);
    QTest::keyClick(window(), Qt::Key_5, Qt::ControlModifier);
    EXPECT_TRUE(shows("scannerSheet"));
    EXPECT_EQ(selectedTab(), MainViewModel::Send);
    // The sheet is closed so the refresh keys reach the main view.
    ASSERT_TRUE(click("scannerCloseButton"));

    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F5, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_R, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        // Pending work is run first, so any rise in requests in flight comes from the key press
        // alone.
        scheduler.runPending();
        const int before = core->wallet().requestsInFlight();
        QTest::keyClick(window(), key, modifiers);
        EXPECT_GT(core->wallet().requestsInFlight(), before) << key;
    }
}

} // namespace
} // namespace plr::testing
