// The web page diagram backend, each figure against a floor timed in the same
// iterations: a whole render (page, rewrite, Qt's PNG) against the bare
// mermaid.render in the same page; start to first SVG against loading an
// empty local page in a fresh QWebEnginePage; a render that changes the
// theme against one that does not.
#include "bench_main.h"
#include "core/diagram/backends/webview/webview_backend.h"
#include "utils/coro.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtGui/QGuiApplication>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>

namespace {

const QString kSource = QStringLiteral(
    "flowchart TD\n  A[Start] --> B{Is it?}\n  B -->|Yes| C[\"Line one<br/>Line two\"]\n  B -.->|No| D[End]\n  C ==> D");

WebViewBackend& shared() {
    static WebViewBackend* b = [] {
        auto* backend = new WebViewBackend();
        coro::waitFor(backend->render(kSource, Json()));
        return backend;
    }();
    return *b;
}

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void BM_RenderAgainstBareMermaid(benchmark::State& state) {
    WebViewBackend& b = shared();
    double ours = 0, floor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const DiagramRenderResult r = coro::waitFor(b.render(kSource, Json()));
        ours += msSince(t);
        if (!r.pngBytes) state.SkipWithError("no picture");
        t.restart();
        coro::waitFor(b.renderBare(kSource));
        floor += msSince(t);
    }
    setFloorCounters(state, ours, floor);
}

void BM_StartToFirstSvgAgainstAnEmptyPage(benchmark::State& state) {
    double ours = 0, floor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            WebViewBackend fresh;
            const DiagramRenderResult r = coro::waitFor(fresh.render(kSource, Json()));
            if (!r.svg) state.SkipWithError("no svg");
            ours += msSince(t);
        }
        t.restart();
        {
            QWebEngineProfile profile;
            QWebEnginePage page(&profile);
            QEventLoop loop;
            QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
            page.setHtml(QStringLiteral("<html><body></body></html>"), QUrl(QStringLiteral("qrc:/")));
            loop.exec();
            floor += msSince(t);
        }
    }
    setFloorCounters(state, ours, floor);
}

void BM_ThemeChangeAgainstSameTheme(benchmark::State& state) {
    WebViewBackend& b = shared();
    const Json modern = Json{{"theme", "modern"}};
    const Json pastel = Json{{"theme", "pastel"}};
    double ours = 0, floor = 0;
    coro::waitFor(b.render(kSource, modern));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        coro::waitFor(b.render(kSource, modern));
        floor += msSince(t);
        t.restart();
        // Pastel then back to modern: each changes the theme.
        coro::waitFor(b.render(kSource, pastel));
        ours += msSince(t) / 2;
        t.restart();
        coro::waitFor(b.render(kSource, modern));
        ours += msSince(t) / 2;
    }
    setFloorCounters(state, ours, floor);
}

}  // namespace

BENCHMARK(BM_RenderAgainstBareMermaid)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToFirstSvgAgainstAnEmptyPage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThemeChangeAgainstSameTheme)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
