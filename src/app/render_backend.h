#pragma once

#include <QString>

namespace plr {

// Whether `driDir` offers a GPU render node (renderD*). Without one, Mesa can only rasterize
// OpenGL on the CPU (llvmpipe).
bool hasGpuRenderNode(const QString& driDir = QStringLiteral("/dev/dri"));

// Chooses Qt Quick's own software renderer where no GPU can draw: these flat screens then cost
// a fraction of the memory and threads that llvmpipe takes. Decided without creating an OpenGL
// context, since merely loading Mesa's rasterizer costs tens of MB. QT_QUICK_BACKEND or
// QSG_RHI_BACKEND, when set, decide instead. Call before the first window. Returns whether the
// software renderer was chosen.
bool chooseRenderBackend(const QString& driDir = QStringLiteral("/dev/dri"));

} // namespace plr
