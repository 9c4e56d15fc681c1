#pragma once

#include "platform/scheduler.h"

#include <QObject>

namespace plr {

// The scheduler on the Qt event loop: the thread that creates it is the main queue.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    void post(Task task) override;
    void postAfter(double seconds, Task task) override;
    std::shared_ptr<RepeatingTimer> scheduleRepeating(double intervalSeconds, Task tick) override;

private:
    // Queued calls land on this object's thread; deleting it drops what has not run yet.
    QObject* mainQueue_;
};

} // namespace plr
