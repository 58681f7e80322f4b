// Child process of the history kill test: saves versions of several notes
// over and over (manual and throttled ones, with a small entry limit so that
// thinning deletes often) on a clock that moves a few seconds a save,
// printing "saved k" after each round, until killed.
//   history_kill_helper <vault> <password> <iterations> <notes> <start ms>
#include "core/history/note_history_service.h"
#include "foundation/keychain/vault_keychain.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 6) return 2;
    const QString vault = QString::fromLocal8Bit(argv[1]);
    const QString password = QString::fromLocal8Bit(argv[2]);
    const int iterations = QString::fromLocal8Bit(argv[3]).toInt();
    const int notes = QString::fromLocal8Bit(argv[4]).toInt();
    auto clock = std::make_shared<ManualClock>(QString::fromLocal8Bit(argv[5]).toLongLong());

    auto memory = std::make_unique<MemoryKeychain>();
    VaultKeychain vaultKeychain(memory.get());
    EncryptedRepo::Options options;
    options.newVaultIterations = iterations;
    options.recoveryIterations = iterations;
    options.notePasswordIterations = iterations;
    options.keychain = &vaultKeychain;
    auto prompt = [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; };
    auto repo = EncryptedRepo::create(prompt, {}, options);
    AppSettings settings;
    settings.historyMaxEntriesPerNote = 6;
    NoteHistoryService::Deps deps;
    deps.repo = [repo] { return repo; };
    deps.settings = [settings]() -> QCoro::Task<AppSettings> { co_return settings; };
    deps.cachedNotePassword = [](const QString&) { return std::optional<QString>(); };
    deps.clock = clock;
    QRandomGenerator random{quint32(QCoreApplication::applicationPid())};
    try {
        coro::waitFor(repo->init(vault));
        NoteHistoryService service(deps);
        for (int round = 1;; ++round) {
            for (int n = 0; n < notes; ++n) {
                Json doc = Json::object();
                Json block = Json::object();
                block["type"] = "paragraph";
                block["content"] = Json::object();
                block["content"]["text"] = QStringLiteral("note %1 round %2").arg(n).arg(round).toStdString();
                doc["doc"] = Json::object();
                doc["doc"]["root"] = Json::array({"p"});
                doc["doc"]["blocks"] = Json::object();
                doc["doc"]["blocks"]["p"] = block;
                doc["round"] = round;
                const bool manual = random.bounded(3) == 0;
                coro::waitFor(service.saveHistorySnapshot(std::move(doc), QStringLiteral("note-%1").arg(n),
                                                          manual ? QStringLiteral("manual") : QStringLiteral("periodic"), vault, manual));
                clock->advanceMs(1000LL * random.bounded(1, 20));
            }
            // Now and then a day passes, so the day and week buckets thin too.
            if (round % 7 == 0) clock->advanceMs(26LL * 3600 * 1000);
            std::fprintf(stdout, "saved %d\n", round);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
