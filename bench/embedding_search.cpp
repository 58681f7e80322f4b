// Semantic search over 10,000 note vectors of 768 components, the scan that
// runs on a worker for large vaults, reported as "ratio" to one plain float
// dot-product pass over the same matrix in the same run: the floor any
// cosine scan must pay for reading every component once.
#include "bench_main.h"
#include "core/ai/embedding/embedding_store.h"

#include <benchmark/benchmark.h>

#include <QtCore/QRandomGenerator>

#include <chrono>

namespace {

constexpr int kVectors = 10000;
constexpr int kDims = 768;

struct Matrix {
    EmbeddingSearchParams params;
    Matrix() {
        QRandomGenerator rng(42);
        params.dims = kDims;
        params.limit = 20;
        params.minScore = 0.1;
        params.matrix.resize(size_t(kVectors) * kDims);
        for (float& x : params.matrix) x = float(rng.generateDouble() - 0.5);
        params.query.resize(kDims);
        for (float& x : params.query) x = float(rng.generateDouble() - 0.5);
        for (int i = 0; i < kVectors; ++i) params.ids << QStringLiteral("note-%1").arg(i);
    }
};

const Matrix& matrix() {
    static const Matrix m;
    return m;
}

// The floor: one dot product per row, nothing kept.
double plainScan(const EmbeddingSearchParams& p) {
    double best = -1;
    for (int i = 0; i < kVectors; ++i) {
        const float* row = p.matrix.data() + size_t(i) * kDims;
        float dot = 0;
        for (int j = 0; j < kDims; ++j) dot += p.query[size_t(j)] * row[j];
        if (dot > best) best = dot;
    }
    return best;
}

void SemanticSearch10kBy768(benchmark::State& state) {
    const EmbeddingSearchParams& p = matrix().params;
    using Steady = std::chrono::steady_clock;
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        const auto a = Steady::now();
        benchmark::DoNotOptimize(EmbeddingStore::searchMatrix(p));
        const auto b = Steady::now();
        benchmark::DoNotOptimize(plainScan(p));
        const auto c = Steady::now();
        oursMs += std::chrono::duration<double, std::milli>(b - a).count();
        floorMs += std::chrono::duration<double, std::milli>(c - b).count();
    }
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(SemanticSearch10kBy768)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
