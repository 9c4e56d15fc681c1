#pragma once

#include "platform/scheduler.h"

#include <memory>
#include <ostream>
#include <string>

namespace plr::cli {

// A spinner on a terminal while the program waits for the network; does nothing when the
// stream is not a terminal. Appears only once a wait has lasted a moment, so quick answers
// leave no trace.
class Progress {
public:
    Progress(Scheduler& scheduler, std::ostream& out, bool enabled);
    ~Progress();
    void start(std::string label);
    void stop();

private:
    void draw();

    Scheduler& scheduler_;
    std::ostream& out_;
    bool enabled_;
    std::string label_;
    std::shared_ptr<RepeatingTimer> timer_;
    int frame_ = 0;
    bool drawn_ = false;
};

} // namespace plr::cli
