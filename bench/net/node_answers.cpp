/*
 * Builds a JSON-RPC listtransactions reply as one string. Entry categories cycle every four
 * entries, and the hex ids and amounts come from a fixed-seed generator, so the same count always
 * yields the same text.
 */
#include "node_answers.h"

#include <cstdio>
#include <random>

namespace plr::bench {
namespace {

// Four 64-bit draws, each printed as 16 zero-padded hex digits, fill 64 characters. The limit of
// 17 leaves room for snprintf's terminating null, which the next write overwrites.
std::string hex64(std::mt19937_64& rng) {
    char out[65];
    for (int i = 0; i < 4; ++i)
        std::snprintf(out + 16 * i, 17, "%016llx", static_cast<unsigned long long>(rng()));
    return std::string(out, 64);
}

} // namespace

std::string listTransactionsAnswer(int count) {
    std::mt19937_64 rng(42);
    static const char* categories[] = {"receive", "send", "generate", "immature"};
    std::string body = R"({"result":[)";
    char entry[1024];
    for (int i = 0; i < count; ++i) {
        const char* category = categories[i % 4];
        const bool send = i % 4 == 1;
        const bool mined = i % 4 >= 2;
        const long time = 1700000000L + i * 150L;
        const int confirmations = count - i;
        // Amounts run from 0 to just under 100 in steps of 1e-8, and sends are negated. For
        // example, a draw of 250000000 gives -2.5 on a send.
        const double amount = (send ? -1 : 1) * (static_cast<double>(rng() % 10000000000ULL) / 1e8);
        std::snprintf(
            entry, sizeof entry,
            R"(%s{"address":"rltc1q%.38s","category":"%s","amount":%.8f,"label":"%s","vout":%d,)"
            R"(%s"confirmations":%d,%s"blockhash":"%s","blockheight":%d,"blockindex":%d,)"
            R"("blocktime":%ld,"txid":"%s","walletconflicts":[],"time":%ld,"timereceived":%ld,)"
            R"("bip125-replaceable":"no"%s})",
            i ? "," : "", hex64(rng).c_str(), category, amount, send ? "" : "savings", i % 3,
            send ? R"("fee":-0.00002260,)" : "", confirmations, mined ? R"("generated":true,)" : "",
            hex64(rng).c_str(), 100 + i, i % 7, time, hex64(rng).c_str(), time, time,
            send ? R"(,"abandoned":false)" : "");
        body += entry;
    }
    body += R"(],"error":null,"id":1})";
    return body;
}

} // namespace plr::bench
