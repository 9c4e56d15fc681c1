#include "startup_hooks.h"

#include "app/devtools/ui_driver.h"
#include "app/wallet_model.h"

#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace plr {
namespace {

void print(const char* event) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    std::printf("plr-timing %s %lld\n", event, static_cast<long long>(ns));
    std::fflush(stdout);
}

struct TimingState {
    std::atomic<bool> firstFrame{false};
    std::atomic<bool> balanceArrived{false};
    std::atomic<bool> balanceSynced{false};
    std::atomic<bool> balanceShown{false};
};

void installTiming(QQuickWindow& window, WalletModel* wallet) {
    auto state = std::make_shared<TimingState>();
    // Both run on the render thread. The scene is copied while the main thread waits, so a frame
    // synchronised after the balance arrived is the first that can show it.
    QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [state] {
            if (state->balanceArrived)
                state->balanceSynced = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [state] {
            if (!state->firstFrame.exchange(true))
                print("first-frame");
            if (state->balanceSynced && !state->balanceShown.exchange(true))
                print("balance-shown");
        },
        Qt::DirectConnection);
    if (wallet)
        QObject::connect(wallet, &WalletModel::balanceChanged, &window, [state, &window] {
            if (!state->balanceArrived.exchange(true))
                window.update();
        });
}

void installUnlock(QQuickWindow& window) {
    const char* pin = std::getenv("PLR_BENCH_PIN");
    if (!pin || !*pin)
        return;
    auto driver = std::make_shared<UiDriver>(window);
    auto digits = std::make_shared<std::string>(pin);
    auto* poll = new QTimer(&window);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, &window, [driver, digits, poll] {
        if (!driver->ready("lockView"))
            return;
        poll->stop();
        poll->deleteLater();
        for (char digit : *digits)
            driver->click(QStringLiteral("pinKey") + QChar::fromLatin1(digit));
    });
    poll->start();
}

// PLR_BENCH_FOCUS "front": the wallet's window is the one the user works in. "behind": another
// program's window, beside it on the screen, has the focus. Either way it prints
// "plr-timing active 0|1" each time the wallet's window gains or loses the focus.
void installFocus(QQuickWindow& window) {
    const char* focus = std::getenv("PLR_BENCH_FOCUS");
    if (!focus || !*focus)
        return;
    QObject::connect(&window, &QWindow::activeChanged, &window, [&window] {
        std::printf("plr-timing active %d\n", window.isActive() ? 1 : 0);
        std::fflush(stdout);
    });
    const bool front = std::string(focus) == "front";
    auto* poll = new QTimer(&window);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, front] {
        if (!window.isExposed())
            return;
        poll->stop();
        poll->deleteLater();
        if (front) {
            window.requestActivate();
            return;
        }
        auto* other = new QWindow;
        QObject::connect(&window, &QObject::destroyed, other, &QObject::deleteLater);
        other->setGeometry(window.geometry().right() + 40, 0, 200, 200);
        other->show();
        other->requestActivate();
    });
    poll->start();
}

} // namespace

void installStartupHooks(QQuickWindow& window, WalletModel* wallet) {
    installTiming(window, wallet);
    installUnlock(window);
    installFocus(window);
}

} // namespace plr
