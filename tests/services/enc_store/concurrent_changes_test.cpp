// Vault operations that overlap in time: a reload of the index while a change
// is being saved, two saves of one note, two password changes.
#include "services/enc_store/concurrency_fixture.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/enc_store/vault_trash.h"
#include "services/enc_store/primary_json_write.h"

using namespace vault_test;

namespace {

const QString kPw = QStringLiteral("pw");

std::optional<IndexRecord> recordInFile(const Json& index, const QString& id) {
    for (const Json& item : index["items"]) {
        if (item["id"] == json::toStd(id)) return IndexRecord::fromJson(item);
    }
    return std::nullopt;
}

// The note's primary document with `text` as its only block's text.
Json withText(Json document, const QString& text) {
    Json& doc = document["doc"];
    const std::string first = doc["root"][0].get<std::string>();
    doc["blocks"][first]["content"]["text"] = json::toStd(text);
    return document;
}

QString textOf(const std::optional<Json>& document) {
    if (!document) return QStringLiteral("<none>");
    const Json& doc = (*document)["doc"];
    const std::string first = doc["root"][0].get<std::string>();
    return json::toQ(doc["blocks"][first]["content"]["text"].get<std::string>());
}

}  // namespace

class ConcurrentChangesTest : public VaultTest {
protected:
    std::shared_ptr<EncryptedRepo> openHeld() {
        answerNext(kPw);
        auto repo = EncryptedRepo::create(prompt.fn(), writer.fn(), options());
        runSync(repo->init(root));
        return repo;
    }

    HeldWriter writer;
};

// A lookup of a note that is not in memory reloads the index from disk. While
// a change is still on its way to the file, the reload must not bring back
// the record as it was, or the next save writes the old record for good.
TEST_F(ConcurrentChangesTest, AReloadDuringASaveKeepsEveryChangeMadeInMemory) {
    struct Case {
        const char* what;
        std::function<QCoro::Task<void>(EncryptedRepo&, QString)> change;
        std::function<bool(const IndexRecord&)> applied;
    };
    const std::vector<Case> cases{
        {"note password",
         [](EncryptedRepo& r, QString id) { return r.notePasswords().setNotePassword(id, QStringLiteral("secret")); },
         [](const IndexRecord& r) { return r.hasWrap("np") && r.hasNp; }},
        {"rename",
         [](EncryptedRepo& r, QString id) {
             return r.updateIndexMeta(id, [](IndexRecord& rec) { rec.title = QStringLiteral("renamed"); });
         },
         [](const IndexRecord& r) { return r.title == QStringLiteral("renamed"); }},
        {"trash", [](EncryptedRepo& r, QString id) { return r.trash().moveToTrash(id); },
         [](const IndexRecord& r) { return r.trashed; }},
        {"batch tags",
         [](EncryptedRepo& r, QString id) {
             return r.batchUpdateMeta({{id, [](IndexRecord& rec) { rec.tags = {QStringLiteral("t1")}; }}}, true);
         },
         [](const IndexRecord& r) { return r.tags == QStringList{QStringLiteral("t1")}; }},
    };
    auto repo = openHeld();
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(c.what) + " round " + std::to_string(round));
            const QString id = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("title"))).id;
            writer.hold();
            Running change = startTask(c.change(*repo, id));
            ASSERT_TRUE(pumpUntil([&] { return writer.held() > 0 || change.finished(); }));
            ASSERT_FALSE(change.finished()) << qPrintable(change.failureCode());

            EXPECT_EQ(failureCode([&] { runSync(repo->getRecord(QStringLiteral("not-in-memory"))); }),
                      enc_errors::kRecordMissing);
            writer.release();
            ASSERT_TRUE(pumpUntil([&] { return change.finished(); }));
            ASSERT_TRUE(change.failureCode().isEmpty()) << qPrintable(change.failureCode());

            // Any later save writes what memory holds.
            runSync(repo->saveIndexPublic());
            const std::optional<IndexRecord> inMemory = repo->recordCopy(id);
            ASSERT_TRUE(inMemory.has_value());
            EXPECT_TRUE(c.applied(*inMemory)) << "memory";
            const std::optional<IndexRecord> onDisk = recordInFile(indexDocument(*repo), id);
            ASSERT_TRUE(onDisk.has_value());
            EXPECT_TRUE(c.applied(*onDisk)) << "file";
        }
    }
}

