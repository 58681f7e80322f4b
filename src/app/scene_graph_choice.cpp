#include "app/scene_graph_choice.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <memory>

#ifdef TESSIK_HAVE_X11
#include <X11/Xlib.h>
#endif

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

bool chosenBeforeApplication = false;
bool setXcbGlIntegration = false;
QtMessageHandler previousMessages = nullptr;

// The web engine asks for an OpenGL context at the application's start and
// for a graphics backend at its first page; without OpenGL both say so and
// it draws in software, as asked.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        (message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")) ||
         message.trimmed() == QLatin1String("No suitable graphics backend found"))) {
        return;
    }
    if (previousMessages) previousMessages(type, context, message);
}

bool askedInEnvironment() {
    return qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
}

// Mesa's reading of a boolean variable.
bool mesaFlag(const char* name) {
    const QByteArray v = qgetenv(name).toLower();
    return v == "1" || v == "true" || v == "yes" || v == "y";
}

// Whether the X server the application will use offers no direct rendering
// (neither DRI3 nor DRI2). False off X, or when the server cannot be reached
// (the application then says so itself).
bool xServerWithoutDirectRendering() {
#ifdef TESSIK_HAVE_X11
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb")) return false;
    // Left to itself, Qt prefers Wayland where a compositor runs.
    if (platform.isEmpty() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) return false;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    const bool direct = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                        XQueryExtension(display, "DRI2", &opcode, &event, &error);
    XCloseDisplay(display);
    return !direct;
#else
    return false;
#endif
}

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

bool chooseBeforeApplication() {
    if (askedInEnvironment()) return false;
    const bool software = mesaFlag("LIBGL_ALWAYS_SOFTWARE");
    if (!software && !xServerWithoutDirectRendering()) return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Nothing draws with OpenGL: the context QGuiApplication would make for
    // sharing would only load the rasteriser.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    // Nor the X platform's OpenGL integration, whose start loads it too.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        setXcbGlIntegration = true;
    }
    previousMessages = qInstallMessageHandler(onMessage);
    chosenBeforeApplication = true;
    return true;
}

bool setForPlatformStart() { return setXcbGlIntegration; }

void endPlatformStart() {
    if (!setXcbGlIntegration) return;
    setXcbGlIntegration = false;
    qunsetenv("QT_XCB_GL_INTEGRATION");
}

bool chooseForDisplay() {
    if (chosenBeforeApplication) {
        qInfo().noquote() << "[scene graph] software, no direct rendering on the display";
        return true;
    }
    if (askedInEnvironment()) return false;
    const QByteArray renderer = openGlRenderer();
    if (!renderer.isEmpty() && !isCpuRasterizer(renderer)) return false;
    qInfo().noquote() << "[scene graph] software, OpenGL renderer:"
                      << (renderer.isEmpty() ? QByteArrayLiteral("none") : renderer);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

}  // namespace scene_graph_choice
