#pragma once

#include "platform/config.h"

#include <string>

namespace plr {

struct AppOptions {
    ProfileOptions profile;
    std::string tourDir; // non-empty: render every screen into it and exit
    int tourWidth = 390; // the window's size for the tour's pictures
    int tourHeight = 844;
    std::string link;    // a payment link to open
    bool help = false;
};

// Reads the wallet's flags and skips the Qt toolkit's own single-dash options, which the
// application object consumes later. Throws ConfigError with a one-line reason.
AppOptions parseAppOptions(int argc, char** argv);

extern const char* const kAppUsage;

} // namespace plr
