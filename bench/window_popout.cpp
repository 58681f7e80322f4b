// A note popped out into an editor window, from the start of its process to
// the window showing the note under its title, against the floor of starting
// the program as an empty sub-window (a slides window, to its first map of a
// drawn frame) plus one "read_primary_json" of the same note, in the same run.
// "ratio" is the pop-out's time over the floor's. Both windows run offscreen;
// a frame is known drawn by the window's own item map, asked by SIGUSR1.
#include "bench_main.h"
#include "core/window_manager/main_window_calls.h"
#include "core/window_manager/sub_window_args.h"
#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "services/window_channel/local_window_channel.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/types.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

bool pumpUntil(const std::function<bool()>& done, int maxMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > maxMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(100);
    }
    return true;
}

struct Map {
    qint64 pid = 0;
    qint64 serial = 0;
    QStringList titles;
    QByteArray text;
};

std::optional<Map> readMap(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = f.readAll();
    const std::optional<Json> j = json::parse(text);
    if (!j || !j->is_object()) return std::nullopt;
    Map m;
    m.text = text;
    m.pid = j->value("pid", qint64(0));
    m.serial = j->value("serial", qint64(0));
    for (const Json& w : j->value("windows", Json::array())) m.titles << json::toQ(w.value("title", std::string()));
    return m;
}

// Asks the window's process for a map drawn after now until one shows the
// window's title, or the text among its items.
bool waitForShown(const QString& file, const QString& title, const QByteArray& text = {}) {
    return pumpUntil([&] {
        const std::optional<Map> before = readMap(file);
        if (!before || before->pid <= 0) return false;
        ::kill(pid_t(before->pid), SIGUSR1);
        std::optional<Map> now;
        if (!pumpUntil([&] { return (now = readMap(file)) && now->serial > before->serial; }, 5000)) return false;
        return now->titles.contains(title) || (!text.isEmpty() && now->text.contains(text));
    });
}

Json fiftyBlocks() {
    Json doc = Json::object();
    doc["root"] = Json::array();
    doc["blocks"] = Json::object();
    for (int i = 0; i < 50; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        doc["root"].push_back(json::toStd(id));
        doc["blocks"][json::toStd(id)] = primary_note::textBlock(
            id, QStringLiteral("paragraph"), QStringLiteral("Paragraph %1 of the note that is popped out.").arg(i));
    }
    return doc;
}

void BM_PopOutToAnEditableNote(benchmark::State& state) {
    QTemporaryDir dir;
    const QString support = QDir(dir.path()).filePath(QStringLiteral("support"));
    const QString mapFile = QDir(dir.path()).filePath(QStringLiteral("map.json"));
    qputenv("TESSIK_SUPPORT_DIR", support.toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TESSIK_ITEM_MAP", mapFile.toUtf8());

    EncryptedRepo::Options o;
    o.newVaultIterations = 1000;
    auto repo = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("pw"); },
                                      {}, o);
    coro::waitFor(repo->init(QDir(dir.path()).filePath(QStringLiteral("vault"))));
    const IndexRecord rec = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Harbor")));
    const QString notePath = repo->layout().noteFile(rec.id, QStringLiteral(".md.enc"));

    WindowHost::Options options;
    options.runtimeBase = QDir(dir.path()).filePath(QStringLiteral("run"));
    options.program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tessik-notes"));
    QDir().mkpath(options.runtimeBase);
    WindowHost host(options);
    host.listen();
    NoteService store;
    FileService files;
    files.injectRepo(repo);
    // Written as the editor writes a note: its document and its title.
    NoteMeta meta(QStringLiteral("Harbor"));
    meta.createdMs = rec.created;
    auto entry = std::make_shared<NoteEntry>(notePath, meta, QString());
    store.savePrimaryJsonDebounced(fiftyBlocks(), entry, rec.id);
    coro::waitFor(store.flushPrimaryJson(rec.id));
    MainWindowCalls calls(store, files);
    calls.install(host.incoming());

    auto openAndWait = [&](SubWindowArgs::Type type) {
        SubWindowArgs a;
        a.type = type;
        a.noteId = rec.id;
        a.notePath = notePath;
        const int id = host.createWindow(a.toJson(), WindowPlacement{QRect(60, 60, 1200, 800), QStringLiteral("Harbor")});
        const QString suffix = type == SubWindowArgs::Type::editor ? QStringLiteral(".editor") : QStringLiteral(".slides");
        const QString map = mapFile + suffix + QString::number(id);
        // The editor is editable once its blocks show the note's words.
        const QByteArray words = type == SubWindowArgs::Type::editor ? QByteArray("Paragraph 0 of the note") : QByteArray();
        if (!waitForShown(map, type == SubWindowArgs::Type::editor ? QStringLiteral("\x01") : QStringLiteral("Harbor"), words)) {
            QFile f(map);
            f.open(QIODevice::ReadOnly);
            qWarning().noquote() << "the window never showed the note:" << f.readAll().left(3000);
            std::abort();
        }
        return id;
    };
    auto closeAll = [&] {
        for (int id : host.subWindowIds()) {
            try {
                coro::waitFor(host.invokeMethod(id, QStringLiteral("close"), Json::object()));
            } catch (...) {
            }
        }
        pumpUntil([&] { return host.subWindowIds().isEmpty(); }, 10000);
    };

    Json readArgs = Json::object();
    readArgs["note_id"] = json::toStd(rec.id);
    readArgs["np_password"] = nullptr;
    double ours = 0, floor = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        openAndWait(SubWindowArgs::Type::editor);
        auto t1 = SteadyClock::now();
        state.PauseTiming();
        closeAll();
        auto t2 = SteadyClock::now();
        openAndWait(SubWindowArgs::Type::slides);
        const Json read = coro::waitFor(calls.handle(QStringLiteral("read_primary_json"), readArgs));
        auto t3 = SteadyClock::now();
        if (!read.is_object()) std::abort();
        closeAll();
        state.ResumeTiming();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        floor += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    setFloorCounters(state, ours, floor);
    for (const char* v : {"TESSIK_SUPPORT_DIR", "QT_QPA_PLATFORM", "TESSIK_ITEM_MAP"}) qunsetenv(v);
}
BENCHMARK(BM_PopOutToAnEditableNote)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
