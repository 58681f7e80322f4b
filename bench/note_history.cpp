// A note's version history: saving a version of the 5,000-block note the
// editor benchmarks measure, and comparing two versions line by line.
//
// BM_HistorySave5000Blocks: one periodic version saved (the content hash,
// the index read and written, the thinning) to a history as long as the
// entry limit lets it be, each time with one block's text changed so that
// it is a new version. Floor: sealing the same bytes
// (the compact JSON text the version file holds) with the note's data key
// and writing them atomically, fsync included, as the version file is.
//
// BM_LineDiff10k: the line diff of two versions of a 10,000-line text (one
// line in a hundred changed, one in two hundred inserted and as many
// removed), split, aligned and merged. Floor: GNU `diff` on the same two
// texts as files, started as a process and waited for, its output thrown
// away; measured in the same iterations.
#include "bench_main.h"
#include "core/app_settings/app_settings.h"
#include "core/diff_utils/diff_utils.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/history/note_history_service.h"
#include "editor_bench_note.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "utils/clock.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <chrono>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessik::bench_note_history {

using SteadyClock = std::chrono::steady_clock;
double seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_HistorySave5000Blocks(benchmark::State& state) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("vault"));
    EncryptedRepo::Options options;
    options.newVaultIterations = 1000;
    auto repo = EncryptedRepo::create(
        [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, options);
    coro::waitFor(repo->init(root));
    const IndexRecord note = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("History")));
    const SecureBytes dek = coro::waitFor(repo->noteKeys().noteDataKey(note.id));

    auto clock = std::make_shared<ManualClock>(1'767'225'600'000);
    NoteHistoryService::Deps deps;
    deps.repo = [repo] { return repo; };
    deps.settings = []() -> QCoro::Task<AppSettings> { co_return AppSettings{}; };
    deps.cachedNotePassword = [](const QString&) { return std::optional<QString>(); };
    deps.clock = clock;
    NoteHistoryService service(deps);

    const std::optional<Json> draft = json::parseObject(doc_codec::writeDraftJson(editor_bench::makeNote(), 1'767'225'600'000));
    if (!draft) {
        state.SkipWithError("the draft did not parse");
        return;
    }
    Json doc = *draft;
    Json& firstBlock = doc["doc"]["blocks"].begin().value();
    const QString floorPath = dir.filePath(QStringLiteral("floor.hist.enc"));
    AtomicWriter writer;
    int round = 0;
    // A new version each time, a few minutes after the last: never throttled.
    auto nextVersion = [&] {
        firstBlock["content"]["text"] = QStringLiteral("Round %1 of the history benchmark").arg(++round).toStdString();
        clock->advanceMs(5 * 60'000);
    };
    // A note with a long history, as one edited for days has: the index
    // lists as many versions as it may, and each save thins one away.
    for (qint64 i = 0; i < AppSettings{}.historyMaxEntriesPerNote; ++i) {
        nextVersion();
        coro::waitFor(service.saveHistorySnapshot(doc, note.id, QStringLiteral("periodic"), root, false));
    }
    double ours = 0, floor = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        nextVersion();
        Json copy = doc;
        const QByteArray plain = json::dump(doc);
        bytes = plain.size();

        auto t0 = SteadyClock::now();
        const bool written = coro::waitFor(
            service.saveHistorySnapshot(std::move(copy), note.id, QStringLiteral("periodic"), root, false));
        auto t1 = SteadyClock::now();
        if (!written) state.SkipWithError("no version was written");
        QFuture<void> landed = writer.write(floorPath, crypto_core::encryptBytesWithDek(dek, plain));
        landed.waitForFinished();
        auto t2 = SteadyClock::now();
        ours += seconds(t1 - t0);
        floor += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    setFloorCounters(state, ours * 1e3, floor * 1e3);
    state.counters["doc_MB"] = double(bytes) / 1e6;
}

// Runs GNU diff on the two files, its output to /dev/null; false when it
// could not be started or did not exit with 1 (texts differ).
bool gnuDiff(const QByteArray& oldPath, const QByteArray& newPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char diffName[] = "diff";
    char* argv[] = {diffName, const_cast<char*>(oldPath.constData()), const_cast<char*>(newPath.constData()), nullptr};
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "diff", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

void BM_LineDiff10k(benchmark::State& state) {
    constexpr int kLines = 10000;
    QRandomGenerator random(144);
    QStringList oldLines;
    oldLines.reserve(kLines);
    const QStringList words = {QStringLiteral("notes"), QStringLiteral("review"), QStringLiteral("the"),
                               QStringLiteral("team"), QStringLiteral("笔记"), QStringLiteral("follow"),
                               QStringLiteral("up"), QStringLiteral("on"), QStringLiteral("item")};
    for (int i = 0; i < kLines; ++i) {
        // Now and then a blank line or a rule, which repeat as in a real note.
        if (i % 17 == 0) {
            oldLines << QString();
            continue;
        }
        if (i % 101 == 0) {
            oldLines << QStringLiteral("---");
            continue;
        }
        QStringList line{QStringLiteral("Line %1:").arg(i)};
        for (int w = random.bounded(4, 12); w > 0; --w) line << words[random.bounded(words.size())];
        oldLines << line.join(QLatin1Char(' '));
    }
    QStringList newLines = oldLines;
    for (int i = 0; i < kLines / 100; ++i) newLines[random.bounded(newLines.size())] += QStringLiteral(" (edited)");
    for (int i = 0; i < kLines / 200; ++i) newLines.insert(random.bounded(newLines.size()), QStringLiteral("A new line %1").arg(i));
    for (int i = 0; i < kLines / 200; ++i) newLines.removeAt(random.bounded(newLines.size()));
    const QString oldText = oldLines.join(QLatin1Char('\n'));
    const QString newText = newLines.join(QLatin1Char('\n'));

    QTemporaryDir dir;
    const QString oldPath = dir.filePath(QStringLiteral("old.txt"));
    const QString newPath = dir.filePath(QStringLiteral("new.txt"));
    atomic_file::replaceFile(oldPath, (oldText + QLatin1Char('\n')).toUtf8());
    atomic_file::replaceFile(newPath, (newText + QLatin1Char('\n')).toUtf8());
    const QByteArray oldNative = QFile::encodeName(oldPath);
    const QByteArray newNative = QFile::encodeName(newPath);

    double ours = 0, floor = 0;
    DiffStats stats;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const QList<DiffLineData> diff = computeLcsDiff(oldText, newText);
        auto t1 = SteadyClock::now();
        stats = computeDiffStats(diff);
        auto t2 = SteadyClock::now();
        if (!gnuDiff(oldNative, newNative)) state.SkipWithError("GNU diff did not run");
        auto t3 = SteadyClock::now();
        ours += seconds(t1 - t0);
        floor += seconds(t3 - t2);
        state.SetIterationTime(seconds(t1 - t0));
    }
    if (stats.added == 0 || stats.removed == 0) state.SkipWithError("the diff found no change");
    setFloorCounters(state, ours * 1e3, floor * 1e3);
    state.counters["added"] = stats.added;
    state.counters["removed"] = stats.removed;
}

}  // namespace tessik::bench_note_history

BENCHMARK(tessik::bench_note_history::BM_HistorySave5000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(tessik::bench_note_history::BM_LineDiff10k)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
