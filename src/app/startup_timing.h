#pragma once

class QQuickWindow;

namespace plr {

class WalletModel;

// Opt-in start-up measurements for the benchmark. With PLR_TIMING set, prints to stdout
// "plr-timing first-frame NS" for the first frame shown and "plr-timing balance-shown NS" for the
// first frame after the node's balance arrived, NS on the steady (monotonic) clock.
void installStartupTiming(QQuickWindow& window, WalletModel* wallet);

// With PLR_BENCH_PIN set, types that PIN on the lock screen's keypad once it shows, as a person
// would; it unlocks only if it is the profile's PIN.
void installBenchUnlock(QQuickWindow& window);

} // namespace plr
