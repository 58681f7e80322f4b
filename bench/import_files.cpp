// A batch import of outside files as notes. "ratio" is our time over a floor
// measured in the same run on the same files: 1,000 Markdown files (5 MB)
// imported into a vault (read, dispatched, sealed, indexed), against reading
// each of them once.
#include "bench_main.h"
#include "import/import_batch.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <chrono>

namespace bench_import_files {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point t0) { return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count(); }

// Notes of about 5 KB: a heading, paragraphs, a list and a table.
QStringList writeFiles(const QString& folder, int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QByteArray text = "# Note " + QByteArray::number(i) + "\n\n";
        while (text.size() < 5 * 1024) {
            text += "A paragraph of the imported note with **bold** words, a [link](https://example.org) and 中文。\n\n"
                    "- first\n- second\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\n";
        }
        const QString path = QDir(folder).filePath(QStringLiteral("note-%1.md").arg(i));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(text);
        paths << path;
    }
    return paths;
}

void BM_ImportThousandMarkdownFiles(benchmark::State& state) {
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    const QStringList files = writeFiles(outside, 1000);
    double ours = 0;
    double base = 0;
    qint64 bytes = 0;
    int run = 0;
    for (auto _ : state) {
        // A fresh vault each time: the batch's cost, not a growing index's.
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        auto repo = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); },
                                          {}, o);
        coro::waitFor(repo->init(dir.filePath(QStringLiteral("vault%1").arg(run++))));
        auto t0 = SteadyClock::now();
        bytes = 0;
        for (const QString& p : files) {
            QFile f(p);
            if (f.open(QIODevice::ReadOnly)) bytes += f.readAll().size();
        }
        base += msSince(t0);
        ImportBatchOptions options;
        options.readers = ImportReaders{};
        t0 = SteadyClock::now();
        const ImportBatchResult r = coro::waitFor(runImportBatch(repo, files, options));
        coro::waitFor(repo->indexSavesDone());
        const double ms = msSince(t0);
        ours += ms;
        state.SetIterationTime(ms / 1000);
        if (r.imported.size() != files.size()) state.SkipWithError("not every file became a note");
    }
    setFloorCounters(state, ours, base);
    state.counters["mb_in"] = double(bytes) / (1024 * 1024);
}
BENCHMARK(BM_ImportThousandMarkdownFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace bench_import_files

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
