// The Agent API's note routes at scale, each as "ratio" to a floor measured
// in the same iterations:
// - one creation in a vault of 10,000 notes, to the same creation in a vault
//   of one note (what grows with the vault is the cost over the floor);
// - listing 10,000 notes and encoding the answer, to encoding the same
//   objects already built;
// - reading one note by the MCP tool "get_note" (the executor, its checks
//   and audit, the answer as JSON text inside the JSON-RPC result), to
//   reading it by the REST handler and encoding its answer.
#include "bench_main.h"
#include "core/agent_api/agent_api_controller.h"
#include "core/derived/derived_service.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_service/note_service.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

#include <chrono>

namespace {

using Steady = std::chrono::steady_clock;

// A vault with `count` notes, its derived index and a controller over it.
struct Vault {
    QTemporaryDir dir;
    QString root;
    std::shared_ptr<EncryptedRepo> repo;
    DerivedService derived;
    std::unique_ptr<AgentApiController> controller;
    QList<std::shared_ptr<NoteEntry>> listed;

    explicit Vault(int count) {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        root = dir.filePath(QStringLiteral("vault"));
        coro::waitFor(repo->init(root));
        EncryptedRepo::setCurrent(repo);
        for (int start = 0; start < count; start += 500) {
            Json notes = Json::array();
            for (int i = start; i < std::min(count, start + 500); ++i) {
                notes.push_back(Json{{"title", "Note " + std::to_string(i)},
                                     {"content", "Some words of note " + std::to_string(i) + " about [[Note 1]] and the week"},
                                     {"tags", {"bench"}}});
            }
            coro::waitFor(NoteService::instance().apiCreateNoteBatch(std::move(notes)));
        }
        AgentApiCallbacks callbacks;
        callbacks.getNotes = [this] { return listed; };
        callbacks.rescanLibrary = [this]() -> QCoro::Task<void> {
            relist();
            co_return;
        };
        AppSettings settings;
        settings.aiAgentApiAllowCreate = true;
        settings.aiAgentApiAllowRead = true;
        callbacks.getSettings = [settings] { return settings; };
        controller = std::make_unique<AgentApiController>(callbacks);
        relist();
    }
    void relist() {
        listed.clear();
        for (const IndexRecord& r : repo->allRecords()) listed << NoteEntry::fromIndexRecord(r, root);
    }
    // Makes this vault the open one, with its derived index.
    void activate() {
        EncryptedRepo::setCurrent(repo);
        DerivedService::setInstance(&derived);
        if (!derived.isInitialized()) {
            std::shared_ptr<EncryptedRepo> r = repo;
            coro::waitFor(derived.init([](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; },
                                       [r]() -> QCoro::Task<QStringList> {
                                           QStringList ids;
                                           for (const IndexRecord& rec : r->allRecords()) ids << rec.id;
                                           co_return ids;
                                       },
                                       [r](QString id) -> QCoro::Task<std::optional<Json>> {
                                           std::optional<Json> doc = co_await r->readPrimaryJson(id);
                                           co_return doc;
                                       },
                                       [](QString, DerivedService::PartSource) -> QCoro::Task<void> { co_return; }));
            coro::waitFor(derived.rebuildAll());
        }
    }
    double createMs() {
        activate();
        const auto a = Steady::now();
        const Json made = coro::waitFor(controller->handleCreateNote(nullptr, {}));
        const auto b = Steady::now();
        if (made.value("status", 0) != 201) throw std::runtime_error(json::dump(made).toStdString());
        return std::chrono::duration<double, std::milli>(b - a).count();
    }
};

void AgentApiCreateIn10000NoteVault(benchmark::State& state) {
    static Vault large(10'000);
    static Vault small(1);
    double oursMs = 0, floorMs = 0;
    try {
        for (auto _ : state) {
            oursMs += large.createMs();
            floorMs += small.createMs();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    DerivedService::setInstance(nullptr);
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(AgentApiCreateIn10000NoteVault)->Unit(benchmark::kMillisecond)->Iterations(30);

void AgentApiList10000Notes(benchmark::State& state) {
    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 0; i < 10'000; ++i) {
        NoteMeta meta(QStringLiteral("Note %1").arg(i));
        meta.createdMs = 1766000000000 + i;
        meta.updatedMs = 1766000000000 + 2 * i;
        meta.pinned = i % 7 == 0;
        meta.setTags({QStringLiteral("bench"), QStringLiteral("tag%1").arg(i % 50)});
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), meta, QString());
    }
    AgentApiCallbacks callbacks;
    callbacks.getNotes = [&notes] { return notes; };
    callbacks.getSettings = [] { return AppSettings(); };
    AgentApiController controller(callbacks);
    // The floor: the same objects built once, encoded.
    const Json built = coro::waitFor(controller.handleListNotes(nullptr, {}));
    if (built.value("count", 0) != 10'000) {
        state.SkipWithError("the list does not hold 10,000 notes");
        return;
    }
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        const auto a = Steady::now();
        const Json listed = coro::waitFor(controller.handleListNotes(nullptr, {}));
        benchmark::DoNotOptimize(json::dump(listed));
        const auto b = Steady::now();
        benchmark::DoNotOptimize(json::dump(built));
        const auto c = Steady::now();
        oursMs += std::chrono::duration<double, std::milli>(b - a).count();
        floorMs += std::chrono::duration<double, std::milli>(c - b).count();
    }
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(AgentApiList10000Notes)->Unit(benchmark::kMillisecond)->Iterations(30);

void AgentApiGetNoteByToolCallToRestGet(benchmark::State& state) {
    static Vault vault(50);
    vault.activate();
    const QString id = vault.listed.first()->id();
    AgentApiParams params;
    params.insert(QStringLiteral("id"), id);
    const Json arguments = Json{{"id", json::toStd(id)}};
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        const auto a = Steady::now();
        const Json note = coro::waitFor(vault.controller->executeMcpTool(QStringLiteral("get_note"), arguments));
        Json item = Json::object();
        item["type"] = "text";
        item["text"] = json::toStd(json::dumpString(note));
        const Json reply = Json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", Json{{"content", Json::array({item})}}}};
        benchmark::DoNotOptimize(json::dump(reply));
        const auto b = Steady::now();
        const Json rest = coro::waitFor(vault.controller->handleGetNote(nullptr, params));
        benchmark::DoNotOptimize(json::dump(rest));
        const auto c = Steady::now();
        if (!note.contains("id") || !rest.contains("id")) {
            state.SkipWithError("the note was not read");
            return;
        }
        oursMs += std::chrono::duration<double, std::milli>(b - a).count();
        floorMs += std::chrono::duration<double, std::milli>(c - b).count();
    }
    DerivedService::setInstance(nullptr);
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(AgentApiGetNoteByToolCallToRestGet)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
