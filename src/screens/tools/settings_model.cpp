/*
 * Builds the settings list from the wallet's live figures, the configuration, the defaults store
 * and local authentication, and answers taps on its rows. The constructor connects the wallet's
 * figure signals, the server key model's changed signal and the desktop settings' signals to
 * reload, so the rows are rebuilt whenever a detail changes. refresh also asks the device again
 * about biometrics. The static ...For functions turn single facts into detail texts, and perform
 * maps each row action to a setting change or a signal for the view.
 */
#include "settings_model.h"

#include "access/biometric_setting.h"
#include "access/local_authentication.h"
#include "app/app_services.h"
#include "app/desktop_settings_model.h"
#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "node_facts.h"
#include "platform/config.h"
#include "state/amount_text.h"
#include "state/wallet_core.h"

#include <cmath>

namespace plr {
namespace {

WalletCore* appCore() {
    AppServices* services = AppServices::current();
    return services ? services->core : nullptr;
}

} // namespace

// The store and local authentication come from requireAppServices. The wallet, configuration and
// pins fall back to null when they are absent.
SettingsModel::SettingsModel(QObject* parent)
    : SettingsModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr,
                    appCore() ? &appCore()->config() : nullptr, &requireAppServices().defaults,
                    appCore() ? &appCore()->pins() : nullptr, requireAppServices().localAuth,
                    parent) {}

// serverKey_ takes its host and port from the configuration, or an empty host and port 0 without
// one. It has no Qt parent because it is a member of this object.
SettingsModel::SettingsModel(WalletModel* wallet, const Config* config, DefaultsStore* defaults,
                             ServerKeyPins* pins, LocalAuthentication* localAuth, QObject* parent)
    : ToolRowsModel(parent), wallet_(wallet), config_(config), defaults_(defaults),
      localAuth_(localAuth), serverKey_(pins, config ? config->proxyHost : std::string(),
                                        config ? config->proxyPort : 0, wallet) {
    // Each of these four figures appears in a row detail, so any change to one rebuilds the rows.
    if (wallet_) {
        for (auto signal : {&WalletModel::blockCountChanged, &WalletModel::plrPriceUSDChanged,
                            &WalletModel::connectionsChanged, &WalletModel::chainChanged})
            connect(wallet_, signal, this, &SettingsModel::reload);
    }
    connect(&serverKey_, &ServerKeyModel::changed, this, &SettingsModel::reload);
    // The desktop part needs the store. Without one, the Auto-Lock and Payment Notifications rows
    // are left out of buildRows.
    if (defaults_) {
        desktop_ = std::make_unique<DesktopSettingsModel>(*defaults_);
        connect(desktop_.get(), &DesktopSettingsModel::autoLockChanged, this,
                &SettingsModel::reload);
        connect(desktop_.get(), &DesktopSettingsModel::notificationsEnabledChanged, this,
                &SettingsModel::reload);
    }
    // Calls refresh rather than reload, so biometric availability and the pin are read before the
    // first rows are built.
    refresh();
}

SettingsModel::~SettingsModel() = default;

bool SettingsModel::biometricsEnabled() const {
    // False without a store, whatever the device offers.
    return defaults_ && BiometricSetting(*defaults_).enabled();
}

void SettingsModel::refresh() {
    // A fingerprint reader may have been plugged in or a finger enrolled since.
    const bool available =
        localAuth_ && localAuth_->canEvaluate(LocalAuthentication::Policy::biometrics);
    // deviceChanged fires only when availability flips, so bindings on biometricsAvailable are not
    // re-evaluated for nothing.
    if (available != biometricsAvailable_) {
        biometricsAvailable_ = available;
        emit deviceChanged();
    }
    // If the pin moved, the key model's reload emits changed, which already calls reload here. The
    // explicit reload below still runs, so the other facts are re-read when the pin did not
    // change.
    serverKey_.reload();
    reload();
}

QString SettingsModel::blocksFor(qint64 blocks) {
    return tr("%1 blocks").arg(blocks);
}

// NaN or infinity is shown as decimalText writes it, without a dollar sign. Zero or a negative
// price reads "Not set". A price such as 0.0123 gets "$" before its four-place decimal text.
QString SettingsModel::priceFor(double priceUSD) {
    if (!std::isfinite(priceUSD))
        return QString::fromStdString(decimalText(priceUSD, 4));
    return priceUSD > 0 ? QStringLiteral("$") + QString::fromStdString(decimalText(priceUSD, 4))
                        : tr("Not set");
}

QString SettingsModel::peersFor(qint64 connections) {
    return tr("%1 connected").arg(connections);
}

QString SettingsModel::networkFor(const QString& chain) {
    // The pages' one rule for the name, with the settings list's own word for "no answer yet".
    return chain.isEmpty() ? tr("Not known yet") : nodefacts::networkName(chain);
}

// Puts the pair into a throwaway Config, so the address is formatted by the same nodefacts rule
// the other pages use.
QString SettingsModel::serverFor(const QString& host, int port) {
    Config config;
    config.proxyHost = host.toStdString();
    config.proxyPort = port;
    return nodefacts::nodeAddress(config);
}

