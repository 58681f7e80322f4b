// Opening the chat history list of a vault with 100 saved sessions, reported
// as "ratio" to the floor any reader pays for the same index: reading its
// bytes, opening them with the master key and parsing the JSON.
#include "bench_main.h"
#include "core/ai/chat_history/ai_chat_history_service.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <chrono>

namespace {

constexpr int kSessions = 100;

struct History {
    QTemporaryDir dir;
    QString root;
    std::shared_ptr<EncryptedRepo> repo;
    AiChatHistoryService service;

    History() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        root = dir.filePath(QStringLiteral("vault"));
        coro::waitFor(repo->init(root));
        service.setRepoSource([this](const QString&) { return repo; });
        service.setSettingsSource([]() -> QCoro::Task<AppSettings> { co_return AppSettings(); });
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kSessions; ++i) {
            const QString id = QStringLiteral("sess_1766000000000_%1").arg(i);
            const QString at = now.addSecs(-60 * (kSessions - i)).toString(Qt::ISODateWithMs);
            Json messages = Json::array();
            for (int m = 0; m < 12; ++m) {
                messages.push_back(Json{{"id", "m" + std::to_string(m)},
                                        {"role", m % 2 ? "assistant" : "user"},
                                        {"content", "A question about the weekly plan and what the notes say, turn " +
                                                        std::to_string(m)},
                                        {"timestamp", at.toStdString()},
                                        {"messageType", "normal"}});
            }
            const Json session{{"schema", 1}, {"id", id.toStdString()}, {"title", "Planning session " + std::to_string(i)},
                               {"createdAt", at.toStdString()}, {"updatedAt", at.toStdString()},
                               {"vaultId", "bench"}, {"messages", messages}};
            coro::waitFor(service.saveSession(AiChatHistoryService::entryOfSession(session), id, session, root));
        }
    }

    // The floor: the same bytes read, opened and parsed, nothing else.
    size_t raw() const {
        QFile f(AiChatHistoryService::indexPath(root));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const std::optional<QString> plain = repo->sealing().decryptWithMk(f.readAll());
        const std::optional<Json> index = plain ? json::parse(*plain) : std::nullopt;
        return index ? (*index)["sessions"].size() : 0;
    }
};

void ChatHistoryList100(benchmark::State& state) {
    static History h;
    if (coro::waitFor(h.service.listSessions(h.root)).size() != kSessions || h.raw() != size_t(kSessions)) {
        state.SkipWithError("the history does not hold 100 sessions");
        return;
    }
    using Steady = std::chrono::steady_clock;
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        const auto a = Steady::now();
        benchmark::DoNotOptimize(coro::waitFor(h.service.listSessions(h.root)));
        const auto b = Steady::now();
        benchmark::DoNotOptimize(h.raw());
        const auto c = Steady::now();
        oursMs += std::chrono::duration<double, std::milli>(b - a).count();
        floorMs += std::chrono::duration<double, std::milli>(c - b).count();
    }
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(ChatHistoryList100)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
