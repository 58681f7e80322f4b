// The main frame around an open vault of 10,000 notes shown as the card
// grid: its first frame, and one frame of a scroll through the cards (new
// cards built, their previews asked for), each next to the 16 ms frame
// budget and to the same step of a minimal Qt Quick window (the floor,
// measured turn about in the same run). "ratio" is our time over the floor's;
// "budget_share" is our time over 16 ms. Offscreen, software scene graph.
#include "main_frame_bench.h"

#include "platform/keychain.h"

#include <QtGui/QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

using namespace main_frame_bench;

void BM_CardGridFirstFrameWith10000Notes(benchmark::State& state) { firstFrame(state, ListMode::cardGrid, kSideColumnFloor); }
BENCHMARK(BM_CardGridFirstFrameWith10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CardGridScrollFrameWith10000Notes(benchmark::State& state) {
    Vault v(ListMode::cardGrid);
    Shown s, f;
    if (frameFirst(v, s) < 0 || !waitFadedIn(s) || floorFirst(f, kSideColumnFloor) < 0) {
        state.SkipWithError("no first frame");
        return;
    }
    // A Loader's item is no QObject child of it: walk the visual tree.
    QQuickItem* grid = nullptr;
    QList<QQuickItem*> pending{s.window()->contentItem()};
    while (!pending.isEmpty() && !grid) {
        QQuickItem* item = pending.takeLast();
        if (item->objectName() == QLatin1String("noteCardGrid")) grid = item;
        pending += item->childItems();
    }
    QQuickItem* side = f.root->findChild<QQuickItem*>(QStringLiteral("side"));
    if (!grid || !side) {
        state.SkipWithError("no card grid");
        return;
    }
    // A wheel notch's worth each frame, down through cards never built before.
    framePerStep(
        state, s.window(), [&](int i) { grid->setProperty("contentY", 120.0 * i); }, f.window(),
        [&](int i) { side->setProperty("contentY", 120.0 * i); });
}
BENCHMARK(BM_CardGridScrollFrameWith10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    return runBenchmarks<QGuiApplication>(argc, argv);
}
