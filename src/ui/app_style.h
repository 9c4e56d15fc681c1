#pragma once

namespace plr {

// The app's forced dark look: the Basic controls style over a black palette. Call before the
// first QML engine is created.
void applyAppStyle();

} // namespace plr
