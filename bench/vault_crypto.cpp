// Sealing and opening vault data against raw OpenSSL AES-256-GCM on the same
// buffers. "ratio" is our time over the raw cipher's time in the same run.
#include "foundation/crypto/crypto_core.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

struct RawSealed {
    unsigned char nonce[12];
    unsigned char tag[16];
    QByteArray ct;
};

// The plain use of OpenSSL: one context per message, the default cipher fetch.
void rawSeal(const SecureBytes& key, const QByteArray& plain, RawSealed& out) {
    RAND_bytes(out.nonce, 12);
    out.ct.resize(plain.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, fin = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), out.nonce);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.ct.data()), &len,
                      reinterpret_cast<const unsigned char*>(plain.constData()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.ct.data()) + len, &fin);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.tag);
    EVP_CIPHER_CTX_free(ctx);
}

bool rawOpen(const SecureBytes& key, RawSealed& in, QByteArray& plain) {
    plain.resize(in.ct.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, fin = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), in.nonce);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                      reinterpret_cast<const unsigned char*>(in.ct.constData()), static_cast<int>(in.ct.size()));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, in.tag);
    const bool ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_Seal(benchmark::State& state) {
    const SecureBytes key = crypto_core::randKey();
    const QByteArray plain = crypto_core::randBytes(static_cast<int>(state.range(0)));
    RawSealed raw;
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        QByteArray sealed = crypto_core::encryptBytesWithDek(key, plain);
        auto t1 = Clock::now();
        rawSeal(key, plain, raw);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(sealed);
        benchmark::DoNotOptimize(raw.ct);
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = ours / base;
}

void BM_Open(benchmark::State& state) {
    const SecureBytes key = crypto_core::randKey();
    const QByteArray plain = crypto_core::randBytes(static_cast<int>(state.range(0)));
    const QByteArray sealed = crypto_core::encryptBytesWithDek(key, plain);
    RawSealed raw;
    rawSeal(key, plain, raw);
    QByteArray rawPlain;
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        QByteArray opened = crypto_core::decryptBytesWithDek(key, sealed);
        auto t1 = Clock::now();
        const bool ok = rawOpen(key, raw, rawPlain);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(opened);
        benchmark::DoNotOptimize(ok);
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_Seal)->UseManualTime()->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_Open)->UseManualTime()->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_MAIN();
