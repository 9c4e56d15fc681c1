#include "state/incoming_transactions.h"

namespace plr {

std::string IncomingTransactions::keyOf(const Transaction& entry) {
    // One transaction can pay this wallet at several outputs (and a send to oneself shares the
    // txid with its send entry): the output and the address tell them apart.
    return entry.txid + '\n' + entry.category + '\n' + entry.address.value_or("") + '\n' +
           (entry.vout ? std::to_string(*entry.vout) : std::string());
}

void IncomingTransactions::remember(const std::string& key) {
    if (!seen_.insert(key).second)
        return;
    order_.push_back(key);
    if (order_.size() > capacity) {
        seen_.erase(order_.front());
        order_.pop_front();
    }
}

std::vector<Transaction> IncomingTransactions::firstSeen(const std::vector<Transaction>& history) {
    std::vector<Transaction> fresh;
    for (const Transaction& entry : history) {
        const std::string key = keyOf(entry);
        if (started_ && entry.category == "receive" && !seen_.count(key))
            fresh.push_back(entry);
        remember(key);
    }
    started_ = true;
    return fresh;
}

} // namespace plr
