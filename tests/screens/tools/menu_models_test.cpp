/*
 * Tests the tool screens' models. It covers the formatting helpers that turn node and
 * configuration facts into row text, and the side menu's routing of each row to a tab, a page, the
 * lock or an external link. Over the live wallet core and miniature node of MenuTest, it also
 * covers the settings, server-key, security-center and change-PIN models. Models built with no
 * arguments take their wallet, configuration and stored settings from the services MenuTest
 * installs. So each test changes the node, the state or the defaults, then re-reads a row's detail
 * or note or counts signals with QSignalSpy.
 */
#include "access/biometric_setting.h"
#include "access/pin_store.h"
#include "app/desktop_settings_model.h"
#include "menu_fixture.h"
#include "screens/access/access_fixture.h"
#include "screens/access/lock_model.h"
#include "screens/tools/change_pin_model.h"
#include "screens/tools/security_center_model.h"
#include "screens/tools/server_key_model.h"
#include "screens/tools/settings_model.h"
#include "screens/tools/side_menu_model.h"
#include "screens/wallet/main_view_model.h"
#include "ui/plr_icons.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QUrl>

#include <cmath>
#include <limits>

namespace plr::testing {
namespace {

// Non-finite input for the price and balance formatters, which show a dash instead of a number.
constexpr double kInf = std::numeric_limits<double>::infinity();

// text is a captureless lambda converted to a plain function pointer, so each case carries its
// formatter without state. expected is compared after toStdString, so non-ASCII marks are given in
// UTF-8.
struct DetailCase {
    const char* name;
    QString (*text)();
    const char* expected;
};

class SettingsDetailTest : public ::testing::TestWithParam<DetailCase> {};

// Worked examples from the cases below. priceFor rounds to four decimals, so 1234.56789 gives
// $1234.5679, and a zero price reads Not set. A 500-character network name is cut to 23 characters
// plus an ellipsis, and an IPv6 host is bracketed before its port. biometricFor says Not available
// whenever there is no reader, whatever the setting.
TEST_P(SettingsDetailTest, SaysTheFact) {
    EXPECT_EQ(GetParam().text().toStdString(), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, SettingsDetailTest, ::testing::Values(
    DetailCase{"NoBlocks", [] { return SettingsModel::blocksFor(0); }, "0 blocks"},
    DetailCase{"Blocks", [] { return SettingsModel::blocksFor(2461903); }, "2461903 blocks"},
    DetailCase{"PriceNotSet", [] { return SettingsModel::priceFor(0); }, "Not set"},
    DetailCase{"Price", [] { return SettingsModel::priceFor(0.15); }, "$0.1500"},
    DetailCase{"PriceRounds", [] { return SettingsModel::priceFor(1234.56789); }, "$1234.5679"},
    DetailCase{"PriceNotFinite", [] { return SettingsModel::priceFor(kInf); }, "—"},
    DetailCase{"PriceNaN", [] { return SettingsModel::priceFor(std::nan("")); }, "—"},
    DetailCase{"NoPeers", [] { return SettingsModel::peersFor(0); }, "0 connected"},
    DetailCase{"Peers", [] { return SettingsModel::peersFor(8); }, "8 connected"},
    DetailCase{"NetworkUnknownYet", [] { return SettingsModel::networkFor(""); }, "Not known yet"},
    DetailCase{"Mainnet", [] { return SettingsModel::networkFor("main"); }, "Mainnet"},
    DetailCase{"Testnet", [] { return SettingsModel::networkFor("test"); }, "Testnet"},
    DetailCase{"Regtest", [] { return SettingsModel::networkFor("regtest"); }, "Regtest"},
    DetailCase{"Signet", [] { return SettingsModel::networkFor("signet"); }, "Signet"},
    DetailCase{"OtherChainAsGiven", [] { return SettingsModel::networkFor("plrnet"); }, "plrnet"},
    DetailCase{"LongChainCut", [] { return SettingsModel::networkFor(QString(500, 'x')); },
               "xxxxxxxxxxxxxxxxxxxxxxx\u2026"},
    DetailCase{"Server", [] { return SettingsModel::serverFor("node.pelorin.me", 8444); },
               "node.pelorin.me:8444"},
    DetailCase{"ServerOtherPort", [] { return SettingsModel::serverFor("127.0.0.1", 18444); },
               "127.0.0.1:18444"},
    DetailCase{"ServerIPv6", [] { return SettingsModel::serverFor("::1", 8444); }, "[::1]:8444"},
    DetailCase{"BiometricOn", [] { return SettingsModel::biometricFor(true, true); }, "On"},
    DetailCase{"BiometricOff", [] { return SettingsModel::biometricFor(true, false); }, "Off"},
    DetailCase{"NoReader", [] { return SettingsModel::biometricFor(false, true); }, "Not available"},
    DetailCase{"KeyPinned", [] { return ServerKeyModel::stateFor(ServerKeyModel::FirstUse); },
               "Pinned"},
    DetailCase{"KeyConfigured",
               [] { return ServerKeyModel::stateFor(ServerKeyModel::Configured); },
               "Configured"},
    DetailCase{"KeyNone", [] { return ServerKeyModel::stateFor(ServerKeyModel::None); },
               "Not pinned yet"},
    DetailCase{"PinStored", [] { return SecurityCenterModel::pinDetailFor(true, 200000); },
               "Salted verifier"},
    DetailCase{"PinNone", [] { return SecurityCenterModel::pinDetailFor(false, {}); }, "Not set"},
    DetailCase{"PinUnreadable", [] { return SecurityCenterModel::pinDetailFor(true, {}); },
               "Unreadable"},
    DetailCase{"PinNote", [] { return SecurityCenterModel::pinNoteFor(310000); },
               "Kept as a PBKDF2-HMAC-SHA256 verifier with a random salt and 310000 rounds; the "
               "digits themselves are never stored."},
    DetailCase{"SecretsOwnerOnly",
               [] { return SecurityCenterModel::secretsNoteFor("/p/wallet.db", true); },
               "The node credentials, device token, recovery phrase and pinned server keys are "
               "kept in /p/wallet.db, which only your account can read."},
    DetailCase{"SecretsShared",
               [] { return SecurityCenterModel::secretsNoteFor("/p/wallet.db", false); },
               "The node credentials, device token, recovery phrase and pinned server keys are "
               "kept in /p/wallet.db, which other accounts on this computer can read too."},
    DetailCase{"SecretsInTheLoginKeyring",
               [] { return SecurityCenterModel::secretsNoteFor("", std::nullopt); },
               "The node credentials, device token, recovery phrase and pinned server keys are "
               "kept in your login keyring (Secret Service), which opens with your desktop "
               "login."},
    DetailCase{"MenuBalance", [] { return SideMenuModel::balanceFor(12.5); }, "12.50000000 PLR"},
    DetailCase{"MenuBalanceNotFinite", [] { return SideMenuModel::balanceFor(kInf); }, "— PLR"},
    DetailCase{"MenuNoAddress", [] { return SideMenuModel::addressFor(""); }, "Loading…"},
    DetailCase{"MenuAddress", [] { return SideMenuModel::addressFor("mAddr1"); }, "mAddr1"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Every row's icon draws: a symbol missing from the glyph table shows nothing.
TEST(ToolRowsTest, EveryRowSymbolIsMapped) {
    // Both links are set so that the optional support and review rows exist and their symbols are
    // checked as well.
    Config config = builtInConfig();
    config.supportUrl = "https://pelorin.me/help";
    config.reviewUrl = "https://pelorin.me/review";
    // Null wallet and other dependencies are enough here, since only the row lists are read.
    SideMenuModel menu(nullptr, &config);
    SettingsModel settings(nullptr, &config, nullptr, nullptr, nullptr);
    SecurityCenterModel security(&config, nullptr, nullptr, nullptr, {});
    // The casts give the braced list a single element type so it can be iterated.
    for (const ToolRowsModel* model :
         {static_cast<ToolRowsModel*>(&menu), static_cast<ToolRowsModel*>(&settings),
          static_cast<ToolRowsModel*>(&security)})
        for (const ToolRow& row : model->rows())
            EXPECT_FALSE(PLRIcons::glyph(row.symbol).isEmpty()) << row.symbol.toStdString();
}

// tab -1 and page nullptr mean that no signal of that kind may be emitted.
struct MenuRowCase {
    const char* itemName;
    int tab;          // -1: none
    const char* page; // nullptr: none
    bool locks;
    bool staysOpen;
};

class SideMenuRowTest : public ::testing::TestWithParam<MenuRowCase> {};

// Each row goes where its label says; only the rows that open a page leave the menu open.
TEST_P(SideMenuRowTest, LeadsWhereItsLabelSays) {
    // Every activation is checked against all three signals, so a row that emits an extra one
    // fails.
    const MenuRowCase& c = GetParam();
    SideMenuModel menu(nullptr, nullptr);
    QSignalSpy tabs(&menu, &SideMenuModel::tabRequested);
    QSignalSpy pages(&menu, &SideMenuModel::pageRequested);
    QSignalSpy locks(&menu, &SideMenuModel::lockRequested);
    // The menu is opened first so that closing and staying open can be told apart.
    menu.setShowing(true);
    ASSERT_TRUE(menu.row(c.itemName)) << c.itemName;
    menu.activate(c.itemName);
    EXPECT_EQ(menu.showing(), c.staysOpen);
    ASSERT_EQ(tabs.count(), c.tab >= 0 ? 1 : 0);
    if (c.tab >= 0) {
        EXPECT_EQ(tabs.at(0).at(0).toInt(), c.tab);
    }
    ASSERT_EQ(pages.count(), c.page ? 1 : 0);
    if (c.page) {
        EXPECT_EQ(pages.at(0).at(0).toString(), c.page);
    }
    EXPECT_EQ(locks.count(), c.locks ? 1 : 0);
}

using Tab = MainViewModel::Tab;
// Rows that switch tabs, and the lock row, close the menu; rows that open a page leave it open.
INSTANTIATE_TEST_SUITE_P(
    Rows, SideMenuRowTest,
    ::testing::Values(MenuRowCase{"menuHome", Tab::Home, nullptr, false, false},
                      MenuRowCase{"menuSend", Tab::Send, nullptr, false, false},
                      MenuRowCase{"menuReceive", Tab::Receive, nullptr, false, false},
                      MenuRowCase{"menuTransactions", Tab::History, nullptr, false, false},
                      MenuRowCase{"menuScan", Tab::Scan, nullptr, false, false},
                      MenuRowCase{"menuPrivacy", -1, "legal", false, true},
                      MenuRowCase{"menuSettings", -1, "settings", false, true},
                      MenuRowCase{"menuSecurity", -1, "security", false, true},
                      MenuRowCase{"menuImport", -1, "import", false, true},
                      MenuRowCase{"menuSync", -1, "sync", false, true},
                      MenuRowCase{"menuNodes", -1, "nodes", false, true},
                      MenuRowCase{"menuAbout", -1, "about", false, true},
                      MenuRowCase{"menuLock", -1, nullptr, true, false}),
    [](const auto& info) { return std::string(info.param.itemName); });

// Receives what the menu hands the desktop to open, in place of a browser.
class LinkCatcher : public QObject {
    Q_OBJECT

public:
    // URLs in the order they arrived, for the order checks below.
    QList<QUrl> opened;

public slots:
    // QDesktopServices invokes this by name, so it must be a slot; the moc output included at the
    // end of the file provides it.
    void open(const QUrl& url) { opened.append(url); }
};

// Without configured links the support and review rows are absent, while the lock row is always
// present.
TEST(SideMenuLinksTest, SupportRowsShowOnlyWhenALinkIsConfiguredAndOpenIt) {
    Config config = builtInConfig();
    SideMenuModel bare(nullptr, &config);
    EXPECT_FALSE(bare.row("menuSupport"));
    EXPECT_FALSE(bare.row("menuReview"));
    EXPECT_TRUE(bare.row("menuLock"));

    config.supportUrl = "mailto:help@pelorin.me";
    config.reviewUrl = "https://pelorin.me/review?from=app";
    SideMenuModel menu(nullptr, &config);
    ASSERT_TRUE(menu.row("menuSupport"));
    ASSERT_TRUE(menu.row("menuReview"));
    // Configuring both links adds exactly two rows.
    EXPECT_EQ(menu.rowCount(), bare.rowCount() + 2);

    LinkCatcher catcher;
    // Handlers for both schemes keep either link from reaching a real browser or mail client. They
    // are removed before the assertions so they never outlive the test.
    for (const char* scheme : {"https", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    menu.setShowing(true);
    menu.activate("menuSupport");
    // Opening a link closes the menu as well.
    EXPECT_FALSE(menu.showing());
    menu.activate("menuReview");
    for (const char* scheme : {"https", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0], QUrl("mailto:help@pelorin.me"));
    EXPECT_EQ(catcher.opened[1], QUrl("https://pelorin.me/review?from=app"));
}

// For tests that need the live wallet and the installed services.
class MenuModelsTest : public MenuTest {};

// An empty receive address shows Loading…. The balance reaches the header only after fetchBalance
// applies it, which also emits headerChanged. An address change shows at once, without a fetch.
TEST_F(MenuModelsTest, HeaderFollowsTheWallet) {
    SideMenuModel menu(wallet(), &core->config());
    state().setReceiveAddress("");
    EXPECT_EQ(menu.addressText(), "Loading…");
    setBalance(12.5);
    QSignalSpy header(&menu, &SideMenuModel::headerChanged);
    fetch([](WalletState& s) { s.fetchBalance(); });
    EXPECT_GT(header.count(), 0);
    EXPECT_EQ(menu.balanceText(), "12.50000000 PLR");
    state().setReceiveAddress("mReceive1");
    EXPECT_EQ(menu.addressText(), "mReceive1");
}

// The facts on the settings list come from the node and the configuration, and follow them.
TEST_F(MenuModelsTest, SettingsDetailsComeFromTheNodeAndTheConfiguration) {
    SettingsModel settings;
    const auto detail = [&](const char* name) {
        const ToolRow* row = settings.row(name);
        return row ? row->detail.toStdString() : std::string("(no row)");
    };
    // Before any chain fetch the model shows zero blocks and an unknown network.
    EXPECT_EQ(detail("settingsSync"), "0 blocks");
    EXPECT_EQ(detail("settingsNetwork"), "Not known yet");
    EXPECT_EQ(detail("settingsPrice"), "Not set");
    // The server this profile is configured for, not a fixed 8444.
    EXPECT_EQ(detail("settingsServer"), "127.0.0.1:" + std::to_string(server.port()));

    // After fetchChainInfo the node's 120 blocks, its regtest chain and the three connections
    // appear, and dataChanged tells views to redraw.
    setConnections(3);
    QSignalSpy changed(&settings, &QAbstractItemModel::dataChanged);
    fetch([](WalletState& s) { s.fetchChainInfo(); });
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(detail("settingsSync"), "120 blocks");
    EXPECT_EQ(detail("settingsNetwork"), "Regtest");
    EXPECT_EQ(detail("settingsNodes"), "3 connected");
    // A price set on the state shows without a fetch, formatted to four decimals.
    state().setPlrPriceUSD(0.15);
    EXPECT_EQ(detail("settingsPrice"), "$0.1500");
}

// The switch turns the lock screen's biometric offer on and off, where a reader can be used.
TEST_F(MenuModelsTest, BiometricSwitchShowsTheRealStateAndGovernsTheLock) {
    // With no reader the row says Not available, and a tap leaves the stored setting at its
    // default of on.
    localAuth.biometrics = false;
    SettingsModel without;
    EXPECT_EQ(without.row("settingsBiometric")->detail, "Not available");
    without.activate("settingsBiometric");
    EXPECT_TRUE(BiometricSetting(core->defaults()).enabled()) << "nothing to switch";

    // refresh() re-checks the reader. The stored setting was never changed, so it now reads On.
    localAuth.biometrics = true;
    without.refresh();
    EXPECT_EQ(without.row("settingsBiometric")->detail, "On") << "a reader that appeared";

    SettingsModel settings;
    // One tap turns it off, and the lock below must honour that.
    settings.activate("settingsBiometric");
    EXPECT_EQ(settings.row("settingsBiometric")->detail, "Off");
    EXPECT_FALSE(settings.biometricsEnabled());
    PinStore(core->defaults()).save("314159");
    {
        // Scoped so this lock is gone before the next one. Even an explicit biometricAuth() asks
        // nothing while the setting is off.
        LockModel lock(scheduler, core->defaults(), &localAuth);
        lock.appear();
        lock.biometricAuth();
        EXPECT_TRUE(localAuth.asked.empty()) << "turned off: the lock never asks";
    }
    settings.activate("settingsBiometric");
    EXPECT_EQ(settings.row("settingsBiometric")->detail, "On");
    // Switched back on, appear() alone asks once. answerAll(true) answers it, and runPending()
    // delivers the answer so the lock opens.
    LockModel lock(scheduler, core->defaults(), &localAuth);
    lock.appear();
    ASSERT_EQ(localAuth.asked.size(), 1u);
    localAuth.answerAll(true);
    scheduler.runPending();
    EXPECT_TRUE(lock.unlocked());
}

// Auto-lock and notifications are settings rows too: a tap moves to the next idle time or
// switches notices, stored where the app's auto-lock and notifier read them.
TEST_F(MenuModelsTest, AutoLockAndNotificationRowsChangeTheStoredSettings) {
    // The idle time starts at five minutes, and one tap moves it to ten. DesktopSettingsModel
    // reads the same defaults and sees it as 600 seconds.
    SettingsModel settings;
    DesktopSettingsModel stored(core->defaults());
    ASSERT_NE(settings.row("settingsAutoLock"), nullptr);
    EXPECT_EQ(settings.row("settingsAutoLock")->detail, "5 minutes");
    settings.activate("settingsAutoLock");
    EXPECT_EQ(stored.autoLockSeconds(), 600);
    EXPECT_EQ(settings.row("settingsAutoLock")->detail, "10 minutes");

    // Notifications start on and one tap turns them off in the stored settings.
    EXPECT_EQ(settings.row("settingsNotifications")->detail, "On");
    settings.activate("settingsNotifications");
    EXPECT_FALSE(stored.notificationsEnabled());
    EXPECT_EQ(settings.row("settingsNotifications")->detail, "Off");
}

// The settings action and the command line forget through the same pins: after forgetting,
// the next connection trusts the key it is offered, and the rows show the new one.
TEST_F(MenuModelsTest, ForgettingTheServerKeyLetsTheNextConnectionPinTheNewKey) {
    // At the start nothing is pinned, so there is nothing for forget() to remove and it returns
    // false.
    SettingsModel settings;
    ServerKeyModel& key = *settings.serverKey();
    EXPECT_EQ(key.source(), ServerKeyModel::None);
    EXPECT_EQ(settings.row("settingsForgetServerKey")->detail, "Not pinned yet");
    EXPECT_FALSE(key.forget());

    // The first fetch connects and pins the server's key on first use; refresh() makes the rows
    // pick it up.
    fetch([](WalletState& s) { s.fetchBalance(); });
    settings.refresh();
    EXPECT_EQ(key.source(), ServerKeyModel::FirstUse);
    EXPECT_EQ(key.pin().toStdString(), server.pin());
    EXPECT_EQ(settings.row("settingsForgetServerKey")->detail, "Pinned");
    EXPECT_TRUE(key.canForget());
    const std::string firstPin = server.pin();

    // After the server's key changes, the next fetch is refused with a key-changed error and the
    // pin stays the old one.
    server.restartWithNewKey();
    fetch([](WalletState& s) { s.fetchBalance(); });
    ASSERT_TRUE(state().errorMessage());
    EXPECT_NE(state().errorMessage()->find("key has changed"), std::string::npos)
        << *state().errorMessage();
    EXPECT_EQ(key.pin().toStdString(), firstPin) << "a changed key is never taken silently";

    QSignalSpy forgotten(&key, &ServerKeyModel::forgotten);
    // Activating the row emits nothing. The view confirms and then calls forget(), which emits
    // forgotten once.
    settings.activate("settingsForgetServerKey"); // the view confirms first
    EXPECT_EQ(forgotten.count(), 0);
    EXPECT_TRUE(key.forget());
    EXPECT_EQ(forgotten.count(), 1);
    // Forgetting asks for fresh figures at once: that connection pins the new key.
    ASSERT_TRUE(scheduler.runUntil([&] { return state().requestsInFlight() == 0; }));
    settings.refresh();
    EXPECT_EQ(key.pin().toStdString(), server.pin());
    EXPECT_NE(key.pin().toStdString(), firstPin);
    fetch([](WalletState& s) { s.fetchBalance(); });
    // A later fetch succeeds with the new pin, so the figures are not stale.
    EXPECT_FALSE(state().figuresHealth().stale);
}

TEST_F(MenuModelsTest, AConfiguredKeyIsShownButNotForgotten) {
    // The server's own key is given as the configured pin. Its source is Configured, it cannot be
    // forgotten, and the message mentions server_pin.
    ServerKeyPins pins(core->keychain(), server.pin());
    ServerKeyModel key(&pins, server.host(), server.port(), wallet());
    EXPECT_EQ(key.source(), ServerKeyModel::Configured);
    EXPECT_EQ(key.pin().toStdString(), server.pin());
    EXPECT_FALSE(key.canForget());
    EXPECT_FALSE(key.forget());
    EXPECT_NE(key.message().indexOf("server_pin"), -1) << key.message().toStdString();
}

TEST_F(MenuModelsTest, SecurityCenterStatesWhatProtectsThisWallet) {
    // A saved PIN and one fetch that pins the server key. A reader is present but the setting is
    // off, so the biometric row reads Off.
    PinStore(core->defaults()).save("314159");
    fetch([](WalletState& s) { s.fetchBalance(); });
    localAuth.biometrics = true;
    BiometricSetting(core->defaults()).setEnabled(false);
    SecurityCenterModel security;
    const auto row = [&](const char* name) {
        const ToolRow* found = security.row(name);
        EXPECT_TRUE(found) << name;
        return found ? *found : ToolRow{};
    };
    EXPECT_EQ(row("securityBiometric").detail, "Off");
    EXPECT_EQ(row("securityPin").detail, "Salted verifier");
    // The note carries the round count of the stored verifier, 200000 here.
    EXPECT_NE(row("securityPin").note.indexOf("200000 rounds"), -1);
    EXPECT_EQ(row("securityServerKey").detail, "Pinned");
    // The pinned key itself is the note, drawn in a monospace font.
    EXPECT_EQ(row("securityServerKey").note.toStdString(), server.pin());
    EXPECT_TRUE(row("securityServerKey").monoNote);
    EXPECT_EQ(row("securityServer").detail.toStdString(),
              "127.0.0.1:" + std::to_string(server.port()));
    // The profile's file really is private to the account.
    EXPECT_EQ(row("securitySecrets").note,
              SecurityCenterModel::secretsNoteFor(QString::fromStdString(core->profile().dbPath()),
                                                  true));
    EXPECT_EQ(row("securityPrivateKeys").detail, "On the server");

    // Only securityChangePin opens a page; activating securityPin emits nothing.
    QSignalSpy pages(&security, &ToolRowsModel::pageRequested);
    security.activate("securityPin");
    security.activate("securityChangePin");
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toString(), "changePin");
}

TEST_F(MenuModelsTest, ChangePinAsksForTheCurrentPinFirst) {
    PinStore(core->defaults()).save("314159");
    // Uses the fixture's virtual clock, which the scheduler moves.
    ChangePinModel change(scheduler, core->defaults(), clock);
    EXPECT_EQ(change.message(), "Enter your current PIN");
    // Verification happens on the sixth digit with no scheduler step. This entry is wrong in its
    // last digit, so the model stays at Verify, shows the error and shakes.
    press(change, "314150");
    EXPECT_EQ(change.stage(), ChangePinModel::Stage::Verify);
    EXPECT_EQ(change.error(), "Incorrect PIN");
    EXPECT_TRUE(change.shake());
    press(change, "1");
    EXPECT_EQ(change.filledCount(), 6) << "ignored while the wrong entry clears";
    // After clearDelay the wrong entry is cleared and keys count again.
    scheduler.advance(ChangePinModel::clearDelay);
    EXPECT_EQ(change.filledCount(), 0);
    EXPECT_FALSE(change.shake());

    // Choosing a PIN is ignored until the current one is verified.
    change.pinChosen();
    EXPECT_EQ(change.stage(), ChangePinModel::Stage::Verify) << "not before the PIN is verified";
    // The correct PIN moves straight to Choose and clears both the error and the dots.
    press(change, "314159");
    EXPECT_EQ(change.stage(), ChangePinModel::Stage::Choose);
    EXPECT_EQ(change.error(), "");
    EXPECT_EQ(change.filledCount(), 0) << "the digits do not linger";
    change.pinChosen();
    EXPECT_EQ(change.stage(), ChangePinModel::Stage::Done);
}

} // namespace
} // namespace plr::testing

#include "menu_models_test.moc"
