#include "app/scene_graph_choice.h"

#include <QtCore/QByteArray>
#include <QtCore/QDebug>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <memory>

namespace scene_graph_choice {

bool isCpuRasterizer(QByteArrayView renderer) {
    const QByteArray name = renderer.toByteArray().toLower();
    // Mesa's rasterisers: llvmpipe, softpipe and the classic swrast
    // ("Software Rasterizer").
    for (const char* cpu : {"llvmpipe", "softpipe", "software rasterizer", "swrast"}) {
        if (name.contains(cpu)) return true;
    }
    return false;
}

namespace {

// The renderer's name, read through the context the application shares with
// its windows when there is one (its driver is loaded already), else through
// one made for the question. Empty when OpenGL cannot be used.
QByteArray openGlRenderer() {
    std::unique_ptr<QOpenGLContext> own;
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context || !context->isValid()) {
        own = std::make_unique<QOpenGLContext>();
        if (!own->create()) return {};
        context = own.get();
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    QByteArray renderer = name ? QByteArray(name) : QByteArray();
    context->doneCurrent();
    return renderer;
}

}  // namespace

bool chooseForDisplay() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) return false;
    const QByteArray renderer = openGlRenderer();
    if (!renderer.isEmpty() && !isCpuRasterizer(renderer)) return false;
    qInfo().noquote() << "[scene graph] software, OpenGL renderer:"
                      << (renderer.isEmpty() ? QByteArrayLiteral("none") : renderer);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

}  // namespace scene_graph_choice
