// Saving a conversation of 1,000 messages from the chat: the session and its
// index entry built, written to JSON, sealed and written atomically, reported
// as "ratio" to the floor any writer pays: sealing the same session text
// with the master key and writing it atomically, measured in the same run.
#include "bench_main.h"
#include "core/ai/chat_history/ai_chat_history_service.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"
#include "widgets/ai/chat/ai_chat_controller.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

#include <chrono>

namespace {

constexpr int kMessages = 1000;

struct Conversation {
    QTemporaryDir dir;
    QString root;
    std::shared_ptr<EncryptedRepo> repo;
    AiChatHistoryService service;
    AiChatController chat;

    Conversation() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        root = dir.filePath(QStringLiteral("vault"));
        coro::waitFor(repo->init(root));
        service.setRepoSource([this](const QString&) { return repo; });
        service.setSettingsSource([]() -> QCoro::Task<AppSettings> { co_return AppSettings(); });
        chat.history = &service;
        chat.vaultIdOf = [](const QString&) { return QStringLiteral("bench"); };
        chat.getVaultPath = [this] { return root; };
        for (int i = 0; i < kMessages; ++i) {
            ChatMessage m(QStringLiteral("A question about the weekly plan and what the notes say about it, turn %1; "
                                         "the answer quotes a paragraph or two of the notes back.")
                              .arg(i),
                          QStringLiteral("chat_%1").arg(i), i % 2 ? ChatMessageRole::assistant : ChatMessageRole::user);
            if (i % 2 == 0) {
                ContextChip chip;
                chip.type = ContextChipType::currentNote;
                chip.label = QStringLiteral("Weekly plan");
                chip.noteId = QStringLiteral("note_%1").arg(i % 7);
                m.contextChips = {chip};
            }
            chat.messages() << m;
        }
    }

    // The floor: the session's own text sealed and written, nothing else.
    QString sessionText() const {
        ChatSession s;
        s.id = QStringLiteral("sess_1766000000000_1");
        s.messages = chat.messages();
        return json::dumpString(s.toJson());
    }
    void floor(const QString& text) const {
        static AtomicWriter writer;
        QFuture<void> done = writer.write(dir.filePath(QStringLiteral("floor.session.json.enc")), repo->sealing().encryptWithMk(text));
        done.waitForFinished();
    }
};

void ChatSessionSave1000(benchmark::State& state) {
    static Conversation c;
    if (!coro::waitFor(c.chat.persistNow())) {
        state.SkipWithError("the conversation was not saved");
        return;
    }
    using Steady = std::chrono::steady_clock;
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        const auto a = Steady::now();
        benchmark::DoNotOptimize(coro::waitFor(c.chat.persistNow()));
        const auto b = Steady::now();
        // The floor seals the text the save wrote, made here outside its time.
        const QString text = c.sessionText();
        const auto d = Steady::now();
        c.floor(text);
        const auto e = Steady::now();
        oursMs += std::chrono::duration<double, std::milli>(b - a).count();
        floorMs += std::chrono::duration<double, std::milli>(e - d).count();
    }
    setFloorCounters(state, oursMs, floorMs);
    // No last save at exit, after the statics it uses are gone.
    c.chat.dispose(true);
}
BENCHMARK(ChatSessionSave1000)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
