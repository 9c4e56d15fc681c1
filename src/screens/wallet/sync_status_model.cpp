/*
 * Drives the connection indicator from the wallet's peer count. Every property is derived on read
 * and announced through one changed signal, which is relayed from connectionsChanged.
 */
#include "screens/wallet/sync_status_model.h"

#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "ui/plr_color.h"

namespace plr {

SyncStatusModel::SyncStatusModel(QObject* parent)
    : SyncStatusModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr, parent) {}

SyncStatusModel::SyncStatusModel(WalletModel* wallet, QObject* parent)
    : QObject(parent), wallet_(wallet) {
    // Without a wallet nothing is connected, so changed never fires.
    if (wallet_)
        connect(wallet_, &WalletModel::connectionsChanged, this, &SyncStatusModel::changed);
}

bool SyncStatusModel::connected() const {
    return wallet_ && wallet_->connections() > 0;
}

QString SyncStatusModel::text() const {
    return textFor(wallet_ ? wallet_->connections() : 0);
}

QColor SyncStatusModel::tint() const {
    return connected() ? PLRColor::green() : PLRColor::red();
}

QString SyncStatusModel::textFor(qint64 connections) {
    // Zero or a negative count reads as not connected, and textFor(3) gives "Connected  •  3
    // peers".
    if (connections <= 0)
        return tr("Not Connected");
    // The plural is fixed: one peer also reads "peers".
    return tr("Connected  •  %1 peers").arg(connections);
}

} // namespace plr
