/*
 * Times decoding a generated listtransactions answer of 100 and of 10000 entries into
 * transactions. The body is built once, before the timed loop.
 */
#include "net/records.h"
#include "node_answers.h"

#include <benchmark/benchmark.h>

namespace plr::bench {
namespace {

void BM_DecodeListTransactions(benchmark::State& state) {
    const std::string body = listTransactionsAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto response = decodeResponse<std::vector<Transaction>>(body);
        benchmark::DoNotOptimize(response);
    }
    // Bytes processed is the iteration count times the one body's size, so the reported rate grows
    // with the entry count argument.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["answer_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeListTransactions)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace plr::bench
