/*
 * Reads the key pinned for the configured host and port from ServerKeyPins and keeps a copy of it
 * with its source, so QML can read the pin, a short state text and a confirmation message. reload
 * re-reads the pins and emits changed only when the pin or its source differs. forget removes a
 * first-use pin and reloads. On success it emits forgotten and asks the wallet to refresh, so the
 * next connection pins the key it is offered.
 */
#include "server_key_model.h"

#include "app/app_services.h"
#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "net/server_key_pins.h"
#include "state/wallet_core.h"

namespace plr {
namespace {

WalletCore* appCore() {
    AppServices* services = AppServices::current();
    return services ? services->core : nullptr;
}

} // namespace

// Each part is looked up once, at construction. With no core the model holds null pins, an empty
// host and port 0, and it reads as not pinned.
ServerKeyModel::ServerKeyModel(QObject* parent)
    : ServerKeyModel(appCore() ? &appCore()->pins() : nullptr,
                     appCore() ? appCore()->config().proxyHost : std::string(),
                     appCore() ? appCore()->config().proxyPort : 0,
                     PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr, parent) {}

ServerKeyModel::ServerKeyModel(ServerKeyPins* pins, std::string host, int port, WalletModel* wallet,
                               QObject* parent)
    : QObject(parent), pins_(pins), host_(std::move(host)), port_(port), wallet_(wallet) {
    // Loads the pin now, so the properties are right before any view reads them.
    reload();
}

QString ServerKeyModel::server() const {
    // IPv6 literals keep their brackets, as in a link.
    const QString host = QString::fromStdString(host_);
    // Example: host "::1" and port 8332 give "[::1]:8332", while host "example.org" gives
    // "example.org:8332".
    return (host.contains(u':') ? "[" + host + "]" : host) + ":" + QString::number(port_);
}

void ServerKeyModel::reload() {
    QString pin;
    Source source = None;
    if (pins_) {
        if (auto expected = pins_->expectedPin(host_, port_)) {
            pin = QString::fromStdString(*expected);
            // Any pin set by the configuration makes the source Configured; otherwise the pin was
            // stored on first use.
            source = pins_->hasConfiguredPin() ? Configured : FirstUse;
        }
    }
    // Skips the signal when nothing moved, so listeners such as SettingsModel, which rebuild on
    // changed, are not woken for nothing.
    if (pin == pin_ && source == source_)
        return;
    pin_ = pin;
    source_ = source;
    emit changed();
}

QString ServerKeyModel::stateFor(Source source) {
    switch (source) {
    case FirstUse:
        return tr("Pinned");
    case Configured:
        return tr("Configured");
    case None:
        break;
    }
    return tr("Not pinned yet");
}

QString ServerKeyModel::message() const {
    switch (source_) {
    case FirstUse:
        return tr("The wallet trusts only this key for %1. Forget it only if the server's "
                  "operator has changed the key: the next connection then trusts whatever key "
                  "it is offered.")
            .arg(server());
    case Configured:
        return tr("The configuration sets the key trusted for %1 (server_pin); change it there.")
            .arg(server());
    case None:
        break;
    }
    return tr("No key is pinned for %1 yet: the next connection pins the key it is offered.")
        .arg(server());
}

bool ServerKeyModel::forget() {
    // A configured pin, or no pin at all, is refused before the store is touched, and the call
    // returns false.
    if (!pins_ || !canForget())
        return false;
    const bool removed = pins_->forget(host_, port_);
    // Reloads even when nothing was removed, so the model matches the store either way.
    reload();
    if (removed) {
        emit forgotten();
        // wallet_ is a QPointer, so a wallet that has been deleted since construction is skipped
        // here.
        if (wallet_)
            wallet_->refresh();
    }
    return removed;
}

} // namespace plr
