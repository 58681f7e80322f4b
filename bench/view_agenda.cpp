// The agenda over 10,000 notes with 2,000 reminders (1,000 on notes, 1,000
// standalone, a tenth of those repeating with handled occurrences) and 500
// due dates: one build of what the view shows (the items collected and
// sorted, narrowed, grouped, and the shown cards' labels), next to the 16 ms
// frame budget and against the floor of one pass reading each note's
// reminder fields, measured in the same run. "budget_share" is our time over
// 16 ms; "ratio" is ours over the floor.
#include "bench_main.h"
#include "models/note_model.h"
#include "widgets/agenda/agenda_model.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kNotes = 10000;
constexpr int kNoteReminders = 1000;
constexpr int kStandalone = 1000;
constexpr double kFrameMs = 16.0;

struct Vault {
    agenda::Notes notes;
    QList<StandaloneReminder> standalone;
    qint64 nowMs = 0;
    Vault() {
        nowMs = QDateTime(QDate(2027, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
        const qint64 day = agenda::kDayMs;
        for (int i = 0; i < kNotes; ++i) {
            NoteMeta m(QStringLiteral("Note %1").arg(i));
            if (i % (kNotes / kNoteReminders) == 0) {
                // Spread from two weeks back to two months ahead; the past ones fired.
                m.remindAtMs = nowMs + (qint64(i % 76) - 14) * day + (i % 24) * 3'600'000LL;
                if (*m.remindAtMs < nowMs) m.remindFiredMs = m.remindAtMs;
            }
            if (i % 20 == 1) m.dueDateMs = nowMs - (i % 10) * day;
            notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), m, QString());
        }
        for (int i = 0; i < kStandalone; ++i) {
            StandaloneReminder r;
            r.id = QStringLiteral("r%1").arg(i);
            r.title = QStringLiteral("Reminder %1").arg(i);
            r.startMs = nowMs + (qint64(i % 60) - 5) * day;
            if (i % 10 == 0) {
                r.recurringPattern = QStringLiteral("daily");
                for (int k = 0; k < 3; ++k) {
                    r.exceptions.append(OccurrenceException{r.startMs + k * day, QStringLiteral("dismissed"), nowMs,
                                                            std::nullopt, std::nullopt});
                }
            }
            standalone << r;
        }
    }
};

Vault& vault() {
    static Vault v;
    return v;
}

// What one render of the agenda computes: the items, the filter, the groups
// and the labels of the cards the groups show.
double build(const Vault& v) {
    auto t0 = Clock::now();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(v.nowMs);
    const QList<CalReminderItem> items = agenda::collect(v.notes, v.standalone, v.nowMs);
    const QList<CalReminderItem> shown = agenda::filtered(items, QStringLiteral("all"), QString());
    const auto groups = agenda::grouped(shown, now);
    qsizetype chars = 0;
    for (const QList<CalReminderItem>& g : groups) {
        for (int i = 0; i < g.size() && i < agenda::kGroupStep; ++i) {
            const CalReminderItem& it = g[i];
            chars += agenda::itemKey(it).size();
            chars += (agenda::isOverdue(it, v.nowMs) ? agenda::formatOverdueTime(it.timeMs, now)
                                                     : agenda::formatHumanTime(it.timeMs, it.allDay, now))
                         .size();
        }
    }
    benchmark::DoNotOptimize(chars);
    return seconds(Clock::now() - t0);
}

// The floor: one pass over the notes reading the fields the agenda reads.
double floorPass(const Vault& v) {
    auto t0 = Clock::now();
    qint64 sum = 0;
    for (const auto& n : v.notes) {
        const NoteMeta& m = n->meta();
        sum += m.remindAtMs.value_or(0) + m.remindFiredMs.value_or(0) + m.dueDateMs.value_or(0);
    }
    benchmark::DoNotOptimize(sum);
    return seconds(Clock::now() - t0);
}

void BM_AgendaBuild10kNotes2kReminders(benchmark::State& state) {
    const Vault& v = vault();
    double ours = 0, base = 0;
    for (auto _ : state) {
        const double took = build(v);
        ours += took;
        base += floorPass(v);
        state.SetIterationTime(took);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = 1000.0 * ours / n;
    state.counters["floor_ms"] = 1000.0 * base / n;
    state.counters["budget_share"] = 1000.0 * ours / n / kFrameMs;
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_AgendaBuild10kNotes2kReminders)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
