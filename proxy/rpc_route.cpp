/*
 * Turns a request path into an RpcRoute and sorts method names into node, wallet, read-only and
 * wallet-changing sets. Every check is an exact, case-sensitive match against a fixed list.
 */
#include "rpc_route.h"

#include <algorithm>
#include <array>

namespace plr::proxy {

std::optional<RpcRoute> parseRpcRoute(std::string_view path) {
    if (path == "/")
        return RpcRoute{};
    constexpr std::string_view prefix = "/wallet/";
    // The prefix is matched literally, so "/wallet" without its trailing slash, or any other path
    // but "/", yields nullopt.
    if (path.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view name = path.substr(prefix.size());
    // Only one trailing slash is dropped: "/wallet/a/" routes to "a", while "/wallet/a//" keeps a
    // slash and is refused below. "/wallet/" gives an empty name.
    if (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    // A nested path such as "/wallet/a/b" is refused rather than taken as wallet "a".
    if (name.find('/') != std::string_view::npos)
        return std::nullopt;
    return RpcRoute{true, std::string(name)};
}

bool isNodeMethod(std::string_view method) {
    static constexpr std::array<std::string_view, 3> methods = {"getblockchaininfo",
                                                                "getnetworkinfo", "addnode"};
    return std::find(methods.begin(), methods.end(), method) != methods.end();
}

bool changesWallet(std::string_view method) {
    return method == "sendtoaddress" || method == "importprivkey" || method == "getnewaddress";
}

bool isReadOnlyMethod(std::string_view method) {
    return method == "getwalletinfo" || method == "listtransactions" ||
           method == "getblockchaininfo" || method == "getnetworkinfo";
}

bool addnodeAllowed(const nlohmann::json& params, const std::vector<std::string>& seedPeers) {
    // A second element that is not exactly the string "onetry", a third element, or a non-string
    // peer refuses the call. The peer must then equal a seed entry byte for byte.
    if (!params.is_array() || params.size() != 2 || !params[0].is_string() || params[1] != "onetry")
        return false;
    const auto& peer = params[0].get_ref<const std::string&>();
    return std::find(seedPeers.begin(), seedPeers.end(), peer) != seedPeers.end();
}

bool isWalletMethod(std::string_view method) {
    static constexpr std::array<std::string_view, 5> methods = {
        "getwalletinfo", "listtransactions", "getnewaddress", "sendtoaddress", "importprivkey"};
    return std::find(methods.begin(), methods.end(), method) != methods.end();
}

} // namespace plr::proxy
