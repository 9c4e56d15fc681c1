#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plr {

// Decode-only shapes of the node's answers. Keys match byte for byte; a required member must be
// present and non-null; an optional one may be absent or null. Any error fails the whole answer.

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RPCError {
    int64_t code = 0;
    std::string message;
};

struct WalletInfo {
    double balance = 0;
    std::optional<double> unconfirmedBalance; // "unconfirmed_balance"
    std::optional<int64_t> txCount;           // "txcount"
};

struct BlockchainInfo {
    std::string chain;
    int64_t blocks = 0;
    int64_t headers = 0;
    std::string bestblockhash;
    double verificationprogress = 0;
};

struct NetworkInfo {
    int64_t version = 0;
    std::string subversion;
    int64_t connections = 0;
};

struct PeerInfo {
    std::string addr;
    std::optional<std::string> addrlocal;
    std::optional<std::string> services;
    std::optional<bool> relaytxes;
    std::optional<int64_t> version;
    std::optional<std::string> subver;
    std::optional<bool> inbound;
    std::optional<int64_t> synced_headers;
    std::optional<int64_t> synced_blocks;
    std::optional<double> pingtime;
    std::optional<double> minping;
    std::optional<int64_t> bytessent;
    std::optional<int64_t> bytesrecv;
    std::optional<int64_t> conntime;

    bool operator==(const PeerInfo&) const = default;
};

struct Transaction {
    std::string category;
    double amount = 0;
    int64_t confirmations = 0;
    int64_t time = 0;
    std::optional<std::string> address;
    std::string txid;            // identity
    std::optional<double> fee;   // sends only
    std::optional<int64_t> vout; // tells apart entries of one transaction
    bool operator==(const Transaction&) const = default;
};

template <class T> struct RPCResponse {
    std::optional<T> result; // null counts as absent
    std::optional<RPCError> error;
    std::optional<int64_t> id;
};

// Decoders, one per result type. Each throws DecodeError naming the offending member.
// T is one of the records above, std::vector<Transaction>, std::string, or
// std::optional<std::string> (an optional text result: null is "absent").
template <class T> T decodeValue(const nlohmann::json& json);

// Parses and decodes a whole answer body. Throws DecodeError (also for text that is not JSON).
template <class T> RPCResponse<T> decodeResponse(std::string_view body);

} // namespace plr
