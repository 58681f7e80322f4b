// Saving and loading a vault index of 10,000 records, against the baseline of
// sealing the same plaintext with raw OpenSSL and writing or reading it as a
// plain file. "ratio" is our time over the baseline's in the same run.
// BM_IndexSaveOneChange10k measures what every note save pays (one record
// changed) against the raw seal and atomic write (fsync, rename) of the same
// bytes; BM_IndexLoadVsFloor10k a load against the raw open plus a simdjson
// parse of the plaintext.
#include "bench_main.h"
#include "raw_floor.h"
#include "platform/keychain.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <simdjson.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kRecords = 10000;

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<EncryptedRepo> repo;
    QByteArray plaintext;
    SecureBytes rawKey = crypto_core::randKey();

    Fixture() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        coro::waitFor(repo->init(dir.filePath(QStringLiteral("vault"))));
        std::vector<IndexRecord> all;
        for (int i = 0; i < kRecords; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            Json wraps = Json::object();
            wraps["mk"] = repo->sealing().wrapWithMk(crypto_core::randKey()).toJson();
            IndexRecord r = IndexRecord::make(id, QStringLiteral("note"), QStringLiteral("A note title number %1").arg(i),
                                              {QStringLiteral("tag-one"), QStringLiteral("tag-two")}, i % 7 == 0, false,
                                              false, 1700000000000 + i, 1700000001000 + i, wraps);
            if (i % 3 == 0) r.dueDateMs = 1800000000000;
            repo->insertIndexRecord(r);
            all.push_back(r);
        }
        coro::waitFor(repo->saveIndexPublic());
        plaintext = index_codec::encodeDocument(all);
    }

    // Raw OpenSSL seal of the same plaintext, then a plain write.
    void baselineSave(const QString& path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bench_floor::rawSeal(rawKey, plaintext));
    }

    void baselineLoad(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        QByteArray plain(all.size() - 28, Qt::Uninitialized);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int len = 0, fin = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, rawKey.data(),
                           reinterpret_cast<const unsigned char*>(all.constData()));
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(all.constData()) + 28, static_cast<int>(plain.size()));
        QByteArray tag = all.mid(12, 16);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
        benchmark::DoNotOptimize(EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &fin));
        EVP_CIPHER_CTX_free(ctx);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_IndexSave10k(benchmark::State& state) {
    Fixture& f = fixture();
    const QString rawPath = f.dir.filePath(QStringLiteral("raw.bin"));
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        coro::waitFor(f.repo->saveIndexPublic());
        auto t1 = Clock::now();
        f.baselineSave(rawPath);
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["ratio"] = ours / base;
    state.counters["index_MB"] = f.plaintext.size() / 1e6;
}

void BM_IndexLoad10k(benchmark::State& state) {
    Fixture& f = fixture();
    const QString rawPath = f.dir.filePath(QStringLiteral("raw.bin"));
    f.baselineSave(rawPath);
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        coro::waitFor(f.repo->loadIndex());
        auto t1 = Clock::now();
        f.baselineLoad(rawPath);
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    if (f.repo->recordCount() != kRecords) state.SkipWithError("the index lost records");
    state.counters["ratio"] = ours / base;
}


// Raw OpenSSL seal of `plain`, then the same atomic write a save makes:
// temporary file, fsync, rename, folder fsync.
// One record changed, then the save every note save makes; against the raw
// seal and atomic write of the same index bytes.
void BM_IndexSaveOneChange10k(benchmark::State& state) {
    Fixture& f = fixture();
    const QString rawPath = f.dir.filePath(QStringLiteral("raw-atomic.bin"));
    const QString id = f.repo->allRecords().constFirst().id;
    double ours = 0, base = 0;
    int n = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("Renamed %1").arg(++n);
        auto t0 = Clock::now();
        coro::waitFor(f.repo->updateIndexMeta(id, [title](IndexRecord& r) { r.title = title; }));
        auto t1 = Clock::now();
        bench_floor::rawSealAndAtomicWrite(f.rawKey, f.plaintext, rawPath);
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["ratio"] = ours / base;
}

// The floor of a load: the raw open of the same bytes and a simdjson parse of
// the plaintext.
void BM_IndexLoadVsFloor10k(benchmark::State& state) {
    Fixture& f = fixture();
    const QString rawPath = f.dir.filePath(QStringLiteral("raw.bin"));
    f.baselineSave(rawPath);
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(f.plaintext.constData(), static_cast<size_t>(f.plaintext.size()));
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        coro::waitFor(f.repo->loadIndex());
        auto t1 = Clock::now();
        f.baselineLoad(rawPath);
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc)) std::abort();
        benchmark::DoNotOptimize(doc);
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    if (f.repo->recordCount() != kRecords) state.SkipWithError("the index lost records");
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_IndexSave10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexLoad10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexSaveOneChange10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexLoadVsFloor10k)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
