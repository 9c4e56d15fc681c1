/*
 * Decodes the node's JSON-RPC answers into the records of records.h, checking each member's
 * presence and type by hand. decodeResponse parses the body, decodeDocument splits it into result,
 * error and id, and each decodeAt specialization reads one record through required and optional.
 * These pass a Path of parent links down the tree, and fail turns it into text only on failure, so
 * a message can name a member as result[2].txid. Every failure, including the JSON library's own
 * exceptions, leaves as a DecodeError; the macro at the end instantiates both public templates for
 * each supported result type.
 */
#include "net/records.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace plr {
namespace {

using json = nlohmann::json;

// Where a value sits in the answer; turned into text only when something fails.
struct Path {
    // Each Path points at the Path it was made from, so it must not outlive that caller's frame;
    // required, optional and the list decoder only pass paths down the call stack.
    const Path* parent = nullptr;
    const char* key = nullptr;
    size_t index = 0;

    Path member(const char* name) const { return Path{this, name, 0}; }
    Path element(size_t i) const { return Path{this, nullptr, i}; }

    // Joins the chain from the root: the root's empty key is skipped, members join with dots and
    // elements take brackets, so root.member("result").element(2).member("txid") reads
    // result[2].txid.
    std::string text() const {
        if (!parent)
            return key ? key : "";
        std::string base = parent->text();
        if (key)
            return base.empty() ? key : base + "." + key;
        return base + "[" + std::to_string(index) + "]";
    }
};

// The document itself, whose path text is empty, is named "the value"; any other place is quoted,
// giving for example: "result.blocks" is missing.
[[noreturn]] void fail(const Path& path, const std::string& problem) {
    const std::string where = path.text();
    throw DecodeError("The server's answer could not be read: " +
                      (where.empty() ? "the value" : "\"" + where + "\"") + " " + problem);
}

// Signed and unsigned integers both fall to the default and read as "a number"; only a float is
// called fractional.
const char* kindOf(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "a list";
    case json::value_t::string:
        return "text";
    case json::value_t::boolean:
        return "a truth value";
    case json::value_t::number_float:
        return "a fractional number";
    default:
        return "a number";
    }
}

[[noreturn]] void wrongType(const Path& path, const char* want, const json& got) {
    fail(path, std::string("must be ") + want + ", not " + kindOf(got));
}

// Accepts three number forms and refuses everything else through wrongType, so true or "5" fail as
// not a 64-bit whole number.
int64_t asInteger(const json& value, const Path& path) {
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        // Anything up to 2^63 - 1 converts unchanged; 9223372036854775808 (2^63) fails here.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            fail(path, "does not fit a 64-bit integer");
        return static_cast<int64_t>(u);
    }
    if (value.is_number_float()) {
        // The node writes some counts as 3.0 or 1e2: a whole number is one however it is written.
        // Only while it is exact as a double, though: beyond 2^53 the text may have been rounded
        // (-9223372036854775809 reads as -2^63), so the value read is not the value written.
        constexpr double kExact = 9007199254740991.0; // 2^53 - 1
        const double d = value.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d))
            fail(path, "must be a whole number");
        // With the checks above, 3.0 and 1e2 give 3 and 100, 2.5 fails as not whole, and 1e16
        // fails as too large; the bound also keeps the cast below within int64_t.
        if (d < -kExact || d > kExact)
            fail(path, "is too large to be exact in this form");
        return static_cast<int64_t>(d);
    }
    wrongType(path, "a 64-bit whole number", value);
}

// Integers are read as doubles as well, so a balance written as 5 decodes as 5.0.
double asDouble(const json& value, const Path& path) {
    if (!value.is_number())
        wrongType(path, "a number", value);
    const double d = value.get<double>();
    if (!std::isfinite(d))
        fail(path, "does not fit a double");
    return d;
}

std::string asString(const json& value, const Path& path) {
    if (!value.is_string())
        wrongType(path, "text", value);
    return value.get_ref<const std::string&>();
}

