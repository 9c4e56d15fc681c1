#include "cli/progress.h"

#include "platform/virtual_scheduler.h"

#include <gtest/gtest.h>

#include <sstream>

namespace plr::cli {
namespace {

TEST(Progress, SpinsOnlyOnATerminalAndOnlyForLongWaits) {
    VirtualScheduler clock;
    std::ostringstream terminal, pipe;
    Progress shown(clock, terminal, true), hidden(clock, pipe, false);
    shown.start("Asking the node");
    hidden.start("Asking the node");

    // After 0.3 s nothing is written yet; another 0.2 s makes 0.5 s, and the first spinner frame
    // appears after a carriage return.
    clock.advance(0.3);
    EXPECT_EQ(terminal.str(), "") << "a quick answer leaves no trace";
    clock.advance(0.2);
    EXPECT_NE(terminal.str().find("\r/ Asking the node"), std::string::npos) << terminal.str();

    shown.stop();
    hidden.stop();
    // The last four bytes are a carriage return, escape, '[' and 'K', which erase the spinner's
    // line so later output starts on a clean line.
    EXPECT_EQ(terminal.str().substr(terminal.str().size() - 4), "\r\x1b[K") << "line cleared";
    const size_t written = terminal.str().size();
    // Advancing the clock after stop must add nothing, so no timer survives stop.
    clock.advance(1);
    EXPECT_EQ(terminal.str().size(), written);
    EXPECT_EQ(pipe.str(), "");
}

} // namespace
} // namespace plr::cli
