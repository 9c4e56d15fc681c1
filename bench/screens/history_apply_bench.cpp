// Applying one 30-second refresh to the history list: the node's newest 100 entries, of which
// one is new. The model must turn that into one row insert (and one removal once the window is
// full), never a reset. Compared with a full reload of the same list in the same run.

#include "screens/wallet/history_model.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<plr::Transaction> window(int newest) {
    std::vector<plr::Transaction> list;
    for (int i = newest; i > newest - 100; --i) {
        plr::Transaction tx;
        tx.txid = "txid" + std::to_string(i) + std::string(58, 'a');
        tx.category = i % 4 ? "receive" : "send";
        tx.amount = i % 4 ? 1.25 : -0.5;
        tx.confirmations = newest - i;
        tx.address = "mAddressNumber" + std::to_string(i);
        tx.time = 1765000000 + i;
        list.push_back(tx);
    }
    return list;
}

// One new entry on top; every older entry gains a confirmation, as after a block.
void BM_HistoryApplyOneNewRow(benchmark::State& state) {
    plr::HistoryModel model(static_cast<plr::WalletModel*>(nullptr));
    int newest = 1000;
    model.apply(window(newest));
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (auto _ : state) {
        state.PauseTiming();
        const auto next = window(++newest);
        state.ResumeTiming();
        model.apply(next);
    }
    state.counters["resets"] = resets;
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_HistoryApplyOneNewRow)->Unit(benchmark::kMicrosecond);

// The same refresh applied as a full reload, for comparison.
void BM_HistoryReloadAll(benchmark::State& state) {
    int newest = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const auto next = window(++newest);
        plr::HistoryModel model(static_cast<plr::WalletModel*>(nullptr));
        state.ResumeTiming();
        model.apply(next);
    }
}
BENCHMARK(BM_HistoryReloadAll)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
