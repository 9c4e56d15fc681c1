/*
 * Implements the application singleton. The constructor records the instance in a file-level
 * pointer, and both current() and QML's create() hand that pointer out, so QML uses the object the
 * program built instead of making its own. The setters for the pending send address and the
 * unlocked flag emit only on a real change, and openLink feeds the first of them through
 * paymentLinkAddress. A history request is a flag plus a signal, and takeHistoryRequest consumes
 * the flag once.
 */
#include "app/pelorin_app.h"

#include "app/payment_link.h"
#include "state/wallet_core.h"

#include <QJSEngine>

#include <type_traits>
#include <utility>

namespace plr {
namespace {
// The most recently constructed instance. Only that same instance's destructor clears it.
PelorinApp* g_current = nullptr;
}

PelorinApp::PelorinApp(std::unique_ptr<WalletCore> core, QObject* parent)
    : QObject(parent), core_(std::move(core)) {
    // With a null core no model is made, so wallet() returns null.
    if (core_)
        wallet_ = new WalletModel(core_->walletPtr(), this);
    g_current = this;
}

PelorinApp::~PelorinApp() {
    if (g_current == this)
        g_current = nullptr;
    // The model observes the store that the core owns: it goes first.
    delete wallet_;
    wallet_ = nullptr;
}

PelorinApp* PelorinApp::current() {
    return g_current;
}

PelorinApp* PelorinApp::create(QQmlEngine*, QJSEngine*) {
    Q_ASSERT(g_current);
    // Keeps the QML engine from deleting the object it is handed, because the program owns it.
    QJSEngine::setObjectOwnership(g_current, QJSEngine::CppOwnership);
    return g_current;
}

void PelorinApp::setPendingSendAddress(const QString& address) {
    if (address == pendingSendAddress_)
        return;
    pendingSendAddress_ = address;
    emit pendingSendAddressChanged();
}

void PelorinApp::openLink(const QString& link) {
    const QString address = paymentLinkAddress(link);
    if (!address.isEmpty())
        setPendingSendAddress(address);
}

void PelorinApp::setWalletUnlocked(bool unlocked) {
    if (unlocked == walletUnlocked_)
        return;
    walletUnlocked_ = unlocked;
    emit walletUnlockedChanged(unlocked);
}

void PelorinApp::requestHistory() {
    historyPending_ = true;
    emit historyRequested();
}

bool PelorinApp::takeHistoryRequest() {
    // Returns whether a request was pending and clears it, so two calls after one request give
    // true and then false.
    return std::exchange(historyPending_, false);
}

static_assert(!std::is_default_constructible_v<PelorinApp>);

QString PelorinApp::keychainStore() const {
    return core_ ? QString::fromLatin1(keychainKindName(core_->keychain().kind())) : QString();
}

QString PelorinApp::keychainStoreText() const {
    if (!core_)
        return {};
    return core_->keychain().kind() == KeychainKind::secretService
               ? tr("Secrets are kept in your login keyring (Secret Service).")
               : tr("No login keyring is available: secrets are kept in the profile file, "
                    "readable only by your account.");
}

} // namespace plr
