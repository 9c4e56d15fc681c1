#pragma once

class QQuickWindow;

namespace plr {

class WalletModel;

// What the start-up benchmark's own build of the program adds; the installed program has none.
// Prints to stdout "plr-timing first-frame NS" for the first frame shown and
// "plr-timing balance-shown NS" for the first frame after the node's balance arrived, NS on the
// steady (monotonic) clock. With PLR_BENCH_PIN set, types that PIN on the lock screen's keypad
// once it shows, as a person would; it unlocks only if it is the profile's PIN. With
// PLR_BENCH_FOCUS "front" or "behind", gives the focus to the wallet's window or to another.
void installStartupHooks(QQuickWindow& window, WalletModel* wallet);

} // namespace plr
