// The explorer calendar's month over 10,000 notes: one build of what the view
// shows (the 42 days' note counts, the notes' reminders and due dates, the
// chosen day's notes in order), next to the 16 ms frame budget and against
// the floor of one pass computing each note's date key. "budget_share" is
// our time over 16 ms; "ratio" is ours over the floor, measured in the same run.
// And the same build with the 42 cells' looks, with the lunar and US labels
// against without them, turn about: "ratio" there is with labels over without.
#include "app/home_page/layout/explorer_calendar.h"
#include "bench_main.h"
#include "models/note_model.h"
#include "widgets/agenda/calendar_day_cell.h"

#include <benchmark/benchmark.h>

#include <QtCore/QHash>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kNotes = 10000;
constexpr double kFrameMs = 16.0;
constexpr qint64 kDayMs = 86'400'000LL;

struct Library {
    explorer_calendar::Notes notes;
    qint64 nowMs = 0;
    Library() {
        // A year of notes, every twentieth with a reminder, every fifteenth a task with a due date.
        nowMs = QDateTime(QDate(2026, 12, 20), QTime(12, 0)).toMSecsSinceEpoch();
        for (int i = 0; i < kNotes; ++i) {
            NoteMeta m(QStringLiteral("Note %1").arg(i));
            const qint64 created = nowMs - qint64(i) * 365 * kDayMs / kNotes;
            m.createdMs = created;
            m.updatedMs = created + 3600000;
            if (i % 20 == 0) m.remindAtMs = created + 2 * kDayMs;
            if (i % 15 == 0) m.dueDateMs = created + 5 * kDayMs;
            notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), m, QString(),
                                                 QDateTime::fromMSecsSinceEpoch(created));
        }
    }
};

Library& library() {
    static Library l;
    return l;
}

double floorPass(const explorer_calendar::Notes& notes) {
    auto t0 = Clock::now();
    QHash<QString, int> days;
    explorer_calendar::DayKeys keys;
    for (const auto& n : notes) ++days[keys.keyOfMs(n->meta().createdMs.value_or(0))];
    benchmark::DoNotOptimize(days.size());
    return seconds(Clock::now() - t0);
}

void BM_CalendarMonthBuild10k(benchmark::State& state) {
    Library& l = library();
    explorer_calendar::Inputs in;
    in.month = QDate(2026, 12, 1);
    in.nowMs = l.nowMs;
    in.baseNotes = l.notes;
    in.allNotes = l.notes;
    double ours = 0, base = 0;
    int counted = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const explorer_calendar::Data data = explorer_calendar::build(in);
        benchmark::DoNotOptimize(data.noteCounts.size());
        const double took = seconds(Clock::now() - t0);
        counted = int(data.dayNotes.size());
        ours += took;
        base += floorPass(l.notes);
        state.SetIterationTime(took);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = 1000.0 * ours / n;
    state.counters["floor_ms"] = 1000.0 * base / n;
    state.counters["budget_share"] = 1000.0 * ours / n / kFrameMs;
    state.counters["ratio"] = ours / base;
    state.counters["day_notes"] = counted;
}

// The month's build and its 42 cells, as the calendar model makes them.
double monthWithCells(const explorer_calendar::Inputs& in, const calendar_day_cell::Labels& labels) {
    auto t0 = Clock::now();
    const explorer_calendar::Data data = explorer_calendar::build(in);
    int drawn = 0;
    for (int i = 0; i < 42; ++i) {
        const QDate date = data.gridStart.addDays(i);
        const QString key = explorer_calendar::keyOf(date);
        calendar_day_cell::DayFacts facts;
        facts.reminders = data.remindersByDay.value(key);
        facts.hasDueDates = data.dueDatesByDay.contains(key);
        facts.hasNotes = data.noteCounts.value(key) > 0;
        const calendar_day_cell::Look look = calendar_day_cell::look(date, in.month, data.today, data.shownDay, facts, {}, labels);
        drawn += look.subLabel.size() + int(look.markers.size());
    }
    benchmark::DoNotOptimize(drawn);
    return seconds(Clock::now() - t0);
}

void BM_CalendarMonthCellsWithLabels10k(benchmark::State& state) {
    Library& l = library();
    explorer_calendar::Inputs in;
    in.month = QDate(2026, 12, 1);
    in.nowMs = l.nowMs;
    in.baseNotes = l.notes;
    in.allNotes = l.notes;
    double ours = 0, base = 0;
    for (auto _ : state) {
        const double took = monthWithCells(in, {true, true});
        ours += took;
        base += monthWithCells(in, {});
        state.SetIterationTime(took);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = 1000.0 * ours / n;
    state.counters["unlabelled_ms"] = 1000.0 * base / n;
    state.counters["budget_share"] = 1000.0 * ours / n / kFrameMs;
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_CalendarMonthCellsWithLabels10k)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CalendarMonthBuild10k)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
