#pragma once

#include <string>

namespace plr::bench {

// A "listtransactions" answer with `count` entries, shaped like litecoind's: every member a real
// node writes (block data, conflicts, replaceability, fees on sends, labels), mixed categories.
std::string listTransactionsAnswer(int count);

} // namespace plr::bench
