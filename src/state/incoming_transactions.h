#pragma once

#include "net/records.h"

#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace plr {

// Which incoming payments a refresh brings for the first time. The first history this sees is
// the starting point: nothing in it counts as new, so a start never announces old payments.
// An entry counts once, from its first sighting, however often its confirmations change.
class IncomingTransactions {
public:
    // Entries remembered at most; far above the hundred one history holds.
    static constexpr std::size_t capacity = 10000;

    // The "receive" entries of `history` not seen in an earlier call, in the order given.
    std::vector<Transaction> firstSeen(const std::vector<Transaction>& history);

private:
    static std::string keyOf(const Transaction& entry);
    void remember(const std::string& key);

    bool started_ = false;
    std::set<std::string> seen_;
    std::deque<std::string> order_;
};

} // namespace plr
