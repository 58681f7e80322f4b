#pragma once
// What the main-frame benchmarks share: a page over 10,000 listed notes
// (listedNotes()), the
// main frame shown around it, a floor window of the same size, and one
// first-frame measure of the two taken turn about.
#include "bench_main.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_screens.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/layout/home_layout.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/library/library_entries.h"
#include "core/library/pin_order.h"
#include "core/library/nav_prefs.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/key_formats.h"
#include "models/note_model.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <optional>

namespace main_frame_bench {

inline constexpr double kFrameBudgetMs = 16.0;

// 10,000 listed notes, or TESSIK_BENCH_NOTES=N of them for the growth to an
// archive's 100,000 (the benchmarks' names keep saying 10000).
inline int listedNotes() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TESSIK_BENCH_NOTES", &ok);
    return ok && n > 0 ? n : 10000;
}

// A window of the main window's size with a long side column and a line of
// text: what showing any such window costs, the floor of a list view's first
// frame.
inline constexpr const char* kSideColumnFloor = R"(
import QtQuick
Window { width: 1200; height: 800; visible: true; color: "#F9FAF3"
    Flickable { objectName: "side"; width: 300; height: parent.height; contentHeight: 100000
        Rectangle { width: 300; height: 100000; color: "#EEE" } }
    Text { anchors.centerIn: parent; text: "Tessik Notes"; font.pixelSize: 24 } }
)";

inline bool waitFrame(QQuickWindow* window) {
    bool drawn = false;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
    QElapsedTimer t;
    t.start();
    while (!drawn && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QObject::disconnect(c);
    return drawn;
}

inline double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration makes its i-th change (from 1) to our window, then the same
// to the floor's, each timed to the frame it draws: "ms", "floor_ms" and
// "ratio" (setFloorCounters) and "budget_share", ours over 16 ms.
template <class Ours, class Floor>
void framePerStep(benchmark::State& state, QQuickWindow* ours, Ours&& step, QQuickWindow* floorWindow,
                  Floor&& floorStep) {
    double oursMs = 0, floorMs = 0;
    int i = 0;
    for (auto _ : state) {
        ++i;
        auto t0 = std::chrono::steady_clock::now();
        step(i);
        if (!waitFrame(ours)) break;
        const double o = msSince(t0);
        t0 = std::chrono::steady_clock::now();
        floorStep(i);
        if (!waitFrame(floorWindow)) break;
        floorMs += msSince(t0);
        oursMs += o;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, oursMs, floorMs);
    state.counters["budget_share"] = oursMs / double(state.iterations()) / kFrameBudgetMs;
}

struct Vault {
    QTemporaryDir dir;
    SettingsService store{dir.filePath(QStringLiteral("app_settings.json"))};
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    // The vault's notes, handed to the page as the vault opens.
    QList<std::shared_ptr<NoteEntry>> notes;

    explicit Vault(std::optional<ListMode> mode = std::nullopt, std::optional<NavDimension> dimension = std::nullopt) {
        NotesApp::Options o;
        o.settings = &store;
        o.systemPrefersDark = [] { return false; };
        app = std::make_unique<NotesApp>(o);
        // The screens before the main frame have grown the theme from its
        // seed by the time it shows; it is not the main frame's work.
        (void)app->scheme();
        page = std::make_unique<HomePageState>(*app, HomePageState::Services{});
        for (int i = 0, n = listedNotes(); i < n; ++i) {
            NoteMeta meta(QStringLiteral("Note number %1").arg(i));
            meta.updatedMs = 1700000000000LL + i * 60000LL;
            notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), meta, QString());
        }
        // In the library's order, as its scan hands the notes to the page:
        // handed oldest first, the frame sorted them again, which the
        // program's first frame never does.
        library::sortLibrary(notes, PinOrder());
        page->part<ExplorerState>()->setNewNoteFlow([] {});
        if (dimension) page->part<HomeLayout>()->switchToDimension(*dimension);
        if (mode) page->part<HomeLayout>()->switchToListMode(*mode);
    }

    // The vault opens once its key is derived; its scan lists the notes.
    void open() {
        page->setVaultFolder(QStringLiteral("/v"));
        page->setListedNotes(std::move(notes));
    }
};

inline const char* const kFrame = R"(
import QtQuick
import Tessik
Window { id: win; required property NotesApp app; required property HomePageState page
    width: 1200; height: 800; visible: true; color: app.colors.surface
    // As the page's main screen: made hidden while the key is derived, faded
    // in as the vault opens.
    ScreenLayer { objectName: "mainScreen"; name: "main"; screen: win.page.screen; fading: true
        active: shown || opacity > 0 || win.page.mainViewAhead
        asynchronous: !shown
        Component.onCompleted: setSource("qrc:/qt/qml/Tessik/app/home_page/layout/MainFrame.qml", {app: win.app, page: win.page}) } }
)";

