#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Methods that change nothing on the node: all a shared pair may call unless configured.
bool isReadOnlyMethod(std::string_view method);

// "addnode" reaches the node only as [PEER, "onetry"] with PEER on the seed list: any other
// form would let a caller make the node connect anywhere, or keep or drop peers for good.
bool addnodeAllowed(const nlohmann::json& params, const std::vector<std::string>& seedPeers);

} // namespace plr::proxy