bool asBool(const json& value, const Path& path) {
    if (!value.is_boolean())
        wrongType(path, "true or false", value);
    return value.get<bool>();
}

// Has no general definition: each supported T gets a specialization below, which required,
// optional and the list decoder reach.
template <class T> T decodeAt(const json& value, const Path& path);

// Absent and null both count as missing.
const json* lookup(const json& object, const char* key) {
    // On a value that is not an object, find returns end(), so the record decoders call
    // requireObject first to get a type error rather than "is missing".
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

template <class T> void required(const json& object, const char* key, const Path& path, T& out) {
    // The member's path is built before the lookup so that "is missing" names the member, not its
    // parent.
    const Path at = path.member(key);
    const json* value = lookup(object, key);
    if (!value)
        fail(at, "is missing");
    out = decodeAt<T>(*value, at);
}

template <class T>
void optional(const json& object, const char* key, const Path& path, std::optional<T>& out) {
    // A present value of the wrong type still fails the whole answer; only absence or null yields
    // an empty optional.
    if (const json* value = lookup(object, key))
        out = decodeAt<T>(*value, path.member(key));
    else
        out.reset();
}

void requireObject(const json& value, const Path& path) {
    if (!value.is_object())
        wrongType(path, "an object", value);
}

template <> int64_t decodeAt<int64_t>(const json& value, const Path& path) {
    return asInteger(value, path);
}
template <> double decodeAt<double>(const json& value, const Path& path) {
    return asDouble(value, path);
}
template <> std::string decodeAt<std::string>(const json& value, const Path& path) {
    return asString(value, path);
}
template <> bool decodeAt<bool>(const json& value, const Path& path) {
    return asBool(value, path);
}

template <>
std::optional<std::string> decodeAt<std::optional<std::string>>(const json& value,
                                                                const Path& path) {
    // Reached with null only through decodeValue: in an answer, lookup has already dropped a null
    // result.
    if (value.is_null())
        return std::nullopt;
    return asString(value, path);
}

template <> RPCError decodeAt<RPCError>(const json& value, const Path& path) {
    requireObject(value, path);
    RPCError out;
    required(value, "code", path, out.code);
    required(value, "message", path, out.message);
    return out;
}

template <> WalletInfo decodeAt<WalletInfo>(const json& value, const Path& path) {
    requireObject(value, path);
    WalletInfo out;
    // Only balance must be present; the other two may be absent or null.
    required(value, "balance", path, out.balance);
    optional(value, "unconfirmed_balance", path, out.unconfirmedBalance);
    optional(value, "txcount", path, out.txCount);
    return out;
}

template <> BlockchainInfo decodeAt<BlockchainInfo>(const json& value, const Path& path) {
    requireObject(value, path);
    BlockchainInfo out;
    required(value, "chain", path, out.chain);
    required(value, "blocks", path, out.blocks);
    required(value, "headers", path, out.headers);
    required(value, "bestblockhash", path, out.bestblockhash);
    required(value, "verificationprogress", path, out.verificationprogress);
    return out;
}

template <> NetworkInfo decodeAt<NetworkInfo>(const json& value, const Path& path) {
    requireObject(value, path);
    NetworkInfo out;
    required(value, "version", path, out.version);
    required(value, "subversion", path, out.subversion);
    required(value, "connections", path, out.connections);
    return out;
}

template <> PeerInfo decodeAt<PeerInfo>(const json& value, const Path& path) {
    requireObject(value, path);
    PeerInfo out;
    required(value, "addr", path, out.addr);
    optional(value, "addrlocal", path, out.addrlocal);
    optional(value, "services", path, out.services);
    optional(value, "relaytxes", path, out.relaytxes);
    optional(value, "version", path, out.version);
    optional(value, "subver", path, out.subver);
    optional(value, "inbound", path, out.inbound);
    optional(value, "synced_headers", path, out.synced_headers);
    optional(value, "synced_blocks", path, out.synced_blocks);
    optional(value, "pingtime", path, out.pingtime);
    optional(value, "minping", path, out.minping);
    optional(value, "bytessent", path, out.bytessent);
    optional(value, "bytesrecv", path, out.bytesrecv);
    optional(value, "conntime", path, out.conntime);
    return out;
}

template <> Transaction decodeAt<Transaction>(const json& value, const Path& path) {
    requireObject(value, path);
    Transaction out;
    // category, amount, confirmations, time and txid must be present; address, fee and vout may be
    // absent or null.
    required(value, "category", path, out.category);
    required(value, "amount", path, out.amount);
    required(value, "confirmations", path, out.confirmations);
    required(value, "time", path, out.time);
    optional(value, "address", path, out.address);
    required(value, "txid", path, out.txid);
    optional(value, "fee", path, out.fee);
    optional(value, "vout", path, out.vout);
    return out;
}

template <>
std::vector<Transaction> decodeAt<std::vector<Transaction>>(const json& value, const Path& path) {
    // Each element decodes under its index, so the first bad entry fails the whole list with a
    // text such as "result[3].amount" must be a number, not text.
    if (!value.is_array())
        wrongType(path, "a list", value);
    std::vector<Transaction> out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
        out.push_back(decodeAt<Transaction>(value[i], path.element(i)));
    return out;
}

// The library's own exceptions stop here, whatever throws them: every failure of an answer is a
// DecodeError with a text a person can read.
[[noreturn]] void unreadable(const json::exception& e) {
    // parse_error reports the byte offset where parsing stopped, out_of_range is reported as a
    // number too large to read, and any other library exception gets a general text.
    if (const auto* parse = dynamic_cast<const json::parse_error*>(&e))
        throw DecodeError("The server's answer could not be read: it is not JSON (byte " +
                          std::to_string(parse->byte) + ")");
    if (dynamic_cast<const json::out_of_range*>(&e))
        throw DecodeError(
            "The server's answer could not be read: it holds a number too large to read");
    throw DecodeError("The server's answer could not be read: it is not JSON the wallet reads");
}

template <class T> RPCResponse<T> decodeDocument(const json& document) {
    const Path root;
    if (!document.is_object())
        wrongType(root, "an object", document);

    RPCResponse<T> response;
    // A null result is skipped like an absent one, so it never reaches decodeAt.
    if (const json* result = lookup(document, "result")) {
        T value = decodeAt<T>(*result, root.member("result"));
        if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            if (value)
                response.result = std::move(value);
        } else {
            response.result = std::move(value);
        }
    }
    // result, error and id are read in that order, so a malformed error member fails the answer
    // even after a good result.
    optional(document, "error", root, response.error);
    optional(document, "id", root, response.id);
    return response;
}

} // namespace

