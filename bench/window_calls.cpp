// A sub-window's "read_primary_json" of a 1,000-block note through the main
// window's local socket (handshake done once; each call is a framed request,
// the main window's read and decryption, and the framed reply parsed back),
// against the floor of the same read called in-process in the same run.
// "ratio" is the socket call's time over the in-process call's.
#include "bench_main.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_service/note_service.h"
#include "services/window_channel/local_window_channel.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>

#include <chrono>
#include <cstdlib>

namespace {

using SteadyClock = std::chrono::steady_clock;

Json thousandBlocks() {
    Json doc = Json::object();
    doc["root"] = Json::array();
    doc["blocks"] = Json::object();
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        doc["root"].push_back(json::toStd(id));
        doc["blocks"][json::toStd(id)] = primary_note::textBlock(
            id, QStringLiteral("paragraph"), QStringLiteral("Paragraph %1 of ordinary prose that a long note would hold.").arg(i));
    }
    Json primary = Json::object();
    primary["format"] = "qvnote.primary";
    primary["schema_version"] = 2;
    primary["doc"] = std::move(doc);
    return primary;
}

// The sub-window's end of the handshake, driven by this thread's event loop
// (the blocking connect would wait on the host living on the same thread).
std::shared_ptr<WindowLink> connectHere(WindowHost& host, int windowId) {
    auto* socket = new QLocalSocket();
    socket->connectToServer(host.serverPath());
    QElapsedTimer t;
    t.start();
    while (socket->state() != QLocalSocket::ConnectedState && t.elapsed() < 5000) QCoreApplication::processEvents();
    Json hello = Json::object();
    hello["t"] = "hello";
    hello["secret"] = host.ticket().secret.toStdString();
    hello["window_id"] = windowId;
    socket->write(WindowLink::frame(hello));
    QByteArray buffer;
    std::optional<QByteArray> welcome;
    while (!welcome && t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        buffer.append(socket->readAll());
        bool tooLarge = false;
        welcome = WindowLink::takeFrame(buffer, WindowLink::kMaxHelloBytes, &tooLarge);
    }
    if (!welcome) std::abort();
    return WindowLink::make(socket, std::make_shared<WindowLink::HandlerTable>(), 0, buffer);
}

void BM_ReadPrimaryJsonOverTheSocket(benchmark::State& state) {
    QTemporaryDir dir;
    EncryptedRepo::Options o;
    o.newVaultIterations = 1000;
    auto repo = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("pw"); },
                                      {}, o);
    coro::waitFor(repo->init(QDir(dir.path()).filePath(QStringLiteral("vault"))));
    const QString id = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Long"))).id;
    coro::waitFor(repo->writePrimaryJson(id, thousandBlocks()));

    WindowHost::Options options;
    options.runtimeBase = QDir(dir.path()).filePath(QStringLiteral("run"));
    QDir().mkpath(options.runtimeBase);
    WindowHost host(options);
    host.listen();
    NoteService store;
    store.servePrimaryJsonRequests(host.incoming());
    std::shared_ptr<WindowLink> link = connectHere(host, host.reserveWindowId());

    Json args = Json::object();
    args["note_id"] = json::toStd(id);
    args["np_password"] = nullptr;
    double ours = 0, floor = 0;
    int calls = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const Json viaSocket = coro::waitFor(link->invokeMethod(window_methods::kReadPrimaryJson, args));
        auto t1 = SteadyClock::now();
        const std::optional<Json> inProcess = coro::waitFor(repo->readPrimaryJson(id));
        auto t2 = SteadyClock::now();
        if (!viaSocket.is_object() || !inProcess || viaSocket != *inProcess) std::abort();
        ++calls;
        ours += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["socket_ms"] = benchmark::Counter(ours * 1000 / calls);
    state.counters["in_process_ms"] = benchmark::Counter(floor * 1000 / calls);
    state.counters["ratio"] = benchmark::Counter(ours / floor);
    link->close();
}
BENCHMARK(BM_ReadPrimaryJsonOverTheSocket)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
