// The knowledge organizer over 2,000 incomplete notes: the incremental scan
// (every note read, its tags and titles asked in batches of five, links
// among the first 30) and the apply of everything it proposes (a tag and a
// title for every note, through the note store's outside edit), against the
// floor of reading and writing those notes' primary documents once each.
// The model answers at once from memory, so its time is left out. "ratio"
// is ours over the floor, measured in the same run.
#include "bench_main.h"
#include "core/ai/ai_service.h"
#include "core/knowledge/knowledge_applicator.h"
#include "core/knowledge/knowledge_engine.h"
#include "core/tags/tag_service.h"
#include "foundation/crypto/crypto_core.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_sealing.h"
#include "services/note_service/note_service.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kNotes = 2000;

// Answers every organizer prompt at once: each of the batch's notes gets a
// tag and a title.
class InstantModel : public AiProvider {
public:
    QString id() const override { return QStringLiteral("openai-compatible"); }
    bool supportsEmbedding() const override { return false; }
    QCoro::Task<AiResult> complete(AiRequest request) override {
        const int notes = int(request.userPrompt.count(QStringLiteral("<user_note ")));
        Json reply = Json::array();
        for (int i = 1; i <= notes; ++i) {
            if (request.userPrompt.contains(QStringLiteral("Existing tags"))) {
                reply.push_back(Json{{"note", i}, {"tags", Json::array({"Work"})}, {"new_tags", Json::array({"Moving"})}});
            } else if (request.userPrompt.contains(QStringLiteral("current_title"))) {
                reply.push_back(Json{{"index", i}, {"title", "Office move " + std::to_string(i)}});
            }
        }
        AiResult r;
        r.text = json::dumpString(reply);
        co_return r;
    }
    QCoro::Task<void> completeStream(AiRequest, AiPieceSink, AiUsageSink, AiCancelToken) override { co_return; }
    QCoro::Task<Json> completeWithTools(QList<Json>, QString, QList<Json>) override { co_return Json::object(); }
    QCoro::Task<std::optional<AiEmbedResult>> embed(AiEmbedRequest) override { co_return std::nullopt; }
    QCoro::Task<QList<AiModelInfo>> listModels() override { co_return QList<AiModelInfo>(); }
    QCoro::Task<bool> testConnection() override { co_return true; }
    void dispose() override {}
};

Json noteDocument(const QString& id, int i) {
    const std::string text = "Notes about the office move number " + std::to_string(i) + " and the desks for the team.";
    return Json{{"format", "qvnote.primary"},
                {"schema_version", 2},
                {"note_id", id.toStdString()},
                {"meta", Json{{"title", "Untitled"}, {"created_at", 1}, {"updated_at", 1}}},
                {"doc", Json{{"root", Json::array({"b1"})},
                             {"blocks", Json{{"b1", Json{{"id", "b1"}, {"type", "paragraph"}, {"content", Json{{"text", text}}}}}}}}},
                {"tags", Json{{"assignments", Json::array()}, {"tag_ids", Json::array()}}}};
}

struct Vault {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("vault"));
    std::shared_ptr<EncryptedRepo> repo;
    QList<std::shared_ptr<NoteEntry>> entries;
    QStringList ids;
    TagServiceV2 tags;
    NoteService notes;
    AiService ai;
    Vault() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        coro::waitFor(repo->init(root));
        EncryptedRepo::setCurrent(repo);
        NoteService::setInstanceForTests(&notes);
        coro::waitFor(tags.loadForVault(root));
        TagServiceV2::setInstance(&tags);
        coro::waitFor(tags.createTag(QStringLiteral("Work"), QStringLiteral("Work")));
        auto model = std::make_shared<InstantModel>();
        ai.setProviderFactory([model](const AiConfig&) { return model; });
        AiConfig c = AiConfig::initial();
        c.providerType = AiProviderType::openaiCompatible;
        c.baseUrl = QStringLiteral("http://127.0.0.1:9");
        c.apiKey = QStringLiteral("bench");
        c.enabled = true;
        coro::waitFor(ai.init(c));
        reset();
        coro::waitFor(repo->saveIndexPublic());
    }
    // Every note untitled and untagged again.
    void reset() {
        const bool first = ids.isEmpty();
        for (int i = 0; i < kNotes; ++i) {
            const QString id = first ? QUuid::createUuid().toString(QUuid::WithoutBraces) : ids[i];
            if (first) {
                Json wraps = Json::object();
                wraps["mk"] = repo->sealing().wrapWithMk(crypto_core::randKey()).toJson();
                repo->insertIndexRecord(IndexRecord::make(id, QStringLiteral("note"), QStringLiteral("Untitled"), {}, false, false,
                                                          false, 1700000000000 + i, 1700000001000 + i, wraps));
                ids << id;
            }
            coro::waitFor(repo->writePrimaryJson(id, noteDocument(id, i)));
        }
        entries.clear();
        for (const QString& id : ids) {
            entries << std::make_shared<NoteEntry>(root + QStringLiteral("/notes/") + id + QStringLiteral(".md.enc"),
                                                   NoteMeta(QStringLiteral("Untitled")), QString());
        }
    }
};

void BM_KnowledgeOrganizer2k(benchmark::State& state) {
    static Vault v;
    double ours = 0, base = 0;
    for (auto _ : state) {
        KnowledgeSuggestionEngine engine({&v.ai, [r = v.repo] { return r; }, &v.tags});
        auto t0 = Clock::now();
        knowledge::KnowledgeReport report = coro::waitFor(engine.analyzeIncremental(v.entries, {}));
        for (auto& s : report.tagSuggestions) s.status = knowledge::SuggestionStatus::accepted;
        for (auto& s : report.titleSuggestions) s.status = knowledge::SuggestionStatus::accepted;
        for (auto& s : report.wikiLinkSuggestions) s.status = knowledge::SuggestionStatus::accepted;
        auto transaction = std::make_shared<KnowledgeApplyTransaction>();
        KnowledgeApplicator applicator([&](const QString& id) -> std::shared_ptr<NoteEntry> {
            const qsizetype i = v.ids.indexOf(id);
            return i >= 0 ? v.entries[i] : nullptr;
        }, [r = v.repo] { return r; }, v.tags);
        coro::waitFor(applicator.applyReport(&report, transaction));
        auto t1 = Clock::now();
        if (report.analyzedCount != kNotes || report.titleSuggestions.size() != kNotes) {
            state.SkipWithError("the scan did not reach every note");
        }
        for (const QString& id : v.ids) {
            Json doc = *coro::waitFor(v.repo->readPrimaryJson(id));
            doc["meta"]["title"] = "Office move";
            coro::waitFor(v.repo->writePrimaryJson(id, doc));
        }
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
        state.counters["notes"] = double(report.analyzedCount);
        state.counters["changes"] = double(transaction->changes().size());
        // The next round starts from untitled, untagged notes again.
        state.PauseTiming();
        transaction->cancelTimer();
        v.reset();
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_KnowledgeOrganizer2k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
