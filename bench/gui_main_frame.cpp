// The main frame around an open vault of 10,000 notes in the titles list:
// its first frame, one frame of a sidebar resize and one of the list
// scrolled by half its height, each next to the 16 ms frame budget and to
// the same step of a minimal Qt Quick window (the floor, measured turn about
// in the same run; for the scroll, a long column scrolled alike). "ratio" is our time over the floor's;
// "budget_share" is our time over 16 ms. Offscreen, software scene graph.
#include "main_frame_bench.h"

#include "app/home_page/layout/home_layout_frame.h"

#include "platform/keychain.h"
#include "utils/platform_utils.h"

#include <QtGui/QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

using namespace main_frame_bench;

const char* kFloor = R"(
import QtQuick
Window { width: 1200; height: 800; visible: true; color: "#F9FAF3"
    Rectangle { objectName: "side"; width: 300; height: parent.height; color: "#EEE" }
    Text { anchors.centerIn: parent; text: "Tessik Notes"; font.pixelSize: 24 } }
)";

void BM_MainFrameFirstFrameWith10000Notes(benchmark::State& state) { firstFrame(state, std::nullopt, kFloor); }
BENCHMARK(BM_MainFrameFirstFrameWith10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SidebarResizeFrameWith10000Notes(benchmark::State& state) {
    Vault v;
    Shown s, f;
    if (frameFirst(v, s) < 0 || !waitFadedIn(s) || floorFirst(f, kFloor) < 0) {
        state.SkipWithError("no first frame");
        return;
    }
    HomeLayout* layout = v.page->part<HomeLayout>();
    QQuickItem* side = f.root->findChild<QQuickItem*>(QStringLiteral("side"));
    // Narrower, then wider again.
    const auto dx = [](int i) { return i % 2 ? -4.0 : 4.0; };
    framePerStep(
        state, s.window(), [&](int i) { layout->frame()->sidebarDragUpdate(dx(i)); }, f.window(),
        [&](int i) { side->setWidth(side->width() + dx(i)); });
}
BENCHMARK(BM_SidebarResizeFrameWith10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// Steps down the list by half its height, each step to rows not drawn
// before it (back up only at the end).
void BM_ListScrollFrameWith10000Notes(benchmark::State& state) {
    Vault v;
    Shown s, f;
    if (frameFirst(v, s) < 0 || !waitFadedIn(s) || floorFirst(f, kSideColumnFloor) < 0) {
        state.SkipWithError("no first frame");
        return;
    }
    QQuickItem* list = s.root->findChild<QQuickItem*>(QStringLiteral("titlesList"));
    QQuickItem* side = f.root->findChild<QQuickItem*>(QStringLiteral("side"));
    if (!list || !side || list->property("contentHeight").toDouble() < 4 * list->height()) {
        state.SkipWithError("no list to scroll");
        return;
    }
    const double step = list->height() / 2;
    int direction = 1;
    const auto scrolled = [&direction, step](QQuickItem* view) {
        view->setProperty("contentY", view->property("contentY").toDouble() + direction * step);
    };
    framePerStep(
        state, s.window(),
        [&](int) {
            // Turns back before either end.
            const double y = list->property("contentY").toDouble();
            const double end = list->property("contentHeight").toDouble() - list->height();
            if ((direction > 0 && y + step > end) || (direction < 0 && y - step < 0)) direction = -direction;
            scrolled(list);
        },
        f.window(), [&](int) { scrolled(side); });
}
BENCHMARK(BM_ListScrollFrameWith10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(80);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    // The script engine as the application sets it up.
    configureScriptEngine();
    return runBenchmarks<QGuiApplication>(argc, argv);
}