struct Shown {
    QQmlEngine engine;
    // The main frame's files the program compiles while the key is derived.
    std::unique_ptr<QObject> compiled;
    std::unique_ptr<QObject> root;
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* screen() const { return window() ? window()->findChild<QQuickItem*>(QStringLiteral("mainScreen")) : nullptr; }
};

// The first frame that draws the main screen at an opacity `drawn` accepts.
inline bool waitScreenFrame(const Shown& s, bool (*drawn)(double opacity)) {
    QQuickWindow* window = s.window();
    QQuickItem* screen = s.screen();
    if (!screen) return false;
    bool showing = false, done = false;
    // Read as the frame takes the items' state.
    auto sync = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window,
        [&] { showing = screen->isVisible() && drawn(screen->opacity()); }, Qt::DirectConnection);
    auto swap = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { done = done || showing; });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    return done;
}

// A frame drawn while the main screen is still at opacity 0 shows the user
// nothing of it.
inline bool waitScreenShown(const Shown& s) {
    return waitScreenFrame(s, [](double opacity) { return opacity > 0; });
}

// Until the frame that draws the main screen faded in whole, for the frames
// measured after it.
inline bool waitFadedIn(const Shown& s) {
    return waitScreenFrame(s, [](double opacity) { return opacity == 1; });
}

// A vault key's derivation with a new vault's parameters, on a worker as in an unlock.
inline double deriveKey() {
    const auto t0 = std::chrono::steady_clock::now();
    (void)coro::waitFor(crypto_core::deriveMk(QStringLiteral("bench password"), MkKdfParams::newDefault()));
    return msSince(t0);
}

// The clock's interval alone, out of line so that a profiler can count it
// (`--toggle-collect`).
[[gnu::noinline]] inline double shownFirst(Vault& v, Shown& s) {
    const auto t0 = std::chrono::steady_clock::now();
    v.open();
    v.page->part<HomeLayout>()->refreshLists();
    if (!waitScreenShown(s)) return -1;
    return msSince(t0);
}

// First frame of the main frame (the list holding the notes, as after a
// scan), from the moment the vault's key is derived to the first frame that
// draws it as it fades in. As in the program, the
// window is up by then, and as the derivation starts the main frame's files
// start compiling and the frame is made, hidden, in slices of the window's
// incubation; the clock takes what is not done by then.
inline double frameFirst(Vault& v, Shown& s, double* deriveMs = nullptr) {
    s.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent c(&s.engine);
    c.setData(kFrame, QUrl(QStringLiteral("qrc:/bench/Frame.qml")));
    s.root.reset(c.createWithInitialProperties(
        {{"app", QVariant::fromValue(v.app.get())}, {"page", QVariant::fromValue(v.page.get())}}));
    if (!s.window()) return -1;
    // The application's engine takes its window's.
    s.engine.setIncubationController(s.window()->incubationController());
    if (!waitFrame(s.window())) return -1;
    s.compiled = v.page->precompileMainViews(s.engine);
    v.page->screens()->setMainViewAhead(true);
    const double derived = deriveKey();
    if (deriveMs) *deriveMs = derived;
    return shownFirst(v, s);
}

inline double floorFirst(Shown& s, const char* floorQml) {
    const auto t0 = std::chrono::steady_clock::now();
    QQmlComponent c(&s.engine);
    c.setData(floorQml, QUrl(QStringLiteral("qrc:/bench/Floor.qml")));
    s.root.reset(c.create());
    if (!s.window() || !waitFrame(s.window())) return -1;
    return msSince(t0);
}

// Runs what is already queued: the list refresh a page queues as it is
// filled, the last window's deletions and its late calls.
inline void drainQueued() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The first frame over the floor's, a fresh page and window each time.
inline void firstFrame(benchmark::State& state, std::optional<ListMode> mode, const char* floorQml) {
    // Fixed limits for when the allocator maps fresh memory and gives memory
    // back. Left to adjust themselves, they followed what our last window had
    // freed: the floor's window then met fresh pages (page faults) or reused
    // ones, and the floor's time moved by half with no change of its own.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    { Vault v(mode); Shown s; frameFirst(v, s); Shown f; floorFirst(f, floorQml); }  // warm caches
    double ours = 0, floor = 0, derive = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vault v(mode);
        Shown s, f;
        // Else the page's queued refresh (as costly as the floor's whole
        // frame) and the last window's late work ran in the floor's clock.
        drainQueued();
        state.ResumeTiming();
        // The floor first: measured after ours, it waited while our window,
        // still shown, did its work after its first frame (about 3 ms of CPU
        // for the main frame, 13 for the card grid), counted as floor time.
        const double fl = floorFirst(f, floorQml);
        double d = 0;
        const double o = frameFirst(v, s, &d);
        derive += d;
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
    // What the files' compile overlapped, not in the clock.
    state.counters["derive_ms"] = derive / double(state.iterations());
}

}  // namespace main_frame_bench
