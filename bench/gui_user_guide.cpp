// The user guide page: its first frame in a guide-sized window, and one
// frame of a scroll (the scroll-spy's update included), each next to the
// 16 ms frame budget and to the same step for the guide's text laid out as
// plain paragraphs in one column (the floor, measured turn about in the same
// run). "ratio" is our time over the floor's. Offscreen, software scene graph.
#include "bench_main.h"
#include "main_frame_bench.h"

#include "ui/user_guide_page/user_guide_sections.h"

#include <QtGui/QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

using namespace main_frame_bench;

const char* kGuide = R"(
import QtQuick
import Tessik
Window { width: 1200; height: 800; visible: true
    UserGuidePage { anchors.fill: parent; standalone: true; locale: "en" } }
)";

const char* kFloor = R"(
import QtQuick
Window { id: win; width: 1200; height: 800; visible: true; color: "#F9FAF3"
    required property var texts
    Flickable { objectName: "floorScroller"; anchors.fill: parent; contentHeight: col.implicitHeight
        Column { id: col; width: parent.width - 96; x: 48; spacing: 12
            Repeater { model: win.texts
                Text { required property string modelData; width: col.width; wrapMode: Text.Wrap; text: modelData; font.pixelSize: 14 } } } } }
)";

// Every text the English guide shows, in page order.
QStringList guideTexts() {
    QStringList out;
    for (const GuideSection& s : user_guide::sections(false)) {
        out << s.title << s.subtitle;
        for (const GuideBlock& b : s.blocks) {
            if (!b.title.isEmpty()) out << b.title;
            if (!b.text.isEmpty()) out << b.text;
            out << b.items;
            for (const GuideInfoItem& i : b.grid) out << i.title + QStringLiteral(" ") + i.description;
        }
    }
    return out;
}

double show(Shown& s, const char* qml, const QVariantMap& properties) {
    s.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const auto t0 = std::chrono::steady_clock::now();
    QQmlComponent c(&s.engine);
    c.setData(qml, QUrl(QStringLiteral("qrc:/bench/Guide.qml")));
    s.root.reset(c.createWithInitialProperties(properties));
    if (!s.window() || !waitFrame(s.window())) return -1;
    return msSince(t0);
}

QQuickItem* named(QQuickWindow* window, const QString& name) {
    QList<QQuickItem*> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        if (item->objectName() == name) return item;
        pending += item->childItems();
    }
    return nullptr;
}

void BM_UserGuideFirstFrame(benchmark::State& state) {
    const QVariantMap floorProps{{QStringLiteral("texts"), guideTexts()}};
    { Shown a, b; show(a, kGuide, {}); show(b, kFloor, floorProps); }  // warm caches
    double ours = 0, floor = 0;
    for (auto _ : state) {
        Shown s, f;
        const double o = show(s, kGuide, {});
        const double fl = show(f, kFloor, floorProps);
        if (o < 0 || fl < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        ours += o;
        floor += fl;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floor);
    state.counters["budget_share"] = ours / double(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_UserGuideFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UserGuideScrollSpyFrame(benchmark::State& state) {
    Shown s, f;
    if (show(s, kGuide, {}) < 0 || show(f, kFloor, {{QStringLiteral("texts"), guideTexts()}}) < 0) {
        state.SkipWithError("no first frame");
        return;
    }
    QQuickItem* guide = named(s.window(), QStringLiteral("guideScroller"));
    QQuickItem* plain = named(f.window(), QStringLiteral("floorScroller"));
    if (!guide || !plain) {
        state.SkipWithError("no scroller");
        return;
    }
    framePerStep(
        state, s.window(), [&](int i) { guide->setProperty("contentY", 120.0 * i); }, f.window(),
        [&](int i) { plain->setProperty("contentY", 120.0 * i); });
}
BENCHMARK(BM_UserGuideScrollSpyFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
