/*
 * Picks the Qt Quick software renderer when no GPU render node exists in the DRI directory and no
 * environment variable overrides the choice.
 */
#include "app/render_backend.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace plr {

bool hasGpuRenderNode(const QString& driDir) {
    // Device nodes are not regular files, so QDir::System is needed for renderD* entries to be
    // listed.
    return !QDir(driDir).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty();
}

bool chooseRenderBackend(const QString& driDir) {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND") || hasGpuRenderNode(driDir))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

} // namespace plr
