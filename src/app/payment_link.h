#pragma once

#include <QString>

namespace plr {

// The address a payment link carries: the host of "pelorin://HOST", else its path without the
// surrounding '/'; the text after a case-insensitive "pelorin:" up to the first '?', with its
// case kept; any other text as it is. Empty means the link changes nothing.
QString paymentLinkAddress(const QString& link);

} // namespace plr
