// A drag of the Style tab's font-size slider in the global scope: each step
// hands the app new settings, the page beside the tab takes the new size and
// the window draws the next frame. Set against the 16 ms frame budget
// ("budget_share") and against a frame drawn without a change in the same
// iterations ("ratio"). After the drag the settings file is read back: it
// must end with the last value ("file_has_last" 1), written in few writes
// ("writes", of "steps") on the store's worker, off the frame.
// Offscreen, software scene graph.
#include "bench_main.h"

#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_editor/nodes.h"
#include "platform/keychain.h"
#include "utils/json.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/toolbox/tabs/page_tab.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace bench_gui_style_font_slider {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
constexpr double kFrameBudgetMs = 16.0;

double ms(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Every save clears the three key entries it holds none for.
class CountingKeychain : public MemoryKeychain {
public:
    QCoro::Task<void> remove(QString key) override {
        ++removes;
        return MemoryKeychain::remove(std::move(key));
    }
    std::atomic<int> removes = 0;
};

const char* kWindow = R"(
import QtQuick
import Tessik
Window { width: 1200; height: 800; visible: true; color: "#FFFFFF"
    StyleTab { objectName: "styleTab"; x: 820; width: 380; height: 800 } }
)";

QList<docedit::NodePtr> page() {
    QList<docedit::NodePtr> nodes;
    const QString sentence = QStringLiteral("A page of prose whose size follows the slider, with some 中文 text. ");
    for (int i = 0; i < 200; ++i) {
        nodes << std::make_shared<docedit::ParagraphNode>(QStringLiteral("p%1").arg(i),
                                                          docedit::AttributedText(sentence.repeated(1 + i % 4)));
    }
    return nodes;
}

void BM_StyleTabFontSliderDragInTheGlobalScope(benchmark::State& state) {
    auto counting = std::make_unique<CountingKeychain>();
    CountingKeychain* keychain = counting.get();
    Keychain::setInstance(std::move(counting));
    QTemporaryDir dir;
    SettingsService store(dir.filePath(QStringLiteral("app_settings.json")));
    NotesApp::Options o;
    o.settings = &store;
    o.systemPrefersDark = [] { return false; };
    NotesApp app(o);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent c(&engine);
    c.setData(kWindow, QUrl(QStringLiteral("qrc:/bench/Slider.qml")));
    std::unique_ptr<QObject> root(c.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        state.SkipWithError(qPrintable(c.errorString()));
        return;
    }
    auto* editor = new RichDocEditor(window->contentItem());
    auto timers = std::make_shared<ManualTimerSource>();
    editor->setTimerSource(timers, timers->clock());
    editor->setSize(QSizeF(820, 800));
    RichDocEditorParams p;
    p.initialDraftJson = QString::fromUtf8(doc_codec::writeDraftJson(page(), 1));
    p.fontSize = app.settings().editorFontSize;
    editor->setParams(std::move(p));

    // The pane's part: the page follows the settings the app now holds.
    QObject::connect(&app, &NotesApp::settingsChanged, editor, [&app, editor] {
        RichDocEditorParams next = editor->state()->params();
        next.fontSize = app.settings().editorFontSize;
        next.lineHeight = app.settings().editorLineHeight;
        editor->setParams(std::move(next));
    });
    PageTabInputs in;
    in.settings = app.settings();
    in.globalSettings = app.settings();
    in.paperColorHex = QStringLiteral("#FFFFFF");
    in.onSettingsChanged = [&app](const AppSettings& next) { app.updateFullSettings(next); };
    PageTabState tab(in);
    tab.selectSegment(2);
    root->findChild<QQuickItem*>(QStringLiteral("styleTab"))->setProperty("state", QVariant::fromValue(&tab));
    timers->advance(50ms);
    editor->state()->frames().runPostFrameCallbacks();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window->grabWindow());

    double ours = 0, floor = 0;
    int steps = 0;
    double last = 0;
    for (auto _ : state) {
        // A drag back and forth between 14 and 40, a pixel a step.
        const int phase = steps++ % 52;
        last = phase < 26 ? 14 + phase : 40 - (phase - 26);
        auto t0 = SteadyClock::now();
        tab.setFontSize(last);
        QImage frame = window->grabWindow();
        auto t1 = SteadyClock::now();
        QImage still = window->grabWindow();
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(still);
        ours += ms(t0, t1);
        floor += ms(t1, t2);
        state.SetIterationTime(ms(t0, t1) / 1000);
    }
    // The drag has ended: the writes finish on the store's worker.
    const auto sizeInFile = [&] {
        QFile f(store.filePath());
        if (!f.open(QIODevice::ReadOnly)) return 0.0;
        const Json all = json::parseObject(f.readAll()).value_or(Json::object());
        return all.value("app", Json::object()).value("editor", Json::object()).value("size", 0.0);
    };
    QElapsedTimer waited;
    waited.start();
    while (sizeInFile() != last && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    store.waitForIdle();
    QCoreApplication::processEvents();
    setFloorCounters(state, ours, floor);
    state.counters["budget_share"] = ours / double(state.iterations()) / kFrameBudgetMs;
    state.counters["steps"] = steps;
    state.counters["writes"] = keychain->removes / 3.0;
    state.counters["file_has_last"] = sizeInFile() == last ? 1 : 0;
    state.counters["app_has_last"] = app.settings().editorFontSize == last ? 1 : 0;
}
BENCHMARK(BM_StyleTabFontSliderDragInTheGlobalScope)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(104);

}  // namespace bench_gui_style_font_slider

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
