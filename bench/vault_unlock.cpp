// Unlocking a vault end to end (read mk.json, key guard checks, derivation with
// the production 600,000 iterations, opening the index and the vault data key)
// against the baseline of the bare PBKDF2 derivation in the same run.
#include "bench_main.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/key_formats.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

EncryptedRepo::PromptPassword password() {
    return [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("correct horse"); };
}

void BM_UnlockVault(benchmark::State& state) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("vault"));
    {
        auto repo = EncryptedRepo::create(password());  // production iterations
        coro::waitFor(repo->init(root));
        for (int i = 0; i < state.range(0); ++i) {
            Json wraps = Json::object();
            wraps["mk"] = repo->sealing().wrapWithMk(crypto_core::randKey()).toJson();
            repo->insertIndexRecord(IndexRecord::make(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                      QStringLiteral("note"), QStringLiteral("title"), {}, false, false,
                                                      false, 1, 1, wraps));
        }
        coro::waitFor(repo->saveIndexPublic());
    }
    const MkKdfParams real = MkKdfParams::newDefault();
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto repo = EncryptedRepo::create(password());
        coro::waitFor(repo->init(root));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(crypto_core::deriveMkBlocking(QStringLiteral("correct horse"), real));
        auto t2 = Clock::now();
        if (!repo->isUnlocked()) state.SkipWithError("did not unlock");
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_UnlockVault)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(0)->Arg(10000)->Iterations(5);

int main(int argc, char** argv) {
    // TESSIK_BENCH_NOTES=N unlocks a vault of N records too, for the growth
    // to an archive's 100,000.
    bool sized = false;
    const int notes = qEnvironmentVariableIntValue("TESSIK_BENCH_NOTES", &sized);
    if (sized && notes > 0) {
        benchmark::RegisterBenchmark("BM_UnlockVault", BM_UnlockVault)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Arg(notes)
            ->Iterations(5);
    }
    return runBenchmarks(argc, argv);
}
