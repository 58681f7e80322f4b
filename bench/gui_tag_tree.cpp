// The tag center's tree over 5,000 tags (200 roots, six levels deep, 300
// tags with a second parent): its first frame, and one drag-reparent from
// the drop to the next frame with the tag files' save measured apart. Each
// is set against the 16 ms frame budget ("budget_share") and against a floor
// measured turn about in the same run: a Qt Quick list of as many plain rows
// ("ratio", ours over the floor's). Offscreen, software scene graph.
#include "bench_main.h"
#include "main_frame_bench.h"
#include "tag_bench_files.h"

#include "core/tags/tag_service.h"
#include "ui/tag_center/tag_center_page.h"
#include "ui/tag_center/views/tag_tree_view.h"
#include "utils/coro.h"

#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

using namespace main_frame_bench;

constexpr int kRoots = 200;
constexpr int kPerRoot = 25;

QString tagId(int root, int k) { return QStringLiteral("r%1_%2").arg(root).arg(k); }

// Per root: a chain five deep below it and 19 more tags hung on the chain,
// so the deepest lie six levels down; the last two tags of each root, 300 in
// all, take a second parent in the next root.
void fill(TagServiceV2& store) {
    coro::waitFor(store.loadWithFiles(memoryTagFiles()));
    // Read as one graph: each single addition rebuilds the child index, which
    // made the fixture take seconds a run.
    Json tags = Json::object();
    int twoParents = 0;
    for (int r = 0; r < kRoots; ++r) {
        for (int k = 0; k < kPerRoot; ++k) {
            TagNode n(tagId(r, k), tagId(r, k));
            if (k >= 1 && k <= 5) n.parents = {tagId(r, k - 1)};
            if (k > 5) n.parents = {tagId(r, 1 + k % 5)};
            if (k >= kPerRoot - 2 && twoParents < 300) {
                n.parents << tagId((r + 1) % kRoots, 1);
                ++twoParents;
            }
            tags[n.tagId.toStdString()] = n.toJson();
        }
    }
    store.graph() = TagGraph::fromJson(Json{{"version", 3}, {"tags", std::move(tags)}});
    store.graph().rebuildEffectiveChildrenIndex();
}

const char* kTree = R"(
import QtQuick
import Tessik
Window { id: win; required property TagCenterPage page
    width: 1000; height: 700; visible: true; color: "#F9FAF3"
    TagTreePane { anchors.fill: parent; page: win.page } }
)";

const char* kFloor = R"(
import QtQuick
Window { width: 1000; height: 700; visible: true; color: "#F9FAF3"
    ListView { objectName: "floorList"; anchors.fill: parent; model: 203
        delegate: Item { width: 1000; height: 38
            Rectangle { x: 40; y: 8; width: 80; height: 22; radius: 11; color: "#DDE" }
            Text { x: 48; y: 10; text: "r" + index } } } }
)";

struct Tree {
    TagServiceV2 store;
    std::unique_ptr<TagCenterPage> page;
    Shown shown;
    Tree() {
        fill(store);
        TagServiceV2::setInstance(&store);
        page = std::make_unique<TagCenterPage>(std::nullopt, &store);
    }
    ~Tree() {
        shown.root.reset();
        page.reset();
        TagServiceV2::setInstance(nullptr);
    }
    double show() {
        shown.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        const auto t0 = std::chrono::steady_clock::now();
        QQmlComponent c(&shown.engine);
        c.setData(kTree, QUrl(QStringLiteral("qrc:/bench/Tree.qml")));
        shown.root.reset(c.createWithInitialProperties({{"page", QVariant::fromValue(page.get())}}));
        if (!shown.window() || !waitFrame(shown.window())) return -1;
        return msSince(t0);
    }
};

void BM_TagTreeFirstFrameWith5000Tags(benchmark::State& state) {
    { Tree t; t.show(); Shown f; floorFirst(f, kFloor); }  // warm caches
    double ours = 0, floor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<Tree>();
        Shown f;
        state.ResumeTiming();
        const double o = tree->show();
        // What the tree leaves for after its first frame runs before the floor's clock.
        QCoreApplication::processEvents();
        const double fl = floorFirst(f, kFloor);
        if (o < 0 || fl < 0) {
            state.SkipWithError("no frame within 10 s");
            return;
        }
        ours += o;
        floor += fl;
        state.SetIterationTime(o / 1000.0);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    setFloorCounters(state, ours, floor);
    state.counters["budget_share"] = ours / double(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_TagTreeFirstFrameWith5000Tags)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A tag with its subtree moved between two roots and back, every drop a
// move; the floor is a model change of the plain list to its next frame.
void BM_TagTreeDragReparentToNextFrame(benchmark::State& state) {
    Tree t;
    Shown f;
    if (t.show() < 0 || floorFirst(f, kFloor) < 0) {
        state.SkipWithError("no first frame");
        return;
    }
    auto* tree = t.shown.root->findChild<TagTreeViewState*>();
    QQuickItem* list = f.root->findChild<QQuickItem*>(QStringLiteral("floorList"));
    if (!tree || !list) {
        state.SkipWithError("no tree");
        return;
    }
    double ours = 0, floor = 0, saves = 0;
    int i = 0;
    for (auto _ : state) {
        const QString target = tagId(i % 2 == 0 ? 7 : 3, 0);
        ++i;
        auto t0 = std::chrono::steady_clock::now();
        coro::waitFor(tree->dropTask(tagId(3, 1), target, false));
        if (!waitFrame(t.shown.window())) break;
        const double o = msSince(t0);
        // The save alone, as the drop awaited it.
        t0 = std::chrono::steady_clock::now();
        coro::waitFor(t.store.saveStyles());
        const double save = msSince(t0);
        t0 = std::chrono::steady_clock::now();
        list->setProperty("model", 203 + i % 2);
        if (!waitFrame(f.window())) break;
        floor += msSince(t0);
        ours += o;
        saves += save;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floor);
    const double n = double(state.iterations());
    state.counters["save_ms"] = saves / n;
    state.counters["budget_share"] = (ours - saves) / n / kFrameBudgetMs;
}
BENCHMARK(BM_TagTreeDragReparentToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
