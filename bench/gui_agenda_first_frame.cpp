// The agenda shown from the bell over an open vault of 10,000 notes with 2,000
// reminders (1,000 on notes, 1,000 standalone, a tenth of those repeating)
// and 500 due dates: from the tap to the first frame that draws the agenda's
// cards, next to the 16 ms frame budget and against the floor of one pass
// reading each note's reminder fields, measured turn about in the same run.
// "budget_share" is our first frame over 16 ms; "ratio" is ours over the
// floor. Offscreen, software scene graph.
#include "main_frame_bench.h"

#include "platform/keychain.h"
#include "services/notifications/reminder_store.h"
#include "widgets/agenda/agenda_model.h"

#include <QtCore/QEventLoop>
#include <QtGui/QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

using namespace main_frame_bench;

constexpr int kNoteReminders = 1000;
constexpr int kStandalone = 1000;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Reminders spread from two weeks back to two months ahead (the past ones
// fired), and a due date on every twentieth note.
void withReminders(Vault& v) {
    const qint64 now = nowMs();
    const qint64 day = agenda::kDayMs;
    const int step = int(v.notes.size()) / kNoteReminders;
    for (int i = 0; i < v.notes.size(); ++i) {
        NoteMeta& m = v.notes[i]->meta();
        if (i % step == 0) {
            m.remindAtMs = now + (qint64(i % 76) - 14) * day + (i % 24) * 3'600'000LL;
            if (*m.remindAtMs < now) m.remindFiredMs = m.remindAtMs;
        }
        if (i % 20 == 1) m.dueDateMs = now - (i % 10) * day;
    }
}

// The standalone reminders in a store bound to a folder of their own, made once.
void fillStore(const QString& folder) {
    ReminderStore& store = ReminderStore::instance();
    coro::waitFor(store.init(folder, false));
    const qint64 now = nowMs();
    const qint64 day = agenda::kDayMs;
    for (int i = 0; i < kStandalone; ++i) {
        StandaloneReminder r;
        r.id = QStringLiteral("r%1").arg(i);
        r.title = QStringLiteral("Reminder %1").arg(i);
        r.startMs = now + (qint64(i % 60) - 5) * day;
        r.createdMs = r.updatedMs = now;
        if (i % 10 == 0) r.recurringPattern = QStringLiteral("daily");
        (void)coro::waitFor(store.create(r));
    }
}

// The floor: one pass over the notes reading the fields the agenda reads.
double floorPass(const QList<std::shared_ptr<NoteEntry>>& notes) {
    const auto t0 = std::chrono::steady_clock::now();
    qint64 sum = 0;
    for (const auto& n : notes) {
        const NoteMeta& m = n->meta();
        sum += m.remindAtMs.value_or(0) + m.remindFiredMs.value_or(0) + m.dueDateMs.value_or(0);
    }
    benchmark::DoNotOptimize(sum);
    return msSince(t0);
}

// Whether the agenda shows a card: found under its view, as the frame takes
// the items' state.
bool holdsCard(QQuickItem* item) {
    if (!item->isVisible()) return false;
    if (item->objectName().startsWith(QLatin1String("agendaCard_"))) return true;
    for (QQuickItem* c : item->childItems()) {
        if (holdsCard(c)) return true;
    }
    return false;
}

bool agendaDrawn(QQuickWindow* window) {
    auto* view = window->findChild<QQuickItem*>(QStringLiteral("agendaView"));
    return view && holdsCard(view);
}

// From the bell's tap to the first frame that draws the agenda's cards.
double agendaFirst(Vault& v, Shown& s) {
    QQuickWindow* window = s.window();
    bool showing = false, done = false;
    auto sync = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window,
                                 [&] { showing = agendaDrawn(window); }, Qt::DirectConnection);
    auto swap = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { done = done || showing; });
    const auto t0 = std::chrono::steady_clock::now();
    v.page->part<HomeLayout>()->openAgenda();
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = msSince(t0);
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    return done ? ms : -1;
}

struct Turn {
    double ours = -1, floor = -1;
};

// A fresh page and window shown as the library's list, settled, then the bell.
Turn turn() {
    Turn t;
    Vault v(ListMode::flat);
    withReminders(v);
    const QList<std::shared_ptr<NoteEntry>> notes = v.notes;
    Shown s;
    drainQueued();
    if (frameFirst(v, s) < 0 || !waitFadedIn(s)) return t;
    drainQueued();
    t.floor = floorPass(notes);
    t.ours = agendaFirst(v, s);
    return t;
}

void BM_AgendaFirstFrameFromTheBell10kNotes2kReminders(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    QTemporaryDir folder;
    fillStore(folder.path());
    (void)turn();  // warm caches
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const Turn t = turn();
        if (t.ours < 0 || t.floor < 0) {
            state.SkipWithError("no agenda frame within 10 s");
            return;
        }
        ours += t.ours;
        floor += t.floor;
        state.SetIterationTime(t.ours / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["budget_share"] = ours / n / kFrameBudgetMs;
    state.counters["ratio"] = ours / floor;
    ReminderStore::instance().dispose();
}
BENCHMARK(BM_AgendaFirstFrameFromTheBell10kNotes2kReminders)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    return runBenchmarks<QGuiApplication>(argc, argv);
}
