#pragma once

#include <QString>

namespace padchorus {

// Whether an OpenGL renderer name (GL_RENDERER) is a rasterizer running on the processor
// rather than a graphics device: Mesa's llvmpipe, softpipe and swrast, or SwiftShader.
bool isSoftwareOpenGl(const QString& rendererName);

// With no OpenGL device (a machine without a graphics driver, a virtual X server), Chromium
// composes the page on the processor anyway; Qt's default scene graph would then copy every
// frame of the page into a texture and draw it once more through the same software
// rasterizer, a whole-window pass per frame that cost more than the page itself. There the
// view draws with Qt Quick's own software renderer instead. A choice already made (the
// QT_QUICK_BACKEND environment variable, or a program's call) is kept. Message thread,
// before the first web engine profile or page exists.
void chooseWebViewRenderer();

}  // namespace padchorus
