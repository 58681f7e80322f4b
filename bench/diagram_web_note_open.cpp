// Opening a note of 20 diagram blocks in the rich editor, to the first frame
// in which every block shows its picture, through the web page renderer.
// From an empty cache, against the same 20 diagrams rendered bare by the
// same renderer (no editor, one after another); from a warm cache, against
// the same note with the 20 sources as code blocks. Each floor is timed in
// the same iterations as its figure.
#include "bench_main.h"
#include "core/diagram/backends/webview/webview_backend.h"
#include "core/diagram/diagram_block.h"
#include "core/diagram/diagram_render_service.h"
#include "utils/coro.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

namespace bench_diagram_note_open {

using namespace std::chrono_literals;

constexpr int kBlocks = 20;

QString source(int i) {
    // Left to right, so that twenty fit in the window: the editor builds only
    // the blocks near the screen, and one below it never renders.
    return QStringLiteral("graph LR\n    A%1[Start %1] --> B%1{Check %1}\n    B%1 --> C%1[End %1]").arg(i);
}

// The note as Markdown: each diagram a mermaid fence, or a plain code fence.
QString note(bool asCode) {
    QString md = QStringLiteral("Diagrams\n\n");
    for (int i = 0; i < kBlocks; ++i) {
        md += (asCode ? QStringLiteral("```text\n") : QStringLiteral("```mermaid\n")) + source(i) + QStringLiteral("\n```\n\n");
    }
    return md;
}

WebViewBackend& page() {
    static WebViewBackend* b = [] {
        auto* backend = new WebViewBackend();
        coro::waitFor(backend->render(source(99), Json()));
        return backend;
    }();
    return *b;
}

// The shared page behind a fresh service: its cache starts empty.
class SharedPage : public DiagramRenderBackend {
public:
    QString name() const override { return page().name(); }
    QCoro::Task<bool> isAvailable() override { return page().isAvailable(); }
    QCoro::Task<DiagramRenderResult> render(QString s, Json options) override { return page().render(s, options); }
};

std::unique_ptr<DiagramRenderService> freshService() {
    std::vector<std::unique_ptr<DiagramRenderBackend>> backends;
    backends.push_back(std::make_unique<SharedPage>());
    return std::make_unique<DiagramRenderService>(std::move(backends));
}

// Pictures drawn and laid out inside the window.
int shownPictures(QQuickItem* item, const QRectF& window) {
    if (!item) return 0;
    int n = 0;
    if (item->objectName() == u"diagramPicture" && item->isVisible() && item->width() > 0 && item->height() > 0) {
        n = window.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))) ? 1 : 0;
    }
    for (QQuickItem* child : item->childItems()) n += shownPictures(child, window);
    return n;
}

int shownPictures(QQuickWindow& w) { return shownPictures(w.contentItem(), QRectF(0, 0, w.width(), w.height())); }

// Opens the note and returns once `done` holds after a drawn frame.
double openUntil(const QString& markdown, const std::function<bool(QQuickWindow&)>& done) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    QQmlEngine::setContextForObject(window.contentItem(), engine.rootContext());
    // Tall enough for every block: a picture counts once it is laid out on screen.
    window.resize(1000, 6000);
    auto timers = std::make_shared<ManualTimerSource>();
    QElapsedTimer t;
    t.start();
    auto* editor = new RichDocEditor(window.contentItem());
    editor->setSize(QSizeF(1000, 6000));
    editor->setTimerSource(timers, timers->clock());
    RichDocEditorParams p;
    p.noteId = QStringLiteral("bench");
    p.initialMarkdown = markdown;
    editor->setParams(std::move(p));
    window.show();
    // A block that never shows its picture ends the wait rather than the run.
    bool met = false;
    while (t.elapsed() < 120000) {
        editor->state()->frames().runPostFrameCallbacks();
        timers->advance(0ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        editor->surface()->updateLayout();
        benchmark::DoNotOptimize(window.grabWindow());
        if (done(window)) {
            met = true;
            break;
        }
    }
    const double ms = met ? double(t.nsecsElapsed()) / 1e6 : -1;
    if (!met) qWarning() << "[bench] pictures shown:" << shownPictures(window);
    delete editor;
    QCoreApplication::processEvents();
    return ms;
}

Json options() {
    diagram_block::RenderInputs in;
    in.paperHex = QString();
    in.inkHex = QString();
    return diagram_block::renderOptions(in);
}

bool allDrawn(QQuickWindow& w) { return shownPictures(w) == kBlocks; }

void BM_ColdOpenAgainstBareRenders(benchmark::State& state) {
    page();
    double ours = 0, floor = 0;
    for (auto _ : state) {
        auto previous = DiagramRenderService::exchangeInstance(freshService());
        const double open = openUntil(note(false), allDrawn);
        DiagramRenderService::exchangeInstance(std::move(previous));
        if (open < 0) state.SkipWithError("a picture never showed");
        ours += open;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kBlocks; ++i) {
            const DiagramRenderResult r = coro::waitFor(page().render(source(i), options()));
            if (!r.pngBytes) state.SkipWithError("no picture");
        }
        floor += double(t.nsecsElapsed()) / 1e6;
    }
    setFloorCounters(state, ours, floor);
}

void BM_WarmOpenAgainstCodeBlocks(benchmark::State& state) {
    page();
    auto previous = DiagramRenderService::exchangeInstance(freshService());
    openUntil(note(false), allDrawn);  // fills the cache
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const double open = openUntil(note(false), allDrawn);
        if (open < 0) state.SkipWithError("a picture never showed");
        ours += open;
        floor += openUntil(note(true), [](QQuickWindow&) { return true; });
    }
    DiagramRenderService::exchangeInstance(std::move(previous));
    setFloorCounters(state, ours, floor);
}

}  // namespace bench_diagram_note_open

BENCHMARK(bench_diagram_note_open::BM_ColdOpenAgainstBareRenders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_diagram_note_open::BM_WarmOpenAgainstCodeBlocks)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
