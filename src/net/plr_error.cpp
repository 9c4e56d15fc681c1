/*
 * Maps each error kind to the text screens show: fixed wording for the client's own kinds, the
 * carried message otherwise.
 */
#include "net/plr_error.h"

namespace plr {

std::string PLRError::errorDescription() const {
    switch (kind_) {
    case Kind::rpc:
        return "RPC Error: " + message_;
    case Kind::invalidURL:
        return "Invalid server URL";
    case Kind::serializationFailed:
        return "Failed to serialize request";
    case Kind::noData:
        return "No data received";
    case Kind::unauthorized:
        return "The server refused this wallet's credentials";
    case Kind::transport:
    case Kind::decoding:
        return message_;
    }
    // Reached only if kind_ holds a value outside the enumerators; the bare message is shown then.
    return message_;
}

} // namespace plr
