// Child process of the save crash test: opens (or creates) a vault, then
// saves edits to three notes through the note store as fast as it can and
// prints "ACK <note id> <value>" after each save the store acknowledged.
// The test kills it at random moments.
//
//   primary_save_crash_helper <vault folder> <support folder> <password> <run>
#include "models/primary_note_doc.h"
#include "platform/app_paths.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_service/note_service.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

namespace {

QCoro::Task<void> editForever(NoteService* store, std::shared_ptr<EncryptedRepo> repo, qint64 run) {
    QList<IndexRecord> records = co_await repo->list();
    while (records.size() < 3) {
        co_await repo->createNote(QStringLiteral("note"), QStringList(), QStringLiteral("start"));
        records = co_await repo->list();
    }
    QList<std::shared_ptr<NoteEntry>> entries;
    for (int i = 0; i < 3; ++i) {
        NoteMeta meta(records[i].title);
        meta.createdMs = records[i].created;
        entries << std::make_shared<NoteEntry>(repo->layout().noteFile(records[i].id, QStringLiteral(".md.enc")), meta,
                                               QString());
    }
    std::printf("READY\n");
    std::fflush(stdout);
    for (qint64 i = 1;; ++i) {
        const qint64 value = run * 1'000'000 + i;
        // Each run starts on another note: a slow build may be killed after
        // one or two saves, and every note must still get acknowledged ones.
        std::shared_ptr<NoteEntry> entry = entries[(i + run) % 3];
        // Title and body carry the same value: a torn save would show them apart.
        entry->setTitle(QStringLiteral("T%1").arg(value));
        Json doc = Json::object();
        doc["root"] = Json::array({"b1", "b2"});
        doc["blocks"] = Json::object();
        doc["blocks"]["b1"] = primary_note::textBlock(QStringLiteral("b1"), QStringLiteral("paragraph"),
                                                      QStringLiteral("v:%1").arg(value));
        doc["blocks"]["b2"] = primary_note::textBlock(QStringLiteral("b2"), QStringLiteral("paragraph"),
                                                      QString(2000, QLatin1Char('x')));
        store->savePrimaryJsonDebounced(std::move(doc), entry, entry->id());
        co_await store->flushPrimaryJson(entry->id());
        std::printf("ACK %s %lld\n", qPrintable(entry->id()), static_cast<long long>(value));
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: primary_save_crash_helper <vault> <support> <password> <run>\n");
        return 2;
    }
    AppPaths::setSupportDirOverride(args[2]);
    const QString password = args[3];
    EncryptedRepo::Options options;
    options.newVaultIterations = 1000;
    options.recoveryIterations = 1000;
    options.notePasswordIterations = 1000;
    auto repo = EncryptedRepo::create(
        [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; }, {}, options);
    try {
        coro::waitFor(repo->init(args[1]));
        NoteService store;
        store.setPrimaryJsonEnabledReader([]() -> QCoro::Task<bool> { co_return true; });
        coro::waitFor(editForever(&store, repo, args[4].toLongLong()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
