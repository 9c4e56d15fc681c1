#include "app/render_backend.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace plr {

bool isSoftwareRasterizer(const QString& renderer) {
    static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swiftshader",
                                            "software rasterizer", "microsoft basic render"};
    const QString lower = renderer.toLower();
    for (const char* name : kSoftware)
        if (lower.contains(QLatin1String(name)))
            return true;
    return false;
}

QString chooseRenderBackend() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return {};
    QString renderer;
    {
        QOpenGLContext context;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (context.create() && surface.isValid() && context.makeCurrent(&surface)) {
            const auto* text = reinterpret_cast<const char*>(
                context.functions()->glGetString(GL_RENDERER));
            renderer = QString::fromLatin1(text ? text : "");
            context.doneCurrent();
        }
    }
    if (renderer.isEmpty() || isSoftwareRasterizer(renderer))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return renderer;
}

} // namespace plr
