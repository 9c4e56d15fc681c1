#pragma once

#include <QString>

namespace plr {

// Whether a renderer string names a rasterizer that runs on the CPU (Mesa's llvmpipe or
// softpipe, SwiftShader, Microsoft's basic renderer).
bool isSoftwareRasterizer(const QString& renderer);

// Chooses Qt Quick's own software renderer where OpenGL is only a CPU rasterizer or missing: it
// draws these flat screens for a fraction of the memory and threads. QT_QUICK_BACKEND, when set,
// decides instead. Call after the application object exists and before the first window.
// Returns the renderer that was probed, empty when none was.
QString chooseRenderBackend();

} // namespace plr
