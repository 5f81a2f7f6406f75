#include "WebViewRendering.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QStringList>

namespace padchorus {

namespace {

// Empty when no OpenGL context can be made at all.
QString openGlRendererName() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) return {};
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    const QString result =
        name ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
    context.doneCurrent();
    return result;
}

bool rendererAlreadyChosen() {
    return !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
           !qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE") ||
           QQuickWindow::graphicsApi() == QSGRendererInterface::Software;
}

}  // namespace

bool isSoftwareOpenGl(const QString& rendererName) {
    static const QStringList kSoftwareRasterizers = {
        QStringLiteral("llvmpipe"), QStringLiteral("softpipe"), QStringLiteral("swrast"),
        QStringLiteral("Software Rasterizer"), QStringLiteral("SwiftShader")};
    for (const QString& rasterizer : kSoftwareRasterizers) {
        if (rendererName.contains(rasterizer, Qt::CaseInsensitive)) return true;
    }
    return false;
}

void chooseWebViewRenderer() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    if (rendererAlreadyChosen()) return;
    const QString renderer = openGlRendererName();
    if (renderer.isEmpty() || isSoftwareOpenGl(renderer)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

}  // namespace padchorus
