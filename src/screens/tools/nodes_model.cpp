/*
 * Backs the Nodes page. The proxy address and DNS seeds are taken once from the configuration, and
 * the peer count and network name are read live from the wallet model. Changes to the wallet's
 * connections or chain re-emit changed, which refreshes all three live properties. appear asks the
 * wallet state to fetch peers.
 */
#include "screens/tools/nodes_model.h"

#include "app/wallet_model.h"
#include "platform/config.h"
#include "screens/tools/node_facts.h"
#include "state/wallet_state.h"

namespace plr {

NodesModel::NodesModel(QObject* parent)
    : NodesModel(nodefacts::appWallet(), nodefacts::appConfig(), parent) {}

NodesModel::NodesModel(WalletModel* wallet, const Config& config, QObject* parent)
    : QObject(parent), wallet_(wallet), address_(nodefacts::nodeAddress(config)) {
    // Shown exactly as configured: nothing is resolved or contacted.
    for (const auto& seed : config.dnsSeeds)
        dnsSeeds_.append(QString::fromStdString(seed));
    // Without a wallet the live texts fall back to "0" peers and the dash as the network name.
    if (!wallet_)
        return;
    connect(wallet_, &WalletModel::connectionsChanged, this, &NodesModel::changed);
    connect(wallet_, &WalletModel::chainChanged, this, &NodesModel::changed);
}

QString NodesModel::peersText() const {
    return QString::number(wallet_ ? wallet_->connections() : 0);
}

QString NodesModel::networkText() const {
    return nodefacts::networkName(wallet_ ? wallet_->chain() : QString());
}

QString NodesModel::parametersNote() const {
    return parametersNoteFor(wallet_ ? wallet_->chain() : QString());
}

void NodesModel::appear() {
    if (wallet_)
        wallet_->state().fetchPeers();
}

// An empty chain, before the node answers, and the main network need no note. For example, "test"
// gives "...this node runs on Testnet."
QString NodesModel::parametersNoteFor(const QString& chain) {
    if (chain.isEmpty() || chain == QLatin1String("main"))
        return {};
    return tr("These are the parameters of the PLR main network; this node runs on %1.")
        .arg(nodefacts::networkName(chain));
}

} // namespace plr
