// Start of the main window to the first frame of the screen a new user sees
// (no vault: the gate where the welcome screen goes), against the start of a
// minimal Qt Quick window to its first frame, measured turn about in the same
// run. "ratio" is our time over the floor's. Both run in this process on the
// offscreen platform, so the figures leave out process creation and linking,
// which the two share.
#include "bench_main.h"

#include "app/app_entry.h"
#include "app/home_page/home_page_state.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickWindow>

#include <chrono>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

// Spins the event loop until the window has drawn a frame; false after 10 s.
bool waitFirstFrame(const std::function<QQuickWindow*()>& window) {
    bool drawn = false;
    QMetaObject::Connection c;
    QElapsedTimer t;
    t.start();
    while (!drawn && t.elapsed() < 10000) {
        if (!c && window()) c = QObject::connect(window(), &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QObject::disconnect(c);
    return drawn;
}

double minimalWindowMs() {
    const auto t0 = std::chrono::steady_clock::now();
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window { visible: true; width: 850; height: 595; color: "#F9FAF3"
    Text { anchors.centerIn: parent; text: "Tessik Notes"; font.pixelSize: 24 } }
)");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!waitFirstFrame([window] { return window; })) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Every run made, kept to the end: a task of a finished run may still be
// waiting for a read and resumes into its page.
std::vector<std::unique_ptr<MainWindowRun>> finishedRuns;

double mainWindowMs() {
    const auto t0 = std::chrono::steady_clock::now();
    MainWindowRun& run = *finishedRuns.emplace_back(std::make_unique<MainWindowRun>(MainWindowRun::Options{QSizeF(1000, 700)}));
    if (!run.start()) return -1;
    // The launch shows the hidden window once the settings are loaded.
    if (!waitFirstFrame([&run] { return run.window() && run.window()->isVisible() ? run.window() : nullptr; })) return -1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (run.page().screen() != QStringLiteral("gate")) return -1;
    run.finish();
    // Its settings reads still in flight end before the next measure.
    app_entry::finishPendingWork();
    return ms;
}

void BM_StartToFirstFrameOfTheGate(benchmark::State& state) {
    QTemporaryDir support;
    AppPaths::setSupportDirOverride(support.path());
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    app_entry::prepareProcess();
    // One untimed round of each: QML type caches and fonts are a one-off.
    minimalWindowMs();
    mainWindowMs();
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const double f = minimalWindowMs();
        const double o = mainWindowMs();
        if (f < 0 || o < 0) {
            state.SkipWithError("no first frame within 10 s");
            return;
        }
        floor += f;
        ours += o;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floor);
    app_entry::finishPendingWork();
    finishedRuns.clear();
}
BENCHMARK(BM_StartToFirstFrameOfTheGate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
