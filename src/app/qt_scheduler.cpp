/*
 * Runs scheduler tasks on the Qt event loop of the thread that built the QtScheduler. One-off
 * tasks are queued onto a private QObject that lives there. Delayed tasks arm a single-shot timer
 * on that thread, and repeating ticks come from a QTimer parented to that object. The destructor
 * deletes the object, which drops queued calls and destroys the timers that belong to it.
 */
#include "app/qt_scheduler.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace plr {
namespace {

// Negative seconds clamp to 0, and the rest round to the nearest millisecond: 0.0004 s gives 0 ms,
// and 2.5 s gives 2500 ms.
int toMilliseconds(double seconds) {
    return static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0));
}

class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(QObject* owner, double interval, Scheduler::Task tick)
        : timer_(new QTimer(owner)) {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(toMilliseconds(interval));
        // The timer is the connection's context, so the tick runs on the timer's thread and stops
        // once the timer is deleted.
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(tick));
        timer_->start();
    }
    ~QtRepeatingTimer() override { invalidate(); }

    void invalidate() override {
        // The exchange lets only the first invalidate do the teardown, even when it is called from
        // several threads or again by the destructor.
        if (valid_.exchange(false) && timer_) {
            // The timer belongs to the main thread; stop and free it there.
            QPointer<QTimer> timer = timer_;
            QMetaObject::invokeMethod(
                timer_,
                [timer] {
                    if (timer) {
                        timer->stop();
                        timer->deleteLater();
                    }
                },
                Qt::AutoConnection);
        }
    }
    // Reports false as soon as invalidate runs, before the queued stop has reached the timer's
    // thread.
    bool isValid() const override { return valid_; }

private:
    QPointer<QTimer> timer_;
    std::atomic<bool> valid_{true};
};

} // namespace

QtScheduler::QtScheduler() : mainQueue_(new QObject) {}

QtScheduler::~QtScheduler() {
    delete mainQueue_;
}

void QtScheduler::post(Task task) {
    QMetaObject::invokeMethod(mainQueue_, std::move(task), Qt::QueuedConnection);
}

void QtScheduler::postAfter(double seconds, Task task) {
    const int ms = toMilliseconds(seconds);
    QObject* queue = mainQueue_;
    // A timer must start on the thread it fires on, so hop to the main queue first.
    auto arm = [queue, ms, task = std::move(task)]() mutable {
        // With the queue object as context, a task still waiting is dropped if the scheduler is
        // destroyed first.
        QTimer::singleShot(ms, Qt::PreciseTimer, queue, std::move(task));
    };
    if (QThread::currentThread() == mainQueue_->thread())
        arm();
    else
        QMetaObject::invokeMethod(mainQueue_, std::move(arm), Qt::QueuedConnection);
}

std::shared_ptr<RepeatingTimer> QtScheduler::scheduleRepeating(double intervalSeconds, Task tick) {
    // The timer is parented to the queue object, so it is created and fires on the main thread
    // whatever thread asks for it.
    return std::make_shared<QtRepeatingTimer>(mainQueue_, intervalSeconds, std::move(tick));
}

} // namespace plr
