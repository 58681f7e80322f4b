// A large drawing (10,000 strokes of 200 points with pressure and time,
// about 32 MB as a blob) encoded, decoded, and loaded through the ink store
// from a vault that hands the bytes over at once, each against the floor of
// copying the same number of bytes once (memcpy into a buffer made before
// the clock starts) in the same iterations. "ratio" is ours over the floor.
#include "bench_main.h"
#include "models/ink/ink_entity_codec.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "utils/coro.h"
#include "utils/timer_source.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace bench_ink_blob {

using SteadyClock = std::chrono::steady_clock;

constexpr int kStrokes = 10000;
constexpr int kPoints = 200;

InkEntityList drawing() {
    InkEntityList out;
    out.reserve(kStrokes);
    for (int s = 0; s < kStrokes; ++s) {
        QList<InkPoint> points;
        points.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            points.push_back(InkPoint(s % 1000 + i * 0.5, s / 10 + i * 0.25, 0.3 + (i % 70) / 100.0, std::nullopt,
                                      std::nullopt, qint64(i) * 8000));
        }
        out.push_back(std::make_shared<const StrokeEntity>(s + 1, s % 3, 0xFF111111, InkTool::pen, 2.5,
                                                           std::move(points), false));
    }
    return out;
}

const InkEntityList& sharedDrawing() {
    static const InkEntityList d = drawing();
    return d;
}

const QByteArray& sharedBlob() {
    static const QByteArray b = encodeEntityBlob(sharedDrawing());
    return b;
}

// Times `ours` and the floor one after the other in each iteration.
template <typename Ours>
void againstMemcpy(benchmark::State& state, Ours ours) {
    const QByteArray& blob = sharedBlob();
    QByteArray target(blob.size(), Qt::Uninitialized);
    double oursS = 0, floorS = 0;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        ours();
        const auto t1 = SteadyClock::now();
        std::memcpy(target.data(), blob.constData(), size_t(blob.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const auto t2 = SteadyClock::now();
        oursS += std::chrono::duration<double>(t1 - t0).count();
        floorS += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    setFloorCounters(state, oursS * 1000, floorS * 1000);
    state.counters["blob_mb"] = double(blob.size()) / (1024 * 1024);
}

void BM_EncodeInkBlob(benchmark::State& state) {
    const InkEntityList& entities = sharedDrawing();
    againstMemcpy(state, [&] {
        const QByteArray bytes = encodeEntityBlob(entities);
        if (bytes.size() != sharedBlob().size()) std::abort();
        benchmark::DoNotOptimize(bytes.constData());
    });
}
BENCHMARK(BM_EncodeInkBlob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DecodeInkBlob(benchmark::State& state) {
    const QByteArray& blob = sharedBlob();
    againstMemcpy(state, [&] {
        const InkEntityList entities = decodeEntityBlob(blob);
        if (entities.size() != kStrokes) std::abort();
        benchmark::DoNotOptimize(entities.constData());
    });
}
BENCHMARK(BM_DecodeInkBlob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The store's whole read of a stored drawing: the note-password check, the
// read (the bytes as they are, no decryption) and the split into strokes.
void BM_StoreLoadInkBlob(benchmark::State& state) {
    const QByteArray& blob = sharedBlob();
    InkStrokeStore::Vault vault;
    vault.read = [blob](QString, QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return blob; };
    vault.write = [](QString, QString, QByteArray) -> QCoro::Task<void> { co_return; };
    vault.hasNotePassword = [](QString) -> QCoro::Task<bool> { co_return false; };
    vault.cachedNpPassword = [](QString) -> std::optional<QString> { return std::nullopt; };
    vault.newBlobId = &InkStrokeStore::newBlobId;
    auto timers = std::make_shared<ManualTimerSource>();
    InkStrokeStore store(vault, timers->clock(), timers);
    againstMemcpy(state, [&] {
        const InkLoadResult r = coro::waitFor(store.load(QStringLiteral("n"), QStringLiteral("res_ink_bench")));
        const auto* loaded = std::get_if<InkLoadResultLoaded>(&r);
        if (!loaded || loaded->strokes.size() != kStrokes) std::abort();
        benchmark::DoNotOptimize(loaded->strokes.constData());
    });
}
BENCHMARK(BM_StoreLoadInkBlob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace bench_ink_blob

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
