/*
 * Builds a repeating timer from one-shot postAfter calls. Each run of the posted task re-posts
 * itself and then calls the tick, until the timer is invalidated or released.
 */
#include "platform/repeating_timer.h"

#include <atomic>

namespace plr {
namespace {

class PostedTimer final : public RepeatingTimer, public std::enable_shared_from_this<PostedTimer> {
public:
    PostedTimer(Scheduler& scheduler, double interval, Scheduler::Task tick)
        : scheduler_(scheduler), interval_(interval), tick_(std::move(tick)) {}

    void arm() {
        // The queued tick holds the timer weakly: an invalidated, released timer just lapses.
        std::weak_ptr<PostedTimer> weak = shared_from_this();
        scheduler_.postAfter(interval_, [weak] {
            auto self = weak.lock();
            if (!self || !self->valid_)
                return;
            // Re-arming before the tick keeps the period steady. If the tick invalidates the
            // timer, the next post lapses on the valid_ check.
            self->arm();
            self->tick_();
        });
    }
    void invalidate() override { valid_ = false; }
    bool isValid() const override { return valid_; }

private:
    Scheduler& scheduler_;
    double interval_;
    Scheduler::Task tick_;
    std::atomic<bool> valid_{true};
};

} // namespace

std::shared_ptr<RepeatingTimer>
scheduleRepeatingWithPosts(Scheduler& scheduler, double intervalSeconds, Scheduler::Task tick) {
    auto timer = std::make_shared<PostedTimer>(scheduler, intervalSeconds, std::move(tick));
    timer->arm();
    return timer;
}

} // namespace plr
