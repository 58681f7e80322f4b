// Start of the main window to the first frame of the screen a new user sees
// (no vault: the welcome screen on the gate, not the launch splash that may
// come before it), against the start of a minimal Qt Quick window to its
// first frame, measured turn about in the same run. "ratio" is our time over the floor's. Both run in this process on the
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
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

// Spins the event loop until the window has drawn a frame for which `shows`
// held when the frame's scene was taken; false after 10 s. `earlier` counts
// the frames drawn before that one.
bool waitFrameShowing(const std::function<QQuickWindow*()>& window, const std::function<bool(QQuickWindow*)>& shows,
                      int* earlier = nullptr) {
    // Atomics: with a threaded render loop both signals come on the render
    // thread, while the GUI thread is blocked in the sync.
    std::atomic<bool> taken{false};
    std::atomic<bool> drawn{false};
    std::atomic<int> before{0};
    QQuickWindow* w = nullptr;
    QMetaObject::Connection sync, swap;
    QElapsedTimer t;
    t.start();
    while (!drawn && t.elapsed() < 10000) {
        if (!w && (w = window())) {
            sync = QObject::connect(w, &QQuickWindow::beforeSynchronizing, w, [&] { taken = shows(w); },
                                    Qt::DirectConnection);
            swap = QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] {
                if (drawn) return;
                if (taken) drawn = true;
                else ++before;
            }, Qt::DirectConnection);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    if (earlier) *earlier = before;
    return drawn;
}

// Walks the visual tree: the screens' items are made by loaders and a
// repeater, which do not all make them QObject children of the window's.
const QQuickItem* itemNamed(const QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (const QQuickItem* child : root->childItems()) {
        if (const QQuickItem* found = itemNamed(child, name)) return found;
    }
    return nullptr;
}

// Whether the welcome screen is on screen: shown and not faded out, it and
// every item above it. The launch splash takes the gate's place while the
// launch still reads the settings and the vault list.
bool welcomeShown(QQuickWindow* w) {
    const QQuickItem* welcome = itemNamed(w->contentItem(), QStringLiteral("welcomeArea"));
    if (!welcome || !welcome->isVisible()) return false;
    for (const QQuickItem* i = welcome; i; i = i->parentItem()) {
        if (i->opacity() <= 0) return false;
    }
    return true;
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
    if (!waitFrameShowing([window] { return window; }, [](QQuickWindow*) { return true; })) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Every run made, kept to the end: a task of a finished run may still be
// waiting for a read and resumes into its page.
std::vector<std::unique_ptr<MainWindowRun>> finishedRuns;

// Start to the first frame of the welcome screen. `lateWelcome` tells whether
// other frames (the launch splash) came before it: the launch's reads race the
// first frame, and the sample still ends at the welcome screen's.
double mainWindowMs(bool* lateWelcome = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    MainWindowRun& run = *finishedRuns.emplace_back(std::make_unique<MainWindowRun>(MainWindowRun::Options{QSizeF(1000, 700)}));
    if (!run.start()) return -1;
    int earlier = 0;
    if (!waitFrameShowing([&run] { return run.window(); }, welcomeShown, &earlier)) return -1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (run.page().screen() != QStringLiteral("gate")) return -1;
    if (lateWelcome) *lateWelcome = earlier > 0;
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
    int lateWelcome = 0;
    for (auto _ : state) {
        const double f = minimalWindowMs();
        bool late = false;
        const double o = mainWindowMs(&late);
        if (f < 0 || o < 0) {
            state.SkipWithError("no first frame of the welcome screen within 10 s");
            return;
        }
        floor += f;
        ours += o;
        lateWelcome += late ? 1 : 0;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floor);
    // How many samples drew other frames before the welcome screen's.
    state.counters["late_welcome"] = lateWelcome;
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