TEST_F(ConcurrentChangesTest, ANoteCreatedDuringAReloadIsKeptAndSaved) {
    auto repo = openHeld();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        writer.hold();
        IndexRecord created;
        auto create = [](std::shared_ptr<EncryptedRepo> r, IndexRecord* out) -> QCoro::Task<void> {
            *out = co_await r->createNote(QStringLiteral("note"), QStringList(), QStringLiteral("new"));
        };
        Running creating = startTask(create(repo, &created));
        ASSERT_TRUE(pumpUntil([&] { return writer.held() > 0 || creating.finished(); }));
        ASSERT_FALSE(creating.finished());

        EXPECT_THROW(runSync(repo->getRecord(QStringLiteral("not-in-memory"))), StateError);
        writer.release();
        ASSERT_TRUE(pumpUntil([&] { return creating.finished(); }));
        ASSERT_TRUE(creating.failureCode().isEmpty()) << qPrintable(creating.failureCode());

        runSync(repo->saveIndexPublic());
        EXPECT_TRUE(repo->recordCopy(created.id).has_value());
        EXPECT_TRUE(recordInFile(indexDocument(*repo), created.id).has_value());
        EXPECT_TRUE(runSync(repo->readPrimaryJson(created.id)).has_value());
    }
}

// A long document is sealed on a worker and a short one where the caller
// runs; whichever was handed over last must be what the file holds.
TEST_F(ConcurrentChangesTest, WritesOfOneNoteLandInTheOrderTheirContentsWereTaken) {
    auto repo = open(kPw);
    const QString id = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("n"))).id;
    const Json base = *runSync(repo->readPrimaryJson(id));
    const QString longText(EncryptedRepo::kInlineSealLimit * 8, QLatin1Char('x'));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const bool longFirst = round % 2 == 0;
        const QString shortText = QStringLiteral("short %1").arg(round);
        const QString firstText = longFirst ? longText : shortText;
        const QString lastText = longFirst ? shortText : longText;
        Running first = startTask(repo->writePrimaryJson(id, withText(base, firstText)));
        Running last = startTask(repo->writePrimaryJson(id, withText(base, lastText)));
        ASSERT_TRUE(pumpUntil([&] { return first.finished() && last.finished(); }));
        EXPECT_TRUE(first.failureCode().isEmpty() && last.failureCode().isEmpty());
        EXPECT_EQ(textOf(runSync(repo->readPrimaryJson(id))).left(20), lastText.left(20));
    }
}

// A note save changes its record at once and seals the index while the note
// file is written, but no index write may land before that file: else a
// crash could leave the index describing a document the vault never got.
TEST_F(ConcurrentChangesTest, TheIndexLandsOnlyAfterTheNoteFileItsRecordDescribes) {
    for (const bool noteWriteFails : {false, true}) {
        SCOPED_TRACE(noteWriteFails ? "the note write fails" : "the note write lands");
        auto repo = openHeld();
        const QString id = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("title"))).id;
        const QString other = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("other"))).id;
        const Json base = *runSync(repo->readPrimaryJson(id));

        writer.heldSuffix = id + QStringLiteral(".json.enc");
        writer.failHeld = noteWriteFails;
        writer.hold();
        EncryptedRepo::PrimaryWrite write;
        write.mutateMeta = [](IndexRecord& r) { r.title = QStringLiteral("new title"); };
        Running save = startTask(repo->writePrimaryJson(id, withText(base, QStringLiteral("new text")), write));
        ASSERT_TRUE(pumpUntil([&] { return writer.held() > 0 || save.finished(); }));
        ASSERT_FALSE(save.finished()) << qPrintable(save.failureCode());
        EXPECT_EQ(repo->recordCopy(id)->title, QStringLiteral("new title")) << "memory has the change at once";
        // Another change's save holds the record too: it waits as well.
        Running rename = startTask(repo->updateIndexMeta(other, [](IndexRecord& r) { r.title = QStringLiteral("renamed"); }));
        pumpUntil([] { return false; }, 150);
        EXPECT_FALSE(save.finished());
        EXPECT_FALSE(rename.finished());
        EXPECT_EQ(recordInFile(indexDocument(*repo), id)->title, QStringLiteral("title"));
        EXPECT_EQ(recordInFile(indexDocument(*repo), other)->title, QStringLiteral("other"));

        writer.release();
        ASSERT_TRUE(pumpUntil([&] { return save.finished() && rename.finished(); }));
        EXPECT_TRUE(rename.failureCode().isEmpty()) << qPrintable(rename.failureCode());
        EXPECT_EQ(recordInFile(indexDocument(*repo), other)->title, QStringLiteral("renamed"));
        const QString title = noteWriteFails ? QStringLiteral("title") : QStringLiteral("new title");
        EXPECT_EQ(save.failureCode().isEmpty(), !noteWriteFails) << qPrintable(save.failureCode());
        EXPECT_EQ(repo->recordCopy(id)->title, title);
        EXPECT_EQ(recordInFile(indexDocument(*repo), id)->title, title);
        EXPECT_EQ(textOf(runSync(repo->readPrimaryJson(id))), noteWriteFails ? textOf(base) : QStringLiteral("new text"));
        writer.failHeld = false;
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    }
}

