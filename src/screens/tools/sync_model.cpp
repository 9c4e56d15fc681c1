/*
 * Presents the node's chain figures for the Sync Status page as texts, read from the wallet each
 * time a property is read. Every wallet signal that changes one of these figures is forwarded as
 * the single changed signal. appear asks the wallet state to fetch the chain info again. The
 * static ...For functions hold the formatting and status rules, so they can be checked without a
 * wallet.
 */
#include "screens/tools/sync_model.h"

#include "app/wallet_model.h"
#include "screens/tools/node_facts.h"
#include "state/amount_text.h"
#include "state/wallet_state.h"

#include <algorithm>
#include <cmath>

namespace plr {
namespace {
// verificationprogress is an estimate: a node that has every block reports a hair under 1.
constexpr double kSynced = 0.9999;
} // namespace

SyncModel::SyncModel(QObject* parent) : SyncModel(nodefacts::appWallet(), parent) {}

// Without a wallet nothing is connected, and every text falls back to the zero figures.
SyncModel::SyncModel(WalletModel* wallet, QObject* parent) : QObject(parent), wallet_(wallet) {
    if (!wallet_)
        return;
    for (auto signal : {&WalletModel::blockCountChanged, &WalletModel::syncProgressChanged,
                        &WalletModel::connectionsChanged, &WalletModel::chainChanged})
        connect(wallet_, signal, this, &SyncModel::changed);
}

QString SyncModel::blocksText() const {
    return QString::number(wallet_ ? wallet_->blockCount() : 0);
}

QString SyncModel::progressText() const {
    return progressTextFor(wallet_ ? wallet_->syncProgress() : 0);
}

QString SyncModel::peersText() const {
    return QString::number(wallet_ ? wallet_->connections() : 0);
}

QString SyncModel::networkText() const {
    return nodefacts::networkName(wallet_ ? wallet_->chain() : QString());
}

QString SyncModel::statusText() const {
    if (!wallet_)
        return statusTextFor(0, 0, 0);
    return statusTextFor(wallet_->blockCount(), wallet_->syncProgress(), wallet_->connections());
}

void SyncModel::appear() {
    if (wallet_)
        wallet_->state().fetchChainInfo();
}

QString SyncModel::progressTextFor(double progress) {
    if (!std::isfinite(progress))
        return QStringLiteral("\u2014");
    // The node's figure is a fraction; outside 0..1 it can only be noise.
    const double percent = std::clamp(progress, 0.0, 1.0) * 100;
    return QString::fromStdString(decimalText(percent, 2)) + QLatin1Char('%');
}

QString SyncModel::statusTextFor(qint64 blocks, double progress, qint64 connections) {
    // !(progress > 0) is also true for NaN, so a NaN progress with no blocks still reads as
    // waiting.
    if (blocks <= 0 && !(progress > 0))
        return tr("Waiting for the node's first answer.");
    // With kSynced at 0.9999, a progress of 0.99995 counts as up to date, and the peer count then
    // chooses between the two texts.
    if (progress >= kSynced)
        return connections > 0 ? tr("Up to date with the network.")
                               : tr("Up to date with what the node knows; it has no peers now.");
    return tr("The node is still catching up with the network.");
}

} // namespace plr
