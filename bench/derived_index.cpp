// The derived index over 10,000 generated notes (about 1 MB of text): a full
// rebuild, one keyword query and the re-index of one note. Each is reported
// as "ratio" to a plain substring scan of the same texts in one pass, measured
// in the same run: the floor that no index walk can beat by much.
#include "bench_main.h"
#include "core/derived/derived_service.h"
#include "utils/coro.h"
#include "utils/timer_source.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>

#include <chrono>

namespace {

using SteadyClock = std::chrono::steady_clock;
double seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kNotes = 10000;
const QString kQuery = QStringLiteral("harvest");

const QStringList& words() {
    static const QStringList w = [] {
        QStringList out = QStringLiteral(
                              "garden plan water seed soil light morning evening basil tomato pepper onion rain sun "
                              "meeting project draft review notes idea list task budget travel train ticket hotel "
                              "book chapter author quote summary question answer system design module test release "
                              "weekly daily monthly goal habit sleep walk coffee tea friend family letter call")
                              .split(' ');
        out << QStringLiteral("花园") << QStringLiteral("番茄") << QStringLiteral("会议") << QStringLiteral("计划")
            << QStringLiteral("读书") << QStringLiteral("旅行");
        return out;
    }();
    return w;
}

QString sentence(QRandomGenerator& rng, int targetLength) {
    QString s;
    while (s.size() < targetLength) {
        if (!s.isEmpty()) s += QLatin1Char(' ');
        s += words().at(static_cast<int>(rng.bounded(static_cast<quint32>(words().size()))));
    }
    return s;
}

struct Fixture {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    DerivedService service{timers->clock(), timers};
    QStringList ids;
    QHash<QString, Json> notes;
    std::optional<QString> saved;
    // The texts a plain scan reads: every title and paragraph.
    QStringList texts;
    qint64 textChars = 0;
    // Notes whose title or text holds the query.
    qsizetype scanHits = 0;

    Fixture() {
        QRandomGenerator rng(42);
        for (int i = 0; i < kNotes; ++i) {
            const QString id = QStringLiteral("note-%1").arg(i, 5, 10, QLatin1Char('0'));
            const QString title = sentence(rng, 18);
            QString body = sentence(rng, 80);
            if (i % 100 == 7) body += QStringLiteral(" before the harvest");
            Json blocks = Json::object();
            blocks["p1"] = Json{{"id", "p1"}, {"type", "paragraph"}, {"content", Json{{"text", body.toStdString()}}}};
            Json declared = Json::object();
            for (int k = 0; k < 2; ++k) {
                const QString target = QStringLiteral("note-%1").arg(rng.bounded(kNotes), 5, 10, QLatin1Char('0'));
                declared[QStringLiteral("ref_%1_%2").arg(id).arg(k).toStdString()] = Json{
                    {"target", Json{{"note_id", target.toStdString()}, {"block_id", nullptr}}}, {"mode", "reference"}};
            }
            Json note = Json::object();
            note["meta"] = Json{{"title", title.toStdString()}, {"updated_at", 1'700'000'000'000 + i}};
            note["doc"] = Json{{"blocks", blocks}};
            note["refs"] = Json{{"declared", declared}};
            note["resources"] = Json::object();
            note["tags"] = Json{{"tag_ids", Json::array({QStringLiteral("tag-%1").arg(i % 50).toStdString()})}};
            ids << id;
            notes.insert(id, std::move(note));
            texts << title << body;
            textChars += title.size() + body.size();
        }
        coro::waitFor(
            // Copies: QCoro moves from a non-const lvalue that is co_returned.
            service.init(
                [this](QString) -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(saved); },
                [this]() -> QCoro::Task<QStringList> { co_return QStringList(ids); },
                [this](QString id) -> QCoro::Task<std::optional<Json>> { co_return notes.value(id); },
                [this](QString, QString text) -> QCoro::Task<void> {
                    saved = std::move(text);
                    co_return;
                },
                // As the app does: a rebuild reads on its workers.
                [this]() -> DerivedService::WorkerLoader {
                    return [this](const QString& id) -> WorkerNoteRead {
                        const auto it = std::as_const(notes).constFind(id);
                        if (it == notes.constEnd()) return {};
                        return {*it, false};
                    };
                }));
        coro::waitFor(service.rebuildAll());
        for (int i = 0; i < texts.size(); i += 2) {
            if (texts[i].contains(kQuery) || texts[i + 1].contains(kQuery)) ++scanHits;
        }
    }

    // One pass of plain substring search over every text.
    int scan(const QString& needle) const {
        int hits = 0;
        for (const QString& t : texts) hits += QStringView(t).indexOf(needle) >= 0 ? 1 : 0;
        return hits;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FullRebuild10k(benchmark::State& state) {
    Fixture& f = fixture();
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        coro::waitFor(f.service.rebuildAll());
        auto t1 = SteadyClock::now();
        benchmark::DoNotOptimize(f.scan(kQuery));
        auto t2 = SteadyClock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
        QCoreApplication::processEvents();
    }
    if (f.service.index().search().size() != kNotes) state.SkipWithError("the rebuild lost notes");
    state.counters["ratio"] = ours / base;
    state.counters["text_Mchars"] = static_cast<double>(f.textChars) / 1e6;
}

void BM_KeywordQuery10k(benchmark::State& state) {
    Fixture& f = fixture();
    double ours = 0, base = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const QList<SearchResult> hits = f.service.searchNotes(kQuery, kNotes);
        auto t1 = SteadyClock::now();
        benchmark::DoNotOptimize(f.scan(kQuery));
        auto t2 = SteadyClock::now();
        found = hits.size();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    if (found != f.scanHits) state.SkipWithError("the index and the scan disagree");
    state.counters["ratio"] = ours / base;
    state.counters["hits"] = static_cast<double>(found);
}

void BM_IncrementalUpdate(benchmark::State& state) {
    Fixture& f = fixture();
    const QString id = f.ids.at(kNotes / 2);
    Json& note = f.notes[id];
    double ours = 0, base = 0;
    int n = 0;
    for (auto _ : state) {
        note["doc"]["blocks"]["p1"]["content"]["text"] =
            QStringLiteral("edited text %1 of one note").arg(n++).toStdString();
        auto t0 = SteadyClock::now();
        coro::waitFor(f.service.updateNote(id));
        auto t1 = SteadyClock::now();
        benchmark::DoNotOptimize(f.scan(kQuery));
        auto t2 = SteadyClock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
        // Deliver the queued update events outside the measured time.
        QCoreApplication::processEvents();
    }
    f.service.cancelPendingTimers();
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_FullRebuild10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordQuery10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementalUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
