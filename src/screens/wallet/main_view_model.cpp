/*
 * Holds the main screen's selected tab, scanner visibility and scanned address, and applies
 * app-wide requests when the screen shows. appear and disappear bracket the wallet's periodic
 * refreshing. App signals for a pending send address or a history request act at once only while
 * the screen is shown; otherwise they wait for the next appear. Scan is never kept as the selected
 * tab: choosing it opens the scanner and selects Send.
 */
#include "screens/wallet/main_view_model.h"

#include "app/pelorin_app.h"
#include "app/wallet_model.h"

namespace plr {

// Dereferences the current app, so one must exist whenever this constructor is used.
MainViewModel::MainViewModel(QObject* parent) : MainViewModel(*PelorinApp::current(), parent) {}

MainViewModel::MainViewModel(PelorinApp& app, QObject* parent) : QObject(parent), app_(&app) {
    connect(&app, &PelorinApp::pendingSendAddressChanged, this, [this] {
        // A link that arrives while the screen shows goes to Send at once.
        if (shown_)
            applyPendingAddress();
    });
    connect(&app, &PelorinApp::historyRequested, this, [this] {
        if (shown_)
            applyHistoryRequest();
    });
}

MainViewModel::~MainViewModel() {
    // If destroyed while shown, this stops the refreshing that appear started.
    if (shown_)
        disappear();
}

void MainViewModel::setSelectedTab(Tab tab) {
    // Example: choosing Scan while on Home shows the scanner and switches the tab to Send.
    if (tab == Scan) {
        setShowScanner(true);
        tab = Send;
        // Always notify, so a tab bar that moved to Scan on its own is put back on Send.
        selectedTab_ = tab;
        emit selectedTabChanged();
        return;
    }
    if (tab == selectedTab_)
        return;
    selectedTab_ = tab;
    emit selectedTabChanged();
}

void MainViewModel::setScannedAddress(const QString& address) {
    if (address == scannedAddress_)
        return;
    scannedAddress_ = address;
    emit scannedAddressChanged();
}

void MainViewModel::appear() {
    if (shown_)
        return;
    shown_ = true;
    // Requests that arrived while the screen was hidden are applied now, before refreshing starts.
    applyPendingAddress();
    applyHistoryRequest();
    if (auto* model = wallet())
        model->startRefreshing();
}

void MainViewModel::disappear() {
    if (!shown_)
        return;
    shown_ = false;
    if (auto* model = wallet())
        model->stopRefreshing();
}

void MainViewModel::handleScan(const QString& code) {
    // Sets the address first, so Send already shows it when the tab switches.
    setScannedAddress(code);
    setShowScanner(false);
    setSelectedTab(Send);
}

void MainViewModel::dismissScanner() {
    setShowScanner(false);
}

void MainViewModel::refresh() {
    // Refreshes only while the screen is shown.
    if (auto* model = wallet(); model && shown_)
        model->refresh();
}

void MainViewModel::applyPendingAddress() {
    if (!app_)
        return;
    const QString pending = app_->pendingSendAddress();
    if (pending.isEmpty())
        return;
    setScannedAddress(pending);
    // Clears the pending address so that it is applied only once.
    app_->setPendingSendAddress(QString());
    setSelectedTab(Send);
}

void MainViewModel::applyHistoryRequest() {
    // Only when the app hands over a history request does the scanner close and History open.
    if (!app_ || !app_->takeHistoryRequest())
        return;
    setShowScanner(false);
    setSelectedTab(History);
}

void MainViewModel::setShowScanner(bool show) {
    if (show == showScanner_)
        return;
    showScanner_ = show;
    emit showScannerChanged();
}

WalletModel* MainViewModel::wallet() const {
    return app_ ? app_->wallet() : nullptr;
}

} // namespace plr