template <class T> T decodeValue(const nlohmann::json& value) {
    try {
        // The root path is empty, so a failure at the top level names "the value".
        return decodeAt<T>(value, Path{});
    } catch (const json::exception& e) {
        unreadable(e);
    }
}

template <class T> RPCResponse<T> decodeResponse(std::string_view body) {
    // An empty body gets its own text before parsing; DecodeErrors from decoding pass through, as
    // only the library's exceptions are caught.
    if (body.empty())
        throw DecodeError("The server's answer could not be read: it was empty");
    try {
        return decodeDocument<T>(json::parse(body.begin(), body.end()));
    } catch (const json::exception& e) {
        unreadable(e);
    }
}

// The templates are defined only in this file, so callers can link only for the nine types
// instantiated here.
#define PLR_DECODERS(T)                                                                            \
    template T decodeValue<T>(const nlohmann::json&);                                              \
    template RPCResponse<T> decodeResponse<T>(std::string_view);

PLR_DECODERS(RPCError)
PLR_DECODERS(WalletInfo)
PLR_DECODERS(BlockchainInfo)
PLR_DECODERS(NetworkInfo)
PLR_DECODERS(PeerInfo)
PLR_DECODERS(Transaction)
PLR_DECODERS(std::vector<Transaction>)
PLR_DECODERS(std::string)
PLR_DECODERS(std::optional<std::string>)

#undef PLR_DECODERS

} // namespace plr
