/*
 * Draws a one-line spinner from a repeating 0.1 s timer, staying silent for the first three ticks,
 * and erases the line on stop.
 */
#include "cli/progress.h"

namespace plr::cli {
namespace {
constexpr double kFrameSeconds = 0.1;
constexpr int kQuietFrames = 3; // nothing is drawn for the first 0.3 s
const char kFrames[] = {'|', '/', '-', '\\'};
} // namespace

Progress::Progress(Scheduler& scheduler, std::ostream& out, bool enabled)
    : scheduler_(scheduler), out_(out), enabled_(enabled) {}

Progress::~Progress() {
    stop();
}

void Progress::start(std::string label) {
    stop();
    if (!enabled_)
        return;
    label_ = std::move(label);
    frame_ = 0;
    timer_ = scheduler_.scheduleRepeating(kFrameSeconds, [this] { draw(); });
}

void Progress::draw() {
    // Ticks 1 to 3 draw nothing, so the first frame appears on the fourth tick, about 0.4 s in.
    if (++frame_ <= kQuietFrames)
        return;
    out_ << '\r' << kFrames[frame_ % 4] << ' ' << label_ << std::flush;
    drawn_ = true;
}

void Progress::stop() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    // The line is cleared only if a frame was drawn, so quick waits leave output untouched.
    if (drawn_)
        out_ << "\r\x1b[K" << std::flush;
    drawn_ = false;
}

} // namespace plr::cli
