#include "screens/wallet/qr_frame_decoder.h"
#include "screens/wallet/qr_frames.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace plr::bench {
namespace {

const QString kLink = QStringLiteral("pelorin:TJ8xq4WnVb3KcR7dMh2YpLz6sFu9gEa5Nw");

// One 1280x720 frame in the camera's 32-bit format, conversion to grey included, as the worker
// decodes it. The inverted frame needs the second try; a frame without a code is the common
// case while the user aims, and pays for both tries.
void decodeFrame(benchmark::State& state, const QImage& frame, bool expectCode) {
    for (auto _ : state) {
        auto text = decodeQrCode(frame);
        if (text.has_value() != expectCode) {
            state.SkipWithError("unexpected decode result");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
}

void BM_DecodeFrame(benchmark::State& state) {
    decodeFrame(state, testing::frameWithCode(kLink), true);
}
void BM_DecodeFrameInverted(benchmark::State& state) {
    decodeFrame(state, testing::inverted(testing::frameWithCode(kLink)), true);
}
void BM_DecodeFrameRotated(benchmark::State& state) {
    decodeFrame(state, testing::frameWithCode(kLink, 23), true);
}
void BM_DecodeFrameWithoutCode(benchmark::State& state) {
    decodeFrame(state, testing::withNoise(testing::deskFrame(), 30), false);
}

#define PLR_FRAME_BENCH(name)                                                                      \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true)
PLR_FRAME_BENCH(BM_DecodeFrame);
PLR_FRAME_BENCH(BM_DecodeFrameInverted);
PLR_FRAME_BENCH(BM_DecodeFrameRotated);
PLR_FRAME_BENCH(BM_DecodeFrameWithoutCode);

} // namespace
} // namespace plr::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
