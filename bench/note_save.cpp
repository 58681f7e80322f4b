// Save latency of one edit in a 1,000-block note through the note store
// (hash, document build, seal on a worker, atomic write with fsync, index
// save), against the baseline of the same document bytes sealed with
// crypto_core and written with a plain temp-file write, fsync and rename in
// the same run. "ratio" is our time per save over the baseline's.
#include "bench_main.h"
#include "models/primary_note_doc.h"
#include "services/crypto_core/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_service/note_service.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

Json bigDoc(int edit) {
    Json doc = Json::object();
    doc["root"] = Json::array();
    doc["blocks"] = Json::object();
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        const QString text = i == 0 ? QStringLiteral("edit %1").arg(edit)
                                    : QStringLiteral("Paragraph %1 of ordinary prose that a long note would hold.").arg(i);
        doc["root"].push_back(json::toStd(id));
        doc["blocks"][json::toStd(id)] = primary_note::textBlock(id, QStringLiteral("paragraph"), text);
    }
    return doc;
}

void writeSyncRename(const QString& path, const QByteArray& data) {
    const QByteArray tmp = (path + QStringLiteral(".tmp")).toLocal8Bit();
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, data.constData(), data.size()) != data.size()) std::abort();
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmp.constData(), path.toLocal8Bit().constData()) != 0) std::abort();
}

struct Setup {
    QTemporaryDir dir;
    std::shared_ptr<EncryptedRepo> repo;
    NoteService store;
    std::shared_ptr<NoteEntry> entry;
    Setup() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("pw"); },
                                     {}, o);
        coro::waitFor(repo->init(dir.path()));
        const IndexRecord rec = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Long")));
        entry = std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")),
                                            NoteMeta(QStringLiteral("Long")), QString());
        store.setPrimaryJsonEnabledReader([]() -> QCoro::Task<bool> { co_return true; });
    }
};

void BM_SaveOneEditIn1000BlockNote(benchmark::State& state) {
    Setup s;
    const QString id = s.entry->id();
    const SecureBytes key = crypto_core::randKey();
    const QString basePath = QDir(s.dir.path()).filePath(QStringLiteral("baseline.json.enc"));
    double ours = 0, base = 0;
    int edit = 0;
    for (auto _ : state) {
        Json doc = bigDoc(++edit);
        const Json built = s.store.buildV2PrimaryJson(doc, *s.entry, id);
        const QString text = json::dumpString(built);

        auto t0 = SteadyClock::now();
        s.store.savePrimaryJsonDebounced(std::move(doc), s.entry, id);
        coro::waitFor(s.store.flushPrimaryJson(id));
        auto t1 = SteadyClock::now();
        writeSyncRename(basePath, crypto_core::encryptTextWithDek(key, text));
        auto t2 = SteadyClock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        base += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / edit);
    state.counters["openssl_write_rename_ms"] = benchmark::Counter(base * 1000 / edit);
    state.counters["ratio"] = benchmark::Counter(ours / base);
}
BENCHMARK(BM_SaveOneEditIn1000BlockNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
