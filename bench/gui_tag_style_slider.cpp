// One step of a slider in the tag style editor to the next frame of its
// window, the chip preview redrawn: the glow slider on the Texture tab and the
// border radius beside it, set against the 16 ms frame budget
// ("budget_share") and against a floor measured turn about in the same run: a
// window of the same size whose one chip changes its opacity ("ratio", ours
// over the floor's). Offscreen, software scene graph.
#include "bench_main.h"
#include "main_frame_bench.h"
#include "tag_bench_files.h"

#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_style_editor.h"
#include "utils/coro.h"

#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

using namespace main_frame_bench;

const char* kHost = R"(
import QtQuick
import Tessik
Window { width: 1000; height: 800; visible: true; color: "#F9FAF3"
    FrostBackdrop.source: page
    Rectangle { id: page; objectName: "page"; anchors.fill: parent; color: "#F9FAF3" } }
)";

const char* kFloor = R"(
import QtQuick
Window { width: 1000; height: 800; visible: true; color: "#F9FAF3"
    Rectangle { objectName: "floorChip"; x: 460; y: 160; width: 80; height: 26; radius: 13; color: "#3B82F6"
        Text { anchors.centerIn: parent; text: "work"; color: "white" } } }
)";

struct Editor {
    TagServiceV2 store;
    Shown shown;
    TagStyleEditorState* state = nullptr;
    std::optional<QCoro::Task<std::optional<bool>>> showing;

    bool open() {
        coro::waitFor(store.loadWithFiles(memoryTagFiles()));
        store.graph().addTag(TagNode(QStringLiteral("work"), QStringLiteral("work")));
        coro::waitFor(store.setStyle(QStringLiteral("work"), TagStyle::fromSemantic(SemanticColor::info)));
        TagServiceV2::setInstance(&store);
        shown.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent c(&shown.engine);
        c.setData(kHost, QUrl(QStringLiteral("qrc:/bench/Host.qml")));
        shown.root.reset(c.create());
        if (!shown.window() || !waitFrame(shown.window())) return false;
        auto* page = shown.root->findChild<QQuickItem*>(QStringLiteral("page"));
        showing.emplace(TagStyleEditor::show(page, QStringLiteral("work")));
        state = qobject_cast<TagStyleEditorState*>(DialogController::topDialog());
        if (!state) return false;
        // The dialog's entrance ends, then the Texture tab is shown.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto* tabs = shown.root->findChild<QQuickItem*>(QStringLiteral("styleEditorTabs"));
        if (tabs) tabs->setProperty("currentIndex", 1);
        return waitFrame(shown.window());
    }
    ~Editor() {
        if (state) state->cancel();
        if (showing) coro::waitFor(std::move(*showing));
        shown.root.reset();
        TagServiceV2::setInstance(nullptr);
    }
};

void sliderStep(benchmark::State& state, const QString& key, double a, double b) {
    Editor e;
    Shown f;
    if (!e.open() || floorFirst(f, kFloor) < 0) {
        state.SkipWithError("no editor");
        return;
    }
    QQuickItem* chip = f.root->findChild<QQuickItem*>(QStringLiteral("floorChip"));
    framePerStep(
        state, e.shown.window(), [&](int i) { e.state->moveSlider(key, i % 2 ? a : b); }, f.window(),
        [&](int i) { chip->setOpacity(i % 2 ? 0.8 : 0.9); });
}

void BM_TagStyleGlowSliderStepToNextFrame(benchmark::State& state) {
    sliderStep(state, QStringLiteral("glow"), 0.3, 0.4);
}
BENCHMARK(BM_TagStyleGlowSliderStepToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_TagStyleRadiusSliderStepToNextFrame(benchmark::State& state) {
    sliderStep(state, QStringLiteral("borderRadius"), 6, 12);
}
BENCHMARK(BM_TagStyleRadiusSliderStepToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
