// The main frame around an open vault of 10,000 notes shown as the card
// grid: its first frame, and one frame of a scroll through the cards (new
// cards built, their previews asked for), each next to the 16 ms frame
// budget and to the same step of a minimal Qt Quick window (the floor,
// measured turn about in the same run). "ratio" is our time over the floor's;
// "budget_share" is our time over 16 ms. Offscreen, software scene graph.
#include "bench_main.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/layout/home_layout.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "models/note_model.h"
#include "platform/keychain.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <chrono>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

constexpr double kFrameBudgetMs = 16.0;

bool waitFrame(QQuickWindow* window) {
    bool drawn = false;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
    QElapsedTimer t;
    t.start();
    while (!drawn && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QObject::disconnect(c);
    return drawn;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Vault {
    QTemporaryDir dir;
    SettingsService store{dir.filePath(QStringLiteral("app_settings.json"))};
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;

    Vault() {
        NotesApp::Options o;
        o.settings = &store;
        o.systemPrefersDark = [] { return false; };
        app = std::make_unique<NotesApp>(o);
        page = std::make_unique<HomePageState>(*app, HomePageState::Services{});
        QList<std::shared_ptr<NoteEntry>> notes;
        for (int i = 0; i < 10000; ++i) {
            NoteMeta meta(QStringLiteral("Note number %1").arg(i));
            meta.updatedMs = 1700000000000LL + i * 60000LL;
            notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), meta, QString());
        }
        page->setVaultFolder(QStringLiteral("/v"));
        page->setListedNotes(std::move(notes));
        page->part<ExplorerState>()->setNewNoteFlow([] {});
        page->part<HomeLayout>()->switchToListMode(ListMode::cardGrid);
    }
};

const char* kFrame = R"(
import QtQuick
import Tessik
Window { id: win; required property NotesApp app; required property HomePageState page
    width: 1200; height: 800; visible: true; color: app.colors.surface
    MainFrame { anchors.fill: parent; app: win.app; page: win.page } }
)";

const char* kFloor = R"(
import QtQuick
Window { width: 1200; height: 800; visible: true; color: "#F9FAF3"
    Flickable { objectName: "side"; width: 300; height: parent.height; contentHeight: 100000
        Rectangle { width: 300; height: 100000; color: "#EEE" } }
    Text { anchors.centerIn: parent; text: "Tessik Notes"; font.pixelSize: 24 } }
)";

struct Shown {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
};

// First frame of the main frame (the list already holds the notes, as after a scan).
double frameFirst(Vault& v, Shown& s) {
    s.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const auto t0 = std::chrono::steady_clock::now();
    v.page->part<HomeLayout>()->refreshLists();
    QQmlComponent c(&s.engine);
    c.setData(kFrame, QUrl(QStringLiteral("qrc:/bench/Frame.qml")));
    s.root.reset(c.createWithInitialProperties(
        {{"app", QVariant::fromValue(v.app.get())}, {"page", QVariant::fromValue(v.page.get())}}));
    if (!s.window() || !waitFrame(s.window())) return -1;
    return msSince(t0);
}

double floorFirst(Shown& s) {
    const auto t0 = std::chrono::steady_clock::now();
    QQmlComponent c(&s.engine);
    c.setData(kFloor, QUrl(QStringLiteral("qrc:/bench/Floor.qml")));
    s.root.reset(c.create());
    if (!s.window() || !waitFrame(s.window())) return -1;
    return msSince(t0);
}

void BM_CardGridFirstFrameWith10000Notes(benchmark::State& state) {
    { Vault v; Shown s; frameFirst(v, s); Shown f; floorFirst(f); }  // warm caches
    double ours = 0, floor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vault v;
        Shown s, f;
        state.ResumeTiming();
        const double o = frameFirst(v, s);
        const double fl = floorFirst(f);
        if (o < 0 || fl < 0) {
            state.SkipWithError("no frame within 10 s");
            return;
        }
        ours += o;
        floor += fl;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floor);
    state.counters["budget_share"] = ours / double(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_CardGridFirstFrameWith10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CardGridScrollFrameWith10000Notes(benchmark::State& state) {
    Vault v;
    Shown s, f;
    if (frameFirst(v, s) < 0 || floorFirst(f) < 0) {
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
    double ours = 0, floor = 0;
    double y = 0;
    for (auto _ : state) {
        y += 120;
        auto t0 = std::chrono::steady_clock::now();
        grid->setProperty("contentY", y);
        if (!waitFrame(s.window())) break;
        const double o = msSince(t0);
        t0 = std::chrono::steady_clock::now();
        side->setProperty("contentY", y);
        if (!waitFrame(f.window())) break;
        floor += msSince(t0);
        ours += o;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floor);
    state.counters["budget_share"] = ours / double(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_CardGridScrollFrameWith10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    return runBenchmarks<QGuiApplication>(argc, argv);
}
