// The vault's vector store with 10,000 note vectors of 768 components,
// opened and written back, each reported as "ratio" to a floor over the same
// bytes in the same run: the two files read and opened with raw OpenSSL for
// the load, sealed with raw OpenSSL and written as the atomic writer does
// (temporary file, fsync, rename, folder fsync) for the flush.
#include "bench_main.h"
#include "raw_floor.h"
#include "core/ai/embedding/embedding_store.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_blob_store.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <chrono>

namespace {

constexpr int kVectors = 10000;
constexpr int kDims = 768;

struct Store {
    QTemporaryDir dir;
    QString root;
    std::shared_ptr<EncryptedRepo> repo;
    EmbeddingStore store;
    SecureBytes rawKey = crypto_core::randKey();
    QByteArray vectorBytes;
    QByteArray metaBytes;

    Store() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        root = dir.filePath(QStringLiteral("vault"));
        coro::waitFor(repo->init(root));
        coro::waitFor(store.init(root, EmbeddingSeal::ofRepo(repo)));
        QRandomGenerator rng(42);
        for (int i = 0; i < kVectors; ++i) {
            std::vector<float> v(kDims);
            for (float& x : v) x = float(rng.generateDouble() - 0.5);
            store.put(QStringLiteral("note-%1").arg(i), std::move(v), QStringLiteral("nomic-embed-text"));
        }
        coro::waitFor(store.flush());
        // The floor's plain bytes are the store's own files, opened.
        vectorBytes = coro::waitFor(repo->blobs().readVaultBlob(EmbeddingStore::kVectorsKey)).value_or(QByteArray());
        metaBytes = coro::waitFor(repo->blobs().readVaultBlob(EmbeddingStore::kMetaKey)).value_or(QByteArray());
        bench_floor::rawSealAndAtomicWrite(rawKey, vectorBytes, rawPath("vectors.bin"));
        bench_floor::rawSealAndAtomicWrite(rawKey, metaBytes, rawPath("vectors.meta.json"));
    }
    QString rawPath(const char* name) const { return dir.filePath(QStringLiteral("raw-") + QLatin1String(name)); }
    bool ready() const { return vectorBytes.size() > qsizetype(kVectors) * kDims * 4 && !metaBytes.isEmpty(); }
};

Store& fixture() {
    static Store s;
    return s;
}

void EmbeddingStoreLoad10kBy768(benchmark::State& state) {
    Store& f = fixture();
    if (!f.ready()) {
        state.SkipWithError("the store did not write its files");
        return;
    }
    using Steady = std::chrono::steady_clock;
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        EmbeddingStore loaded;
        const auto a = Steady::now();
        coro::waitFor(loaded.init(f.root, EmbeddingSeal::ofRepo(f.repo)));
        const auto b = Steady::now();
        benchmark::DoNotOptimize(bench_floor::rawReadAndOpen(f.rawKey, f.rawPath("vectors.bin")));
        benchmark::DoNotOptimize(bench_floor::rawReadAndOpen(f.rawKey, f.rawPath("vectors.meta.json")));
        const auto c = Steady::now();
        if (loaded.count() != kVectors) {
            state.SkipWithError("the store lost vectors");
            return;
        }
        oursMs += std::chrono::duration<double, std::milli>(b - a).count();
        floorMs += std::chrono::duration<double, std::milli>(c - b).count();
    }
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(EmbeddingStoreLoad10kBy768)->Unit(benchmark::kMillisecond)->Iterations(10);

void EmbeddingStoreFlush10kBy768(benchmark::State& state) {
    Store& f = fixture();
    if (!f.ready()) {
        state.SkipWithError("the store did not write its files");
        return;
    }
    using Steady = std::chrono::steady_clock;
    double oursMs = 0, floorMs = 0;
    int round = 0;
    for (auto _ : state) {
        // One changed vector makes the whole file go out again, as it does.
        f.store.put(QStringLiteral("note-0"), std::vector<float>(kDims, float(++round)), QStringLiteral("nomic-embed-text"));
        const auto a = Steady::now();
        coro::waitFor(f.store.flush());
        const auto b = Steady::now();
        bench_floor::rawSealAndAtomicWrite(f.rawKey, f.vectorBytes, f.rawPath("vectors.bin"));
        bench_floor::rawSealAndAtomicWrite(f.rawKey, f.metaBytes, f.rawPath("vectors.meta.json"));
        const auto c = Steady::now();
        oursMs += std::chrono::duration<double, std::milli>(b - a).count();
        floorMs += std::chrono::duration<double, std::milli>(c - b).count();
    }
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(EmbeddingStoreFlush10kBy768)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
