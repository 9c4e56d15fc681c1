/*
 * Lists the side menu's rows under a header showing the wallet's balance and receive address. Each
 * row carries an action string: "tab:N" for a main tab, "page:..." for a tools page, "url:..." for
 * a configured link, or "lock". perform hides the menu and turns the tab, url and lock actions
 * into signals or an opened link. The header texts are computed on each read, and headerChanged
 * follows the wallet's balance and address signals. The two links are read from the configuration
 * once, at construction.
 */
#include "side_menu_model.h"

#include "app/app_services.h"
#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "platform/config.h"
#include "screens/wallet/main_view_model.h"
#include "state/amount_text.h"
#include "state/wallet_core.h"

#include <QDesktopServices>
#include <QUrl>

namespace plr {
namespace {

const Config* appConfig() {
    AppServices* services = AppServices::current();
    return services && services->core ? &services->core->config() : nullptr;
}

// Example: a tab whose enum value is 2 gives "tab:2". perform reads the number back after the
// four-character prefix.
QString tabAction(MainViewModel::Tab tab) {
    return QStringLiteral("tab:%1").arg(static_cast<int>(tab));
}

} // namespace

SideMenuModel::SideMenuModel(QObject* parent)
    : SideMenuModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr, appConfig(),
                    parent) {}

SideMenuModel::SideMenuModel(WalletModel* wallet, const Config* config, QObject* parent)
    : ToolRowsModel(parent), wallet_(wallet) {
    // Without a configuration both links stay empty, so their rows are left out.
    if (config) {
        supportUrl_ = QString::fromStdString(config->supportUrl);
        reviewUrl_ = QString::fromStdString(config->reviewUrl);
    }
    if (wallet_) {
        connect(wallet_, &WalletModel::balanceChanged, this, &SideMenuModel::headerChanged);
        connect(wallet_, &WalletModel::receiveAddressChanged, this, &SideMenuModel::headerChanged);
    }
    // The rows depend only on the links fixed above, and no signal here rebuilds them later.
    reload();
}

void SideMenuModel::setShowing(bool showing) {
    // Emits only on a real change, so QML writing back the same value does not loop through its
    // binding.
    if (showing_ == showing)
        return;
    showing_ = showing;
    emit showingChanged();
}

QString SideMenuModel::balanceText() const {
    return balanceFor(wallet_ ? wallet_->balance() : 0);
}

QString SideMenuModel::addressText() const {
    return addressFor(wallet_ ? wallet_->receiveAddress() : QString());
}

// coinText formats the amount, and the unit is appended through the translation, so each language
// places it.
QString SideMenuModel::balanceFor(double balance) {
    return tr("%1 PLR").arg(QString::fromStdString(coinText(balance)));
}

QString SideMenuModel::addressFor(const QString& receiveAddress) {
    // An empty address means the wallet has not given one yet, or there is no wallet.
    return receiveAddress.isEmpty() ? tr("Loading…") : receiveAddress;
}

std::vector<ToolRow> SideMenuModel::buildRows() const {
    const QString wallet = tr("WALLET");
    const QString tools = tr("TOOLS");
    const QString support = tr("SUPPORT");
    using Tab = MainViewModel::Tab;
    std::vector<ToolRow> rows = {
        {wallet, "house.fill", tr("Home"), {}, {}, "menuHome", tabAction(Tab::Home)},
        {wallet, "arrow.up.circle.fill", tr("Send PLR"), {}, {}, "menuSend", tabAction(Tab::Send)},
        {wallet,
         "arrow.down.circle.fill",
         tr("Receive PLR"),
         {},
         {},
         "menuReceive",
         tabAction(Tab::Receive)},
        {wallet,
         "clock.fill",
         tr("Transactions"),
         {},
         {},
         "menuTransactions",
         tabAction(Tab::History)},
        // The scanner lives on the Scan tab, which opens it over Send.
        {wallet, "qrcode.viewfinder", tr("Scan QR Code"), {}, {}, "menuScan", tabAction(Tab::Scan)},
        {wallet, "hand.raised.fill", tr("Privacy Policy"), {}, {}, "menuPrivacy", "page:legal"},
        {tools, "gear", tr("Settings"), {}, {}, "menuSettings", "page:settings"},
        {tools, "shield.fill", tr("Security Center"), {}, {}, "menuSecurity", "page:security"},
        {tools,
         "square.and.arrow.down",
         tr("Import Private Key"),
         {},
         {},
         "menuImport",
         "page:import"},
        {tools,
         "arrow.triangle.2.circlepath",
         tr("Sync Blockchain"),
         {},
         {},
         "menuSync",
         "page:sync"},
        {tools, "network", tr("Peer Nodes"), {}, {}, "menuNodes", "page:nodes"},
        {support, "info.circle.fill", tr("About"), {}, {}, "menuAbout", "page:about"},
    };
    // A row that leads nowhere is not shown at all.
    if (!supportUrl_.isEmpty())
        rows.push_back({support,
                        "questionmark.circle",
                        tr("Customer Support"),
                        {},
                        {},
                        "menuSupport",
                        "url:" + supportUrl_});
    if (!reviewUrl_.isEmpty())
        rows.push_back({support,
                        "star.fill",
                        tr("Leave a Review"),
                        {},
                        {},
                        "menuReview",
                        "url:" + reviewUrl_});
    rows.push_back({support, "lock.fill", tr("Lock Wallet"), {}, {}, "menuLock", "lock"});
    return rows;
}

void SideMenuModel::perform(const QString& action) {
    // Every row that does not open a page closes the menu first.
    setShowing(false);
    // mid(4) drops the four-character prefix: "tab:3" emits 3, and "url:" plus a link opens that
    // link. StrictMode leaves malformed text as an invalid QUrl instead of correcting it. Page
    // actions match no branch, so for them the menu is only hidden.
    if (action.startsWith(QLatin1String("tab:")))
        emit tabRequested(action.mid(4).toInt());
    else if (action.startsWith(QLatin1String("url:")))
        QDesktopServices::openUrl(QUrl(action.mid(4), QUrl::StrictMode));
    else if (action == QLatin1String("lock"))
        emit lockRequested();
}

} // namespace plr