QString SettingsModel::biometricFor(bool available, bool enabled) {
    if (!available)
        return tr("Not available");
    return enabled ? tr("On") : tr("Off");
}

// The first field of each row is one of the five section titles below. The seventh field is the
// action string that perform matches; rows with no action there lead nowhere.
std::vector<ToolRow> SettingsModel::buildRows() const {
    const QString wallet = tr("Wallet");
    const QString price = tr("Price");
    const QString network = tr("Network");
    const QString security = tr("Security");
    const QString about = tr("About");
    std::vector<ToolRow> rows;
    rows.push_back({wallet,
                    "arrow.triangle.2.circlepath",
                    tr("Sync Blockchain"),
                    blocksFor(wallet_ ? wallet_->blockCount() : 0),
                    {},
                    "settingsSync",
                    "page:sync"});
    rows.push_back({wallet,
                    "square.and.arrow.down",
                    tr("Import Private Key"),
                    {},
                    {},
                    "settingsImport",
                    "page:import"});
    rows.push_back({price,
                    "dollarsign.circle",
                    tr("PLR Price (USD)"),
                    priceFor(wallet_ ? wallet_->plrPriceUSD() : 0),
                    {},
                    "settingsPrice",
                    "page:price"});
    rows.push_back({network,
                    "network",
                    tr("Peer Nodes"),
                    peersFor(wallet_ ? wallet_->connections() : 0),
                    {},
                    "settingsNodes",
                    "page:nodes"});
    rows.push_back({network,
                    "globe",
                    tr("Network"),
                    networkFor(wallet_ ? wallet_->chain() : ""),
                    {},
                    "settingsNetwork",
                    {}});
    // Without a configuration the Server row is left out, but the Forget server key row below
    // stays.
    if (config_)
        rows.push_back({network,
                        "server.rack",
                        tr("Server"),
                        serverFor(QString::fromStdString(config_->proxyHost), config_->proxyPort),
                        {},
                        "settingsServer",
                        {}});
    rows.push_back({network,
                    "key.fill",
                    tr("Forget server key"),
                    serverKey_.stateText(),
                    {},
                    "settingsForgetServerKey",
                    // Open whatever the key's state: the confirmation explains it.
                    "forgetServerKey"});
    // The extra last field is true only when biometrics are available and a store exists to hold
    // the choice that toggleBiometric writes.
    rows.push_back({security,
                    "faceid",
                    tr("Biometric Auth"),
                    biometricFor(biometricsAvailable_, biometricsEnabled()),
                    {},
                    "settingsBiometric",
                    "toggleBiometric",
                    biometricsAvailable_ && defaults_});
    if (desktop_) {
        rows.push_back({security, "clock.fill", tr("Auto-Lock"), desktop_->autoLockText(),
                        tr("Locks the wallet after this long without input, and when the "
                           "desktop session locks. Tap for the next choice."),
                        "settingsAutoLock", "nextAutoLock"});
        rows.push_back({security, "bell.fill", tr("Payment Notifications"),
                        desktop_->notificationsEnabled() ? tr("On") : tr("Off"),
                        tr("A desktop notice for each payment received while the window is "
                           "in the background."),
                        "settingsNotifications", "toggleNotifications"});
    }
    rows.push_back({security,
                    "lock.rotation",
                    tr("Change PIN"),
                    {},
                    {},
                    "settingsChangePin",
                    "page:changePin"});
    rows.push_back({security,
                    "shield.fill",
                    tr("Security Center"),
                    {},
                    {},
                    "settingsSecurity",
                    "page:security"});
    rows.push_back(
        {about, "info.circle", tr("About PelorinCore v1"), {}, {}, "settingsAbout", "page:about"});
    rows.push_back(
        {about, "hand.raised.fill", tr("Privacy Policy"), {}, {}, "settingsLegal", "page:legal"});
    return rows;
}

void SettingsModel::perform(const QString& action) {
    // deviceChanged is emitted by hand because refresh emits it only when availability changes,
    // and biometricsEnabled notifies through that same signal.
    if (action == QLatin1String("toggleBiometric") && defaults_) {
        BiometricSetting(*defaults_).setEnabled(!biometricsEnabled());
        emit deviceChanged();
        reload();
    } else if (action == QLatin1String("nextAutoLock") && desktop_) {
        // Steps through the choices and wraps around: with four choices, index 3 goes back to 0.
        // The desktop model's autoLockChanged then triggers reload.
        const int choices = int(DesktopSettingsModel::autoLockChoices().size());
        desktop_->setAutoLockIndex((desktop_->autoLockIndex() + 1) % choices);
    } else if (action == QLatin1String("toggleNotifications") && desktop_) {
        desktop_->setNotificationsEnabled(!desktop_->notificationsEnabled());
    } else if (action == QLatin1String("forgetServerKey")) {
        emit forgetServerKeyRequested();
    }
}

} // namespace plr
