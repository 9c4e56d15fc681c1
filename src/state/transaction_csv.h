#pragma once

#include "net/records.h"

#include <string>
#include <vector>

namespace plr {

// The history as RFC 4180 CSV: a header line, one line per entry in the given order, CRLF line
// ends, fields quoted where they hold a comma, a quote or a line break. Times are UTC in ISO
// 8601; amounts keep the node's sign and eight decimals.
std::string transactionsCsv(const std::vector<Transaction>& transactions);

// One CSV field, quoted when it needs to be.
std::string csvField(const std::string& text);

} // namespace plr
