#pragma once

#include "screens/wallet/main_tabs_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

class PelorinApp;
class WalletModel;

// The main tab screen: which tab is selected, the scanner sheet, the address handed to Send
// (from a payment link or a scan), and the refresh cycle that runs while the screen is shown.
class MainViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool showScanner READ showScanner NOTIFY showScannerChanged)
    Q_PROPERTY(QString scannedAddress READ scannedAddress WRITE setScannedAddress NOTIFY
                   scannedAddressChanged)
    Q_PROPERTY(plr::MainTabsModel* tabs READ tabs CONSTANT)

public:
    enum Tab { Home = MainTabsModel::Home, Send, Receive, History, Scan };
    Q_ENUM(Tab)

    // From QML: the running PelorinApp.
    explicit MainViewModel(QObject* parent = nullptr);
    MainViewModel(PelorinApp& app, QObject* parent = nullptr);
    ~MainViewModel() override;

    Tab selectedTab() const { return selectedTab_; }
    // Selecting Scan opens the scanner over the Send tab instead.
    void setSelectedTab(Tab tab);
    bool showScanner() const { return showScanner_; }
    QString scannedAddress() const { return scannedAddress_; }
    void setScannedAddress(const QString& address);
    MainTabsModel* tabs() { return &tabs_; }

    // The screen came into view: take any pending address, start polling the node.
    Q_INVOKABLE void appear();
    // The screen left: polling stops until it appears again.
    Q_INVOKABLE void disappear();
    // The scanner read `code`.
    Q_INVOKABLE void handleScan(const QString& code);
    // The scanner sheet closed without a result.
    Q_INVOKABLE void dismissScanner();
    // Asks the node for fresh figures now (pull to refresh, F5).
    Q_INVOKABLE void refresh();

signals:
    void selectedTabChanged();
    void showScannerChanged();
    void scannedAddressChanged();

private:
    void applyPendingAddress();
    void applyHistoryRequest();
    void setShowScanner(bool show);
    WalletModel* wallet() const;

    QPointer<PelorinApp> app_;
    MainTabsModel tabs_;
    Tab selectedTab_ = Home;
    bool showScanner_ = false;
    QString scannedAddress_;
    bool shown_ = false;
};

} // namespace plr
