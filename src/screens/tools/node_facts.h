#pragma once

#include <QString>

namespace plr {

class PelorinApp;
class WalletModel;
struct Config;

// What the tools pages say about the node: from the configuration and the node's own answers,
// never from fixed texts.
namespace nodefacts {

// The proxy as the client dials it: "host:port", an IPv6 literal bracketed.
QString nodeAddress(const Config& config);

// The node's network by its "getblockchaininfo" chain name: "Mainnet", "Testnet", "Regtest",
// "Signet"; an unknown name as the node gave it (shortened); "—" before the node answered.
QString networkName(const QString& chain);

// The running app's wallet and configuration; an empty configuration where there is no core.
WalletModel* appWallet();
const Config& appConfig();

} // namespace nodefacts
} // namespace plr
