#include "app/app_entry.h"
#include "app/fontconfig_match.h"
#include "app/raster_fills.h"
#include "core/diagram/backends/mmdr_backend.h"
#include "core/diagram/backends/placeholder_backend.h"
#ifdef TESSIK_DIAGRAM_WEB
#include "core/diagram/backends/webview/webview_backend.h"
#endif
#include "core/diagram/diagram_render_service.h"

#include <QtCore/QCoreApplication>

#include <QtCore/QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <dlfcn.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

// Taken in place of fontconfig's by Qt's font engines (the program's own
// symbols come first): the welcome's nine engines each made a whole match
// before its first frame.
extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    if (FcPattern* match = fontconfig_match::matchWithinFile(config, pattern, result)) return match;
    using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
    static const auto whole = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return whole(config, pattern, result);
}

// Taken in place of Qt's (the program's symbols come first), so that the
// raster engine fills the window's frames in place (app/raster_fills.h).
bool QThreadPool::contains(const QThread* thread) const { return raster_fills::poolContains(this, thread); }

// Diagrams render in a hidden web page first, then through an installed
// command-line renderer; the page starts at the first diagram, not here.
void installDiagramRenderers() {
    std::vector<std::unique_ptr<DiagramRenderBackend>> chain;
#ifdef TESSIK_DIAGRAM_WEB
    chain.push_back(std::make_unique<WebViewBackend>());
#endif
    chain.push_back(std::make_unique<MmdrBackend>());
    chain.push_back(std::make_unique<PlaceholderBackend>());
    DiagramRenderService::exchangeInstance(std::make_unique<DiagramRenderService>(std::move(chain)));
}

int main(int argc, char* argv[]) {
    // WebEngine shares GL contexts with the application: set before it exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    installDiagramRenderers();
    return app_entry::mainImpl(argc, argv);
}
