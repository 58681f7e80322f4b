// The sync engine's scan of a vault of 10,000 files that did not change since
// the last round (every hash taken from the base), and of the same vault with
// one file changed (that one read and hashed). Each is reported as "ratio" to
// the floor measured in the same iterations: one lstat() of every file of the
// tree, by its path, with nothing of ours around it.
#include "bench_main.h"
#include "core/sync/sync_scans.h"

#include <benchmark/benchmark.h>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
double seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kFiles = 10000;

struct Vault {
    QTemporaryDir dir;
    QString root;
    std::vector<QByteArray> paths;  // every file, for the floor
    IdxMap base;

    Vault() {
        root = dir.filePath(QStringLiteral("vault"));
        // Notes, their attachments in per-note folders, and folders the scan passes over.
        for (int i = 0; i < kFiles; ++i) {
            const QString rel = i % 4 == 3 ? QStringLiteral("notes/attachments/n%1/img%2.png.enc").arg(i / 40).arg(i)
                                           : QStringLiteral("notes/note-%1.json.enc").arg(i, 5, 10, QLatin1Char('0'));
            write(rel, QByteArray(600 + (i % 7) * 100, char('a' + i % 26)));
        }
        for (int i = 0; i < 200; ++i) write(QStringLiteral("history/n%1/%2.hist.enc").arg(i % 20).arg(i), "h");
        write(QStringLiteral("index.json.enc"), "x");
        base = SyncScans::scanFolderBlocking(root, SyncFilter{false, true}, std::nullopt);
        if (base.size() != kFiles) std::abort();
    }

    void write(const QString& rel, const QByteArray& bytes) {
        const QString p = root + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(bytes);
        paths.push_back(QFile::encodeName(p));
    }

    double floorSeconds() const {
        const auto t0 = SteadyClock::now();
        struct stat st {};
        qint64 total = 0;
        for (const QByteArray& p : paths) {
            if (::lstat(p.constData(), &st) == 0) total += st.st_size;
        }
        benchmark::DoNotOptimize(total);
        return seconds(SteadyClock::now() - t0);
    }
};

Vault& vault() {
    static Vault v;
    return v;
}

void scanAgainstFloor(benchmark::State& state, bool changeOne) {
    Vault& v = vault();
    const QByteArray changed = QFile::encodeName(v.root + QStringLiteral("/notes/note-00001.json.enc"));
    double ours = 0;
    double floor = 0;
    int round = 0;
    for (auto _ : state) {
        if (changeOne) {
            // A new time on one file: it alone is read and hashed again.
            struct timeval times[2] = {{1'700'000'000 + ++round, 0}, {1'700'000'000 + round, 0}};
            ::utimes(changed.constData(), times);
        }
        floor += v.floorSeconds();
        const auto t0 = SteadyClock::now();
        const IdxMap scanned = SyncScans::scanFolderBlocking(v.root, SyncFilter{false, true}, v.base);
        const double took = seconds(SteadyClock::now() - t0);
        benchmark::DoNotOptimize(scanned.size());
        ours += took;
        state.SetIterationTime(took);
    }
    setFloorCounters(state, ours * 1000, floor * 1000);
    state.counters["files"] = kFiles;
}

void BM_SyncScanUnchanged10k(benchmark::State& state) { scanAgainstFloor(state, false); }
void BM_SyncScanOneChanged10k(benchmark::State& state) { scanAgainstFloor(state, true); }

}  // namespace

BENCHMARK(BM_SyncScanUnchanged10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SyncScanOneChanged10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
