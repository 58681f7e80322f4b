// The main frame around an open vault of 10,000 notes all made today (as an
// archive's import makes them), shown as the calendar, whose day panel lists
// today's notes: the first frame, and then the processor time and frames
// until the window stops drawing. Next to the same vault shown as the
// library's list and to a minimal Qt Quick window (the floor), measured turn
// about in the same run. "ratio" is our first frame over the floor's;
// "settle_cpu_ms" and "settle_frames" are what follows the first frame.
// With TESSIK_BENCH_NOTES=N the day holds 10,000 of N notes.
// Offscreen, software scene graph.
#include "main_frame_bench.h"

#include "platform/keychain.h"

#include <QtGui/QGuiApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <ctime>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

using namespace main_frame_bench;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// 10,000 notes made today, two seconds apart from 08:00, last changed in the
// same order; in a larger vault the others 10,000 a day on the days before.
void madeToday(Vault& v) {
    constexpr int kADay = 10000;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < v.notes.size(); ++i) {
        const qint64 start = QDateTime(today.addDays(-(i / kADay)), QTime(8, 0)).toMSecsSinceEpoch();
        NoteMeta& m = v.notes[i]->meta();
        m.createdMs = start + qint64(i % kADay) * 2000;
        m.updatedMs = *m.createdMs + 1000;
    }
    library::sortLibrary(v.notes, PinOrder());
}

// Frames and processor time after the first frame, until none is drawn for 500 ms.
struct Settled {
    int frames = 0;
    double cpuMs = 0;
};
Settled settle(QQuickWindow* window) {
    Settled out;
    QEventLoop loop;
    QTimer quiet, limit;
    quiet.setSingleShot(true);
    quiet.setInterval(500);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        ++out.frames;
        quiet.start();
    });
    const double cpu0 = cpuMs();
    quiet.start();
    limit.start(60000);
    loop.exec();
    out.cpuMs = cpuMs() - cpu0;
    QObject::disconnect(c);
    return out;
}

struct Turn {
    double ours = -1, floor = -1;
    Settled settled;
};
Turn turn(ListMode mode) {
    Turn t;
    Vault v(mode);
    madeToday(v);
    Shown s, f;
    drainQueued();
    t.floor = floorFirst(f, kSideColumnFloor);
    t.ours = frameFirst(v, s);
    if (t.ours >= 0) t.settled = settle(s.window());
    return t;
}

void shownWithTodaysNotes(benchmark::State& state, ListMode mode) {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    (void)turn(mode);  // warm caches
    double ours = 0, floor = 0, settleCpu = 0;
    int frames = 0;
    for (auto _ : state) {
        const Turn t = turn(mode);
        if (t.ours < 0 || t.floor < 0) {
            state.SkipWithError("no frame within 10 s");
            return;
        }
        ours += t.ours;
        floor += t.floor;
        settleCpu += t.settled.cpuMs;
        frames += t.settled.frames;
        state.SetIterationTime(t.ours / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio"] = ours / floor;
    state.counters["settle_cpu_ms"] = settleCpu / n;
    state.counters["settle_frames"] = double(frames) / n;
}

void BM_CalendarFirstShownWith10000NotesToday(benchmark::State& state) {
    shownWithTodaysNotes(state, ListMode::calendar);
}
BENCHMARK(BM_CalendarFirstShownWith10000NotesToday)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibraryFirstShownWith10000NotesToday(benchmark::State& state) { shownWithTodaysNotes(state, ListMode::flat); }
BENCHMARK(BM_LibraryFirstShownWith10000NotesToday)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    return runBenchmarks<QGuiApplication>(argc, argv);
}
