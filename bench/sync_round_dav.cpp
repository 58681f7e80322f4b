// One sync round of a vault of 1,000 notes against a real WebDAV server
// (Debian's Apache with mod_dav_fs on 127.0.0.1), one note changed since the
// last round. Reported: bytes on the wire over the changed note's bytes (the
// round's and the floor's), the requests sent, and the round's median time as
// "ratio" to the floor's median, measured in the same iterations over the
// same connections: the raw requests such a round needs, sent bare (the index
// read twice and written, the vault metadata read, the note put to its
// temporary name and moved). Which of the two runs first alternates, so
// neither always meets the server just after the other. Also reported: the
// median of each round over its own iteration's floor, and the CPU time our
// process spends on each, which a loaded machine moves far less.
#include "bench_main.h"
#include "core/http/platform_client.h"
#include "core/sync/encrypted_index_codec.h"
#include "core/sync/vault_sync_service.h"
#include "core/sync/webdav_sync_adapter.h"
#include "foundation/crypto/crypto_core.h"
#include "utils/coro.h"

// The test suite's Apache, started the same way.
#include "../tests/support/apache_dav_server.cpp"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
double seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of the whole process (every thread), in seconds: what our side
// spends, which the machine's load moves far less than wall time.
double processCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

constexpr int kNotes = 1000;
constexpr int kNoteBytes = 2000;

// Counts what crosses the wire: request and answer lines, headers, bodies.
class CountingHttp : public HttpClient {
public:
    std::shared_ptr<HttpClient> inner = std::make_shared<SocketHttpClient>();
    qint64 bytes = 0;
    int requests = 0;
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        ++requests;
        bytes += request.method.size() + request.url.toEncoded().size() + 12 + request.body.size();
        for (const auto& [k, v] : request.headers) bytes += k.size() + v.size() + 4;
        HttpResponse r = co_await inner->send(std::move(request));
        bytes += 17 + r.body.size();
        for (const auto& [k, v] : r.headers) bytes += k.size() + v.size() + 4;
        co_return r;
    }
};

QCoro::Task<SecureBytes> giveKey(SecureBytes key) { co_return key; }
QCoro::Task<void> nothing() { co_return; }

struct Rig {
    sync_test::ApacheDavServer server;
    QTemporaryDir dir;
    QString vault;
    std::shared_ptr<CountingHttp> http = std::make_shared<CountingHttp>();
    std::unique_ptr<ScopedHttpClientOverride> use;
    std::unique_ptr<VaultSyncService> service;
    std::shared_ptr<WebDavClient> raw;
    SecureBytes key = crypto_core::randKey();
    // Rounds so far, over every repetition: a repetition that counted from
    // zero again would write each note back as an earlier one left it, and
    // its rounds would upload nothing.
    int round = 0;

    Rig() {
        QString why;
        if (!server.start(&why)) {
            std::fprintf(stderr, "no server: %s\n", why.toUtf8().constData());
            std::abort();
        }
        vault = dir.filePath(QStringLiteral("vault"));
        for (int i = 0; i < kNotes; ++i) writeNote(i, 0);
        write(QStringLiteral("index.json.enc"), "x");
        use = std::make_unique<ScopedHttpClientOverride>(http);
        auto client = std::make_shared<WebDavClient>(server.vaultsUrl(), server.user, server.password);
        VaultSyncService::Config c;
        c.client = std::make_shared<WebDavSyncAdapter>(client);
        const SecureBytes k = key;
        c.indexCodec = std::make_shared<EncryptedIndexCodec>([k] { return giveKey(k); }, [] {});
        c.deviceId = QStringLiteral("bench");
        c.vaultId = QStringLiteral("bench-vault");
        c.vaultDir = vault;
        c.hasEncryptedIndex = true;
        c.preSyncFlush = [] { return nothing(); };
        service = std::make_unique<VaultSyncService>(std::move(c));
        coro::waitFor(service->initialized());
        coro::waitFor(service->syncNow());  // every note up once
        raw = std::make_shared<WebDavClient>(server.vaultsUrl(), server.user, server.password);
    }

