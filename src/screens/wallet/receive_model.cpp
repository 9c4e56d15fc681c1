/*
 * Backs the Receive screen. The address is read from the wallet on each access, and the wallet's
 * address signal is relayed. Copying counts the "Copied!" timers that are still live on the
 * scheduler.
 */
#include "screens/wallet/receive_model.h"

#include "app/app_services.h"
#include "app/pelorin_app.h"
#include "app/wallet_model.h"
#include "platform/scheduler.h"
#include "state/wallet_state.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plr {
// With no running app the wallet is null, so the address stays empty and busy stays true.
ReceiveModel::ReceiveModel(QObject* parent)
    : ReceiveModel(PelorinApp::current() ? PelorinApp::current()->wallet() : nullptr,
                   appScheduler(), parent) {}

ReceiveModel::ReceiveModel(WalletModel* wallet, Scheduler& scheduler, QObject* parent)
    : QObject(parent), wallet_(wallet), scheduler_(scheduler) {
    if (wallet)
        connect(wallet, &WalletModel::receiveAddressChanged, this, &ReceiveModel::addressChanged);
}

QString ReceiveModel::address() const {
    return wallet_ ? wallet_->receiveAddress() : QString();
}

void ReceiveModel::copyAddress() {
    const QString text = address();
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    // Take two copies 1 s apart: copies_ goes from 0 to 1 (signal), then to 2. At 2 s it drops to
    // 1, and at 3 s it drops to 0 (signal).
    if (copies_++ == 0)
        emit copiedChanged();
    scheduler_.postAfter(copiedDuration, [self = QPointer(this)] {
        if (self && --self->copies_ == 0)
            emit self->copiedChanged();
    });
}

void ReceiveModel::generateNewAddress() {
    if (!wallet_)
        return;
    WalletState& state = wallet_->state();
    state.setReceiveAddress("");
    state.fetchReceiveAddress();
}

} // namespace plr
