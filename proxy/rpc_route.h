#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plr::proxy {

// Where a JSON-RPC POST goes: "/" is the node, "/wallet/NAME" and "/wallet/NAME/" a wallet.
struct RpcRoute {
    bool wallet = false;
    std::string walletName; // may be empty ("/wallet/"); no pair is allowed on such a wallet

    // The node's path. The node itself rejects "/wallet/NAME/", so the slash is dropped.
    std::string nodePath() const { return wallet ? "/wallet/" + walletName : "/"; }
};

std::optional<RpcRoute> parseRpcRoute(std::string_view path);

bool isNodeMethod(std::string_view method);
bool isWalletMethod(std::string_view method);
// Methods that spend or change the wallet: sent to the node at most once.
bool changesWallet(std::string_view method);

} // namespace plr::proxy