    void write(const QString& rel, const QByteArray& bytes) {
        const QString p = vault + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(bytes);
    }
    void writeNote(int i, int round) {
        QByteArray bytes(kNoteBytes, char('a' + (i + round) % 26));
        bytes.replace(0, 8, QByteArray::number(round).rightJustified(8, '0'));
        write(QStringLiteral("notes/note-%1.json.enc").arg(i, 4, 10, QLatin1Char('0')), bytes);
    }

    // The requests the design needs, bare.
    QCoro::Task<void> floorRequests(QByteArray index, QByteArray note) {
        const QString folder = QStringLiteral("floor/");
        co_await raw->readTextWithEtag(QStringLiteral("bench-vault/index.json"));
        co_await raw->readTextWithEtag(QStringLiteral("bench-vault/index.json"));
        co_await raw->readTextWithEtag(QStringLiteral("bench-vault/vault_meta.enc"));
        co_await raw->writeText(folder + QStringLiteral("index.json"), index);
        co_await raw->uploadBytes(folder + QStringLiteral("note.json.enc"), note);
    }
};

void BM_SyncRoundOneChangedOf1000OnApache(benchmark::State& state) {
    if (!sync_test::ApacheDavServer::missing().isEmpty()) {
        state.SkipWithError("apache2 is not installed");
        return;
    }
    static Rig rig;
    coro::waitFor(rig.raw->ensureAllDirs(QStringLiteral("floor")));
    std::vector<double> ours;
    std::vector<double> floor;
    std::vector<double> oursCpu;
    std::vector<double> floorCpu;
    qint64 wire = 0;
    qint64 floorWire = 0;
    int requests = 0;
    int& round = rig.round;
    for (auto _ : state) {
        const int changed = round % kNotes;
        rig.writeNote(changed, ++round);
        // Apache tags a file changed within the last second weakly; rounds
        // minutes apart never see that, so neither does this one.
        QThread::msleep(1100);
        // The floor's index: what the round reads, of the same size.
        const WebDavText index = coro::waitFor(rig.raw->readTextWithEtag(QStringLiteral("bench-vault/index.json")));
        auto timeFloor = [&] {
            const qint64 bytesBefore = rig.http->bytes;
            const double c0 = processCpu();
            const auto f0 = SteadyClock::now();
            coro::waitFor(rig.floorRequests(index.text.value_or(QByteArray()), QByteArray(kNoteBytes, 'z')));
            floor.push_back(seconds(SteadyClock::now() - f0));
            floorCpu.push_back(processCpu() - c0);
            floorWire += rig.http->bytes - bytesBefore;
        };
        if (round % 2) timeFloor();
        const qint64 bytesBefore = rig.http->bytes;
        const int requestsBefore = rig.http->requests;
        const double c0 = processCpu();
        const auto t0 = SteadyClock::now();
        coro::waitFor(rig.service->syncNow());
        const double took = seconds(SteadyClock::now() - t0);
        oursCpu.push_back(processCpu() - c0);
        wire += rig.http->bytes - bytesBefore;
        requests += rig.http->requests - requestsBefore;
        ours.push_back(took);
        state.SetIterationTime(took);
        if (round % 2 == 0) timeFloor();
    }
    const double n = double(state.iterations());
    const double oursMs = median(ours) * 1000;
    const double floorMs = median(floor) * 1000;
    state.counters["ms"] = oursMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = oursMs / floorMs;
    std::vector<double> paired;
    for (size_t i = 0; i < ours.size() && i < floor.size(); ++i) paired.push_back(ours[i] / floor[i]);
    // Each round over the floor of its own iteration: load that both meet cancels.
    state.counters["ratio_paired"] = median(paired);
    state.counters["cpu_ms"] = median(oursCpu) * 1000;
    state.counters["floor_cpu_ms"] = median(floorCpu) * 1000;
    state.counters["wire_over_note"] = double(wire) / n / kNoteBytes;
    state.counters["floor_wire_over_note"] = double(floorWire) / n / kNoteBytes;
    state.counters["requests"] = requests / n;
    state.counters["notes"] = kNotes;
}

}  // namespace

BENCHMARK(BM_SyncRoundOneChangedOf1000OnApache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
