#pragma once

#include "platform/config.h"

#include <QTemporaryDir>

#include <memory>

namespace plr {

// The tour's throwaway profile: a temp directory with the user's resolved configuration and a
// copy of the node credentials and the server key pin the user's profile holds. The tour then
// shows the user's wallet while the real profile's PIN, setup flag and phrase are never read or
// written.
struct TourProfile {
    std::unique_ptr<QTemporaryDir> dir; // removed with the profile
    LoadedProfile loaded;
};

// Throws std::runtime_error when no temp directory can be made.
TourProfile makeTourProfile(const LoadedProfile& user);

} // namespace plr