// Two changes of the master password at once (a double submit, or a local
// change while one arrives from another device): one runs, the other is
// refused before it changes anything, and the vault opens with the winner.
TEST_F(ConcurrentChangesTest, OnlyOnePasswordChangeRunsAtATime) {
    const QString first = QStringLiteral("first new");
    const QString second = QStringLiteral("second new");
    QString current = kPw;
    {
        auto repo = open(current);
        for (int i = 0; i < 3; ++i) runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("n")));
    }
    struct Case {
        const char* what;
        bool remoteSecond;
    };
    const Case cases[] = {{"two local changes", false}, {"local and remote", true}};
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(c.what) + " round " + std::to_string(round));
            auto repo = open(current);
            const QString a = first + QString::number(round) + QString::fromLatin1(c.what);
            const QString b = second + QString::number(round) + QString::fromLatin1(c.what);
            Running one = startTask(repo->rotation().changeMasterPassword(current, a));
            Running two;
            if (c.remoteSecond) {
                // What another device wrote: a new mk.json and the index under its key.
                const MkKdfParams params = MkKdfParams::newDefault(kTestIterations);
                MkFile remote;
                remote.params = params;
                const SecureBytes key = crypto_core::deriveMkBlocking(b, params);
                const QByteArray proof = crypto_core::encryptTextWithDek(key, QStringLiteral("{}"));
                auto accept = [](std::shared_ptr<EncryptedRepo> r, QByteArray mk, QByteArray index, SecureBytes k,
                                 MkKdfParams p) -> QCoro::Task<void> {
                    const bool adopted = co_await r->rotation().acceptRemoteRotation(mk, index, k, p);
                    if (!adopted) throw StateError(QStringLiteral("refused"), QStringLiteral("refused"));
                };
                two = startTask(accept(repo, remote.toBytes(), proof, key, params));
            } else {
                two = startTask(repo->rotation().changeMasterPassword(current, b));
            }
            ASSERT_TRUE(pumpUntil([&] { return one.finished() && two.finished(); }));
            const bool oneWon = one.failureCode().isEmpty();
            const bool twoWon = two.failureCode().isEmpty();
            EXPECT_NE(oneWon, twoWon) << qPrintable(one.failureCode()) << " / " << qPrintable(two.failureCode());
            if (oneWon == twoWon) return;
            EXPECT_EQ(oneWon ? two.failureCode() : one.failureCode(), QStringLiteral("rotation_busy"));
            const QString winner = oneWon ? a : b;
            const QString loser = oneWon ? b : a;
            EXPECT_TRUE(runSync(repo->verifyVaultPassword(winner)));
            EXPECT_FALSE(runSync(repo->verifyVaultPassword(loser)));
            for (const IndexRecord& r : runSync(repo->list())) {
                EXPECT_TRUE(runSync(repo->readPrimaryJson(r.id)).has_value());
            }
            repo.reset();

            answerNext(loser);
            auto refused = makeRepo();
            EXPECT_THROW(runSync(refused->init(root)), StateError);
            refused.reset();
            auto reopened = open(winner);
            EXPECT_EQ(runSync(reopened->list()).size(), 3);
            current = winner;
        }
    }
}
