#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/vault_fixture.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_scan.h"
#include "services/enc_store/vault_sealing.h"
#include "services/enc_store/vault_trash.h"
#include "services/enc_store/primary_json_write.h"
#include "support/note_fixtures.h"
#include "support/json_text.h"
#include "utils/json_view.h"
#include "foundation/io/atomic_file.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QSemaphore>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QUuid>

#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

using namespace vault_test;

namespace {

std::vector<std::string> keys(const Json& obj) {
    std::vector<std::string> out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
    return out;
}

Json docWithText(const QString& id, const QString& text) {
    Json d = Json::object();
    d["format"] = "qvnote.primary";
    d["schema_version"] = 2;
    d["note_id"] = id.toStdString();
    d["body"] = text.toStdString();
    return d;
}


}  // namespace

TEST_F(VaultTest, CreateWritesTheFirstDocumentAndPutsTheRecordFirst) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord older = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("older")));
    const IndexRecord r =
        runSync(repo->createNote(QStringLiteral("diary"), {QStringLiteral("t1")}, QStringLiteral("Fresh")));

    EXPECT_TRUE(QUuid::fromString(r.id).version() == QUuid::Random) << qPrintable(r.id);
    EXPECT_EQ(r.id, r.id.toLower());
    EXPECT_EQ(r.kind, QStringLiteral("diary"));
    EXPECT_EQ(r.tags, QStringList{QStringLiteral("t1")});
    EXPECT_EQ(r.created, clock->nowMs());
    EXPECT_TRUE(r.hasWrap("mk"));
    EXPECT_FALSE(repo->isPendingInsert(r.id));
    const Json index = indexDocument(*repo);
    EXPECT_EQ(index["items"][0]["id"], r.id.toStdString());
    EXPECT_EQ(index["items"][1]["id"], older.id.toStdString());
    EXPECT_TRUE(repo->primaryJsonExists(r.id));
    EXPECT_FALSE(exists(QStringLiteral("notes/") + r.id + QStringLiteral(".md.enc")));

    const Json d = *runSync(repo->readPrimaryJson(r.id));
    EXPECT_EQ(keys(d), (std::vector<std::string>{"format", "schema_version", "note_id", "meta", "doc", "security",
                                                 "resources", "refs", "tags"}));
    const std::string now = std::to_string(clock->nowMs());
    EXPECT_EQ(jsonText(d["meta"]), R"({"title":"Fresh","created_at":)" + now + R"(,"updated_at":)" + now +
                                    R"(,"status":"active","pinned":false,"kind":"diary","sort_hints":{},"flags":{}})");
    ASSERT_EQ(d["doc"]["root"].size(), 1u);
    const std::string b = d["doc"]["root"][0];
    EXPECT_EQ(jsonText(d["doc"]["blocks"][b]),
              R"({"id":")" + b + R"(","type":"paragraph","content":{"text":"","spans":[]},"attrs":{}})");
    EXPECT_EQ(d["tags"]["assignments"], Json::array()) << "the first document carries no assignments";
}

TEST_F(VaultTest, CreateWithInitialTextWritesOnlyTheLegacyFile) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord r =
        runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T"), QStringLiteral("x")));
    EXPECT_TRUE(exists(QStringLiteral("notes/") + r.id + QStringLiteral(".md.enc")));
    EXPECT_FALSE(repo->primaryJsonExists(r.id));
    EXPECT_EQ(runSync(repo->noteKeys().readPlain(r.id)), QStringLiteral("x"));
    EXPECT_EQ(runSync(repo->readPrimaryJson(r.id)), std::nullopt);
}

TEST_F(VaultTest, CreateAndWriteNeedAnUnlockedVault) {
    auto locked = makeRepo();
    EXPECT_EQ(failureCode([&] { runSync(locked->createNote(QStringLiteral("note"), {}, QStringLiteral("t"))); }),
              enc_errors::kLocked);
    EXPECT_EQ(failureCode([&] { runSync(locked->writePrimaryJson(QStringLiteral("x"), Json::object())); }),
              enc_errors::kLocked);
    EXPECT_EQ(runSync(locked->noteKeys().encryptPrimaryJsonContent(QStringLiteral("x"), Json::object())), std::nullopt);
    EXPECT_EQ(runSync(locked->noteKeys().decryptPrimaryJsonFile(QStringLiteral("x"), path(QStringLiteral("nothing")))),
              std::nullopt);
}

TEST_F(VaultTest, DocumentsReadBackTheSameOnEitherSideOfTheWorkerLimit) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T")));
    const QString notePath = QStringLiteral("notes/") + r.id + QStringLiteral(".json.enc");
    const SecureBytes key = runSync(repo->noteKeys().noteDataKey(r.id));
    const Json doc = docWithText(r.id, QString(3600, QLatin1Char('a')));
    const QByteArray sealed = crypto_core::encryptTextWithDek(key, json::dumpString(doc));
    ASSERT_LT(sealed.size(), EncryptedRepo::kInlineSealLimit);
    // Blanks inside the sealed JSON change its length, not its content.
    for (int size : {EncryptedRepo::kInlineSealLimit, EncryptedRepo::kInlineSealLimit + 1}) {
        SCOPED_TRACE(size);
        QByteArray padded = sealed;
        padded.insert(1, QByteArray(size - sealed.size(), ' '));
        write(notePath, padded);
        EXPECT_EQ(*runSync(repo->readPrimaryJson(r.id)), doc);
    }
    for (const QString& body : {QString(200'000, QLatin1Char('b')), QString(6000, QChar(0x4E2D))}) {
        const Json big = docWithText(r.id, body);
        runSync(repo->writePrimaryJson(r.id, big));
        EXPECT_EQ(*runSync(repo->readPrimaryJson(r.id)), big);
    }
}

TEST_F(VaultTest, WritePrimaryJsonUpdatesTheRecordAsAsked) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T")));
    const QByteArray indexBefore = read(QStringLiteral("index.json.enc"));

    clock->advanceMs(1000);
    runSync(repo->writePrimaryJson(r.id, docWithText(r.id, QStringLiteral("one"))));
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), indexBefore) << "no updater, not silent: index untouched";

    clock->advanceMs(1000);
    EncryptedRepo::PrimaryWrite silent;
    silent.silent = true;
    silent.mutateMeta = [](IndexRecord& rec) { rec.title = QStringLiteral("Renamed"); };
    runSync(repo->writePrimaryJson(r.id, docWithText(r.id, QStringLiteral("two")), silent));
    EXPECT_EQ(repo->recordCopy(r.id)->title, QStringLiteral("Renamed"));
    EXPECT_EQ(repo->recordCopy(r.id)->updated, r.updated) << "silent keeps the time";
    EXPECT_EQ(indexDocument(*repo)["items"][0]["title"], "Renamed");

    clock->advanceMs(1000);
    EncryptedRepo::PrimaryWrite loud;
    loud.mutateMeta = [](IndexRecord& rec) { rec.pinned = true; };
    loud.preEncodedJson = json::dump(docWithText(r.id, QStringLiteral("pre")));
    runSync(repo->writePrimaryJson(r.id, Json::object(), loud));
    EXPECT_EQ(repo->recordCopy(r.id)->updated, clock->nowMs());
    EXPECT_EQ((*runSync(repo->readPrimaryJson(r.id)))["body"], "pre") << "the pre-encoded text is what is sealed";

    EXPECT_EQ(failureCode([&] { runSync(repo->writePrimaryJson(QStringLiteral("missing"), Json::object())); }),
              enc_errors::kRecordMissing);
}

// A caller may seal the text itself on a worker; the file must still open
// with the record's key when that key is no longer the one it sealed with.
TEST_F(VaultTest, APreSealedTextIsWrittenOnlyUnderTheRecordsKey) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T")));
    const std::optional<SecureBytes> key = repo->noteKeyForSealing(r.id);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, runSync(repo->noteKeys().noteDataKey(r.id)));
    EXPECT_FALSE(repo->noteKeyForSealing(QStringLiteral("missing")));

    const SecureBytes stale = crypto_core::randKey();
    const struct {
        const char* name;
        const SecureBytes* sealKey;
        const char* expectedBody;
    } cases[] = {
        {"sealed with the record's key: those bytes are the file", &*key, "sealed"},
        {"sealed with another key: the text is sealed again", &stale, "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncryptedRepo::PrimaryWrite w;
        w.mutateMeta = [](IndexRecord&) {};
        w.preEncodedJson = json::dump(docWithText(r.id, QStringLiteral("text")));
        w.preSealed = crypto_core::encryptBytesWithDek(*c.sealKey, json::dump(docWithText(r.id, QStringLiteral("sealed"))));
        w.sealedWith = *c.sealKey;
        runSync(repo->writePrimaryJson(r.id, Json::object(), w));
        EXPECT_EQ((*runSync(repo->readPrimaryJson(r.id)))["body"], c.expectedBody);
    }

    auto locked = makeRepo();
    EXPECT_FALSE(locked->noteKeyForSealing(r.id));
}

TEST_F(VaultTest, ReadPrimaryJsonChecksTheDocumentKind) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T")));
    const struct {
        const char* doc;
        bool ok;
    } cases[] = {
        {R"({"format":"qvnote.primary","schema":"anything"})", true},
        {R"({"schema":"blocks_v1_primary"})", true},
        {R"({"format":"qvnote.draft"})", false},
        {R"({"title":"no kind"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        runSync(repo->writePrimaryJson(r.id, parseJson(c.doc)));
        if (c.ok) {
            EXPECT_EQ(*runSync(repo->readPrimaryJson(r.id)), parseJson(c.doc));
        } else {
            EXPECT_EQ(failureCode([&] { runSync(repo->readPrimaryJson(r.id)); }), enc_errors::kUnknownSchema);
        }
    }
    try {
        runSync(repo->readPrimaryJson(r.id));
    } catch (const AppError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("Unknown schema: null (expected qvnote.primary or blocks_v1_primary)"));
    }
}

// A rebuild reads notes on its workers through this reader: what it gives
// and refuses must be what readPrimaryJson without a password gives.
TEST_F(VaultTest, TheReaderForWorkersAnswersAsReadPrimaryJson) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord small = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("S")));
    const IndexRecord big = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("B")));
    runSync(repo->writePrimaryJson(big.id, docWithText(big.id, QString(200'000, QChar(0x4E2D)))));
    const IndexRecord trashed = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T")));
    runSync(repo->trash().moveToTrash(trashed.id));
    runSync(repo->writePrimaryJson(trashed.id, docWithText(trashed.id, QStringLiteral("in the trash"))));
    const IndexRecord legacy =
        runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("L"), QStringLiteral("text only")));

    const auto read = repo->scan().primaryReaderForWorkers();
    for (const QString& id : {small.id, big.id, trashed.id, legacy.id, QStringLiteral("unlisted")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(read(id), runSync(repo->readPrimaryJson(id)));
    }
    EXPECT_EQ((*read(trashed.id))["body"], "in the trash");

    runSync(repo->writePrimaryJson(small.id, parseJson(R"({"format":"qvnote.draft"})")));
    EXPECT_EQ(failureCode([&] { read(small.id); }), enc_errors::kUnknownSchema);
    write(QStringLiteral("notes/") + big.id + QStringLiteral(".json.enc"), QByteArray("not sealed"));
    EXPECT_ANY_THROW(read(big.id));

    repo->lock();
    EXPECT_EQ(repo->scan().primaryReaderForWorkers()(trashed.id), std::nullopt);
}

// The reader copies a note's key wraps as it reads the note: the records of
// a vault opened from its file keep theirs unmade (a rebuild reads every
// note once, and made wraps stayed for as long as the vault was open).
TEST_F(VaultTest, TheReaderForWorkersLeavesTheRecordsWrapsUnmade) {
    QStringList ids;
    {
        auto repo = open(QStringLiteral("pw"));
        for (const QString& title : {QStringLiteral("A"), QStringLiteral("B")}) {
            const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, title));
            runSync(repo->writePrimaryJson(r.id, docWithText(r.id, QStringLiteral("text of ") + title)));
            ids << r.id;
        }
    }
    auto repo = open(QStringLiteral("pw"));
    for (const QString& id : ids) ASSERT_FALSE(repo->recordCopy(id)->wraps.isMade());
    const auto read = repo->scan().primaryReaderForWorkers();
    // Each note read on two workers at once.
    std::vector<std::optional<Json>> seen(4);
    std::vector<std::thread> readers;
    for (size_t i = 0; i < seen.size(); ++i) readers.emplace_back([&, i] { seen[i] = read(ids[int(i % 2)]); });
    for (std::thread& t : readers) t.join();
    for (const QString& id : ids) EXPECT_FALSE(repo->recordCopy(id)->wraps.isMade());
    for (size_t i = 0; i < seen.size(); ++i) {
        ASSERT_TRUE(seen[i]) << i;
        EXPECT_EQ(*seen[i], runSync(repo->readPrimaryJson(ids[int(i % 2)]))) << i;
    }
}

// A rebuild skips on its workers a listed note with no file at all: the
// probe must find every file a note can be read from, in either folder.
TEST_F(VaultTest, TheFileProbeForWorkersFindsEveryFileANoteReadsFrom) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord primary = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("P")));
    runSync(repo->writePrimaryJson(primary.id, docWithText(primary.id, QStringLiteral("body"))));
    const IndexRecord trashed = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T")));
    runSync(repo->writePrimaryJson(trashed.id, docWithText(trashed.id, QStringLiteral("body"))));
    runSync(repo->trash().moveToTrash(trashed.id));
    const IndexRecord legacy =
        runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("L"), QStringLiteral("text only")));
    const IndexRecord legacyTrashed =
        runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("LT"), QStringLiteral("text only")));
    runSync(repo->trash().moveToTrash(legacyTrashed.id));
    const IndexRecord gone = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("G")));
    runSync(repo->writePrimaryJson(gone.id, docWithText(gone.id, QStringLiteral("body"))));
    for (const QString& name : QDir(path(QStringLiteral("notes"))).entryList(QDir::Files)) {
        if (name.startsWith(gone.id)) {
            ASSERT_TRUE(QFile::remove(path(QStringLiteral("notes/") + name)));
        }
    }

    const auto exists = repo->scan().noteFileProbeForWorkers();
    const struct {
        QString id;
        bool found;
    } cases[] = {{primary.id, true},   {trashed.id, true},  {legacy.id, true}, {legacyTrashed.id, true},
                 {gone.id, false},     {QStringLiteral("unlisted"), false},
                 // Not a file name: left to the reader that refuses it.
                 {QStringLiteral("../notes"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(exists(c.id), c.found);
    }
    // What the probe misses, the reads on the UI thread do not find either.
    EXPECT_EQ(runSync(repo->readPrimaryJson(gone.id)), std::nullopt);
    EXPECT_ANY_THROW(runSync(repo->noteKeys().readPlain(gone.id)));
}

// Reads asked for together are served together: each still gets its own
// note, its own failure or nothing, a reader dropped while it waits takes
// nothing from the others, and a lock while they wait refuses them all.
TEST_F(VaultTest, ReadsAskedForTogetherEachGetTheirOwnAnswer) {
    auto repo = open(QStringLiteral("pw"));
    std::vector<QString> ids;
    std::vector<std::optional<Json>> expected;
    for (int i = 0; i < 40; ++i) {
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("N%1").arg(i)));
        // Long notes, one past a megabyte, between short ones that the same
        // worker opens after them.
        const QString text = i == 7    ? QString(200'000, QChar(0x4E2D))
                             : i == 15 ? QString(400'000, QChar(0x4E2D))
                                       : QStringLiteral("body %1").arg(i);
        const Json doc = docWithText(r.id, text);
        runSync(repo->writePrimaryJson(r.id, doc));
        ids.push_back(r.id);
        expected.push_back(doc);
    }
    runSync(repo->trash().moveToTrash(ids[3]));
    QFile::remove(path(QStringLiteral("notes/") + ids[5] + QStringLiteral(".json.enc")));
    expected[5] = std::nullopt;
    write(QStringLiteral("notes/") + ids[9] + QStringLiteral(".json.enc"), QByteArray("not sealed"));
    runSync(repo->writePrimaryJson(ids[11], parseJson(R"({"format":"qvnote.draft"})")));
    // Sealed with the note's key but no object, short and long.
    for (const auto& [i, text] : {std::pair{13, QStringLiteral("[1,2]")}, std::pair{14, QString(9000, QLatin1Char('x'))}}) {
        const SecureBytes key = runSync(repo->noteKeys().noteDataKey(ids[i]));
        write(QStringLiteral("notes/") + ids[i] + QStringLiteral(".json.enc"), crypto_core::encryptTextWithDek(key, text));
    }
    ids.push_back(QStringLiteral("unlisted"));
    expected.push_back(std::nullopt);

    std::vector<std::optional<QCoro::Task<std::optional<Json>>>> reads;
    for (const QString& id : ids) reads.emplace_back(repo->readPrimaryJson(id));
    reads[20].reset();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        if (!reads[i]) continue;
        if (i == 9 || i == 13 || i == 14) {
            EXPECT_EQ(failureCode([&] { runSync(std::move(*reads[i])); }), QStringLiteral("sealed_format"));
        } else if (i == 11) {
            EXPECT_EQ(failureCode([&] { runSync(std::move(*reads[i])); }), enc_errors::kUnknownSchema);
        } else {
            EXPECT_EQ(runSync(std::move(*reads[i])), expected[i]);
        }
    }

    QCoro::Task<std::optional<Json>> beforeLock = repo->readPrimaryJson(ids[0]);
    QCoro::Task<std::optional<Json>> missingBeforeLock = repo->readPrimaryJson(ids[5]);
    repo->lock();
    EXPECT_EQ(failureCode([&] { runSync(std::move(beforeLock)); }), enc_errors::kLocked);
    EXPECT_EQ(runSync(std::move(missingBeforeLock)), std::nullopt) << "a missing file is nothing, locked or not";
}

// A read that keeps part of each document answers what readPrimaryJson
// answers, projected, with every failure passed on; the projection runs where
// the file was opened, never on the asking thread, so the tree is freed there.
TEST_F(VaultTest, ReadsKeepingPartOfTheDocumentProjectOnTheWorkersAndAnswerAsWholeReads) {
    auto repo = open(QStringLiteral("pw"));
    std::vector<QString> ids;
    for (int i = 0; i < 24; ++i) {
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("N%1").arg(i)));
        // Notes of a job are read into one tree: their shapes and sizes differ.
        Json doc = docWithText(r.id, i == 2 ? QString(200'000, QChar(0x4E2D))
                                            : QString(i % 4 == 1 ? 10 : 1100 + 13 * i, QChar(u'a' + i)));
        if (i % 3 == 0) doc["extra"] = Json{{"k", Json::array({i, "past the small string's size"})}, {"e", Json::object()}};
        if (i % 3 == 1) doc["extra"] = "a string";
        runSync(repo->writePrimaryJson(r.id, doc));
        ids.push_back(r.id);
    }
    runSync(repo->trash().moveToTrash(ids[3]));
    QFile::remove(path(QStringLiteral("notes/") + ids[5] + QStringLiteral(".json.enc")));
    write(QStringLiteral("notes/") + ids[9] + QStringLiteral(".json.enc"), QByteArray("not sealed"));
    runSync(repo->writePrimaryJson(ids[11], parseJson(R"({"format":"qvnote.draft"})")));
    runSync(repo->writePrimaryJson(ids[13], parseJson(R"({"format":"qvnote.primary"})")));  // no body: the projection throws
    ids.push_back(runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("L"), QStringLiteral("text"))).id);
    ids.push_back(QStringLiteral("unlisted"));

    QMutex seenMutex;
    QSet<QThread*> projectedOn;
    auto bodySize = [&](const Json& doc) {
        {
            QMutexLocker lock(&seenMutex);
            projectedOn.insert(QThread::currentThread());
        }
        return doc.at("body").get_ref<const std::string&>().size();
    };
    std::vector<QCoro::Task<std::optional<std::size_t>>> reads;
    for (const QString& id : ids) reads.push_back(repo->scan().readPrimaryAs(id, bodySize));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        std::optional<Json> whole;
        std::exception_ptr wholeFailure;
        try {
            whole = runSync(repo->readPrimaryJson(ids[i]));
        } catch (...) {
            wholeFailure = std::current_exception();
        }
        if (i == 9 || i == 11) {
            ASSERT_TRUE(wholeFailure);
            EXPECT_EQ(failureCode([&] { runSync(std::move(reads[i])); }),
                      failureCode([&] { std::rethrow_exception(wholeFailure); }));
        } else if (i == 13) {
            EXPECT_THROW(runSync(std::move(reads[i])), Json::out_of_range);
        } else {
            ASSERT_FALSE(wholeFailure);
            const std::optional<std::size_t> kept = runSync(std::move(reads[i]));
            EXPECT_EQ(kept.has_value(), whole.has_value());
            if (kept && whole) {
                EXPECT_EQ(*kept, (*whole)["body"].get_ref<const std::string&>().size());
            }
        }
    }
    // Each tree, read into the one before, is the note's own.
    std::vector<QCoro::Task<std::optional<QByteArray>>> texts;
    for (const QString& id : ids) texts.push_back(repo->scan().readPrimaryAs(id, [](const Json& doc) { return json::dump(doc); }));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 9 || i == 11) {
            EXPECT_ANY_THROW(runSync(std::move(texts[i])));
            continue;
        }
        const std::optional<Json> whole = runSync(repo->readPrimaryJson(ids[i]));
        const std::optional<QByteArray> text = runSync(std::move(texts[i]));
        ASSERT_EQ(text.has_value(), whole.has_value());
        if (text) {
            EXPECT_EQ(*text, json::dump(*whole));
        }
    }
    EXPECT_EQ(*runSync(repo->scan().readPrimaryAs(ids[2], bodySize)), std::size_t(600'000)) << "the long note, opened whole";
    EXPECT_FALSE(projectedOn.isEmpty());
    EXPECT_FALSE(projectedOn.contains(QThread::currentThread())) << "a tree was handed to the asking thread";

    QCoro::Task<std::optional<std::size_t>> beforeLock = repo->scan().readPrimaryAs(ids[0], bodySize);
    repo->lock();
    EXPECT_EQ(failureCode([&] { runSync(std::move(beforeLock)); }), enc_errors::kLocked);
}

// A read that looks at each document as a view answers what the tree read
// answers: the view for a known document that reads as its tree does, the
// tree for the rest (short, "-0", a repeated key), every failure as a whole
// read fails; neither runs on the asking thread.
TEST_F(VaultTest, ReadsThroughAViewAnswerAsTreeReadsAndLeaveTheRestToTheTree) {
    auto repo = open(QStringLiteral("pw"));
    const QString longBody(2000, QLatin1Char('b'));
    std::vector<QString> ids;
    auto add = [&](const std::function<void(const QString& id)>& write) {
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("N")));
        write(r.id);
        ids.push_back(r.id);
    };
    auto writeText = [&](const QString& id, const std::string& text) {
        EncryptedRepo::PrimaryWrite raw;
        raw.preEncodedJson = QByteArray::fromStdString(text);
        runSync(repo->writePrimaryJson(id, Json::object(), raw));
    };
    add([&](const QString& id) { runSync(repo->writePrimaryJson(id, docWithText(id, longBody))); });        // 0 view
    add([&](const QString& id) { runSync(repo->writePrimaryJson(id, docWithText(id, QStringLiteral("s")))); });  // 1 short
    add([&](const QString& id) {                                                                              // 2 "-0"
        Json d = docWithText(id, longBody);
        d["zero"] = -0.0;
        writeText(id, json::dump(d).replace("-0.0", "-0").toStdString());
    });
    add([&](const QString& id) {  // 3 a repeated key: the later body counts
        writeText(id, R"({"body":"early",)" + json::dump(docWithText(id, longBody)).mid(1).toStdString());
    });
    add([&](const QString& id) { runSync(repo->writePrimaryJson(id, docWithText(id, QString(70'000, QChar(0x4E2D))))); });  // 4 long
    add([&](const QString& id) {  // 5 trashed
        runSync(repo->writePrimaryJson(id, docWithText(id, longBody)));
        runSync(repo->trash().moveToTrash(id));
    });
    add([&](const QString& id) { QFile::remove(path(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"))); });  // 6
    add([&](const QString& id) { write(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"), "not sealed"); });  // 7
    add([&](const QString& id) {  // 8 unknown schema, long
        Json d = docWithText(id, longBody);
        d["format"] = "qvnote.draft";
        runSync(repo->writePrimaryJson(id, d));
    });
    add([&](const QString& id) {  // 9 no body: the projection throws
        Json d = docWithText(id, longBody);
        d.erase("body");
        d["padding"] = longBody.toStdString();
        runSync(repo->writePrimaryJson(id, d));
    });
    const std::optional<bool> viewed[] = {true, false, false, false, true, true, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt};

    QMutex seenMutex;
    QSet<QThread*> projectedOn;
    struct Project {
        QMutex* mutex;
        QSet<QThread*>* on;
        void saw() const {
            QMutexLocker lock(mutex);
            on->insert(QThread::currentThread());
        }
        std::pair<bool, std::string> operator()(JsonView doc) const {
            saw();
            const std::optional<JsonView> body = doc.find("body");
            if (!body || !body->isString()) throw std::runtime_error("no body");
            return {true, std::string(body->text())};
        }
        std::pair<bool, std::string> operator()(const Json& doc) const {
            saw();
            if (!doc.contains("body")) throw std::runtime_error("no body");
            return {false, doc.at("body").get<std::string>()};
        }
    };
    const Project project{&seenMutex, &projectedOn};
    std::vector<QCoro::Task<std::optional<std::pair<bool, std::string>>>> reads;
    for (const QString& id : ids) reads.push_back(repo->scan().readPrimaryViewAs(id, project));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        std::optional<Json> whole;
        std::exception_ptr wholeFailure;
        try {
            whole = runSync(repo->readPrimaryJson(ids[i]));
        } catch (...) {
            wholeFailure = std::current_exception();
        }
        if (i == 7 || i == 8) {
            ASSERT_TRUE(wholeFailure);
            EXPECT_EQ(failureCode([&] { runSync(std::move(reads[i])); }),
                      failureCode([&] { std::rethrow_exception(wholeFailure); }));
        } else if (i == 9) {
            EXPECT_THROW(runSync(std::move(reads[i])), std::runtime_error);
        } else {
            ASSERT_FALSE(wholeFailure);
            const auto kept = runSync(std::move(reads[i]));
            ASSERT_EQ(kept.has_value(), whole.has_value());
            if (!kept) continue;
            EXPECT_EQ(kept->first, viewed[i]);
            EXPECT_EQ(kept->second, (*whole)["body"].get<std::string>());
        }
    }
    EXPECT_FALSE(projectedOn.contains(QThread::currentThread())) << "a document was seen on the asking thread";

    auto beforeLock = repo->scan().readPrimaryViewAs(ids[0], project);
    repo->lock();
    EXPECT_EQ(failureCode([&] { runSync(std::move(beforeLock)); }), enc_errors::kLocked);
}

// A read of many notes answers each one as its own read does, in the order
// asked, with a failure kept to its note; the documents are seen on a
// worker, and a lock before the answer fails the notes it found.
TEST_F(VaultTest, ReadsOfManyNotesAnswerEachAsItsOwnReadInTheOrderAsked) {
    auto repo = open(QStringLiteral("pw"));
    const QString longBody(2000, QLatin1Char('b'));
    std::vector<QString> ids;
    auto add = [&](const QString& body) {
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("N")));
        runSync(repo->writePrimaryJson(r.id, docWithText(r.id, body)));
        ids.push_back(r.id);
        return r.id;
    };
    add(longBody);                                                                                     // 0 view
    add(QStringLiteral("short"));                                                                      // 1 tree
    runSync(repo->trash().moveToTrash(add(longBody + QLatin1Char('t'))));                            // 2 trashed
    QFile::remove(path(QStringLiteral("notes/") + add(longBody) + QStringLiteral(".json.enc")));      // 3 no file
    write(QStringLiteral("notes/") + add(longBody) + QStringLiteral(".json.enc"), "not sealed");      // 4
    runSync(repo->writePrimaryJson(add(longBody), parseJson(R"({"format":"qvnote.draft"})")));        // 5 unknown
    {                                                                                                  // 6 no body
        Json d = docWithText(add(longBody), longBody);
        d.erase("body");
        d["padding"] = longBody.toStdString();
        runSync(repo->writePrimaryJson(ids.back(), d));
    }
    runSync(repo->notePasswords().setNotePassword(add(longBody), QStringLiteral("secret")));          // 7 protected
    // 8 listed in "notes" but kept in the trash: found in the other folder.
    const QString inTrash = add(longBody + QLatin1Char('x')) + QStringLiteral(".json.enc");
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("notes/") + inTrash), path(QStringLiteral(".trash/") + inTrash)));
    ids.push_back(QStringLiteral("unlisted"));                                                         // 9
    ids.push_back(QStringLiteral("../escape"));                                                        // 10
    ids.push_back(ids[0]);                                                                             // 11 twice
    {                                                                                                  // 12
        // Listed under an id that is no ASCII name: a copy of note 0's file
        // under the same key, found by its name in the file system's encoding.
        IndexRecord copy = *repo->recordCopy(ids[0]);
        copy.id = QStringLiteral("笔记-é");
        repo->insertIndexRecord(copy);
        ids.push_back(copy.id);
    }
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("notes/") + ids[0] + QStringLiteral(".json.enc")),
                            path(QStringLiteral("notes/") + ids[12] + QStringLiteral(".json.enc"))));

    QMutex seenMutex;
    QSet<QThread*> projectedOn;
    struct Project {
        QMutex* mutex;
        QSet<QThread*>* on;
        QSemaphore* gate = nullptr;  // holds the worker until the test lets it go
        std::string body(std::optional<std::string> text) const {
            if (gate) gate->acquire();
            QMutexLocker lock(mutex);
            on->insert(QThread::currentThread());
            if (!text) throw std::runtime_error("no body");
            return *text;
        }
        std::string operator()(JsonView doc) const {
            const std::optional<JsonView> b = doc.find("body");
            return body(b && b->isString() ? std::optional<std::string>(b->text()) : std::nullopt);
        }
        std::string operator()(const Json& doc) const {
            return body(doc.contains("body") ? std::optional<std::string>(doc.at("body").get<std::string>()) : std::nullopt);
        }
    };
    const Project project{&seenMutex, &projectedOn};
    auto said = [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AppError& e) {
            return e.code().isEmpty() ? e.en() : e.code();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    };
    // The same through the kernel's ring, which reads the files of a group
    // together, and where it is refused: 13 notes are more than one group.
    for (const bool ring : {true, false}) {
        SCOPED_TRACE(ring ? "ring" : "no ring");
        atomic_file::setRingReadsAllowed(ring);
        const auto many = runSync(repo->scan().readPrimaryViewsAs(QList<QString>(ids.begin(), ids.end()), project));
        atomic_file::setRingReadsAllowed(true);
        ASSERT_EQ(many.size(), ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(i);
            std::optional<std::string> one;
            std::exception_ptr oneFailure;
            try {
                one = runSync(repo->scan().readPrimaryViewAs(ids[i], project));
            } catch (...) {
                oneFailure = std::current_exception();
            }
            ASSERT_EQ(bool(many[i].failure), bool(oneFailure));
            if (oneFailure) {
                EXPECT_EQ(said(many[i].failure), said(oneFailure));
            } else {
                EXPECT_EQ(many[i].kept, one);
            }
        }
        EXPECT_EQ(many[2].kept, (longBody + QLatin1Char('t')).toStdString());
        EXPECT_EQ(many[8].kept, (longBody + QLatin1Char('x')).toStdString());
        EXPECT_EQ(many[11].kept, longBody.toStdString());
        for (std::size_t i : {3, 9}) EXPECT_FALSE(many[i].kept || many[i].failure) << i << ": no file is no answer";
        EXPECT_EQ(many[12].kept, longBody.toStdString());
        for (std::size_t i : {4, 5, 6, 7, 10}) EXPECT_TRUE(many[i].failure) << i;
        EXPECT_FALSE(projectedOn.contains(QThread::currentThread())) << "a document was seen on the asking thread";
    }

    QSemaphore gate;
    auto beforeLock = repo->scan().readPrimaryViewsAs({ids[0], ids[3]}, Project{&seenMutex, &projectedOn, &gate});
    repo->lock();
    gate.release();
    const auto locked = runSync(std::move(beforeLock));
    ASSERT_TRUE(locked[0].failure);
    EXPECT_EQ(said(locked[0].failure), enc_errors::kLocked);
    EXPECT_FALSE(locked[1].kept || locked[1].failure) << "a missing file is nothing, locked or not";
}

// A read of listed notes takes what the listing saw of their records only
// while the index is as listed: a note given a password or moved to the
// trash after the listing answers as its record stands then.
TEST_F(VaultTest, AReadOfListedNotesAnswersAsTheRecordsStandWhenRead) {
    auto repo = open(QStringLiteral("pw"));
    const QString longBody(2000, QLatin1Char('b'));
    QList<QString> ids;
    for (const QString& body : {longBody, QStringLiteral("short"), longBody + QLatin1Char('p'), longBody + QLatin1Char('t')}) {
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("N")));
        runSync(repo->writePrimaryJson(r.id, docWithText(r.id, body)));
        ids << r.id;
    }
    struct Body {
        std::string operator()(JsonView doc) const { return std::string(doc.find("body")->text()); }
        std::string operator()(const Json& doc) const { return doc.at("body").get<std::string>(); }
    };
    auto said = [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AppError& e) {
            return e.code().isEmpty() ? e.en() : e.code();
        }
    };
    // Each listed note's answer beside its read by id. The read takes the
    // listing's wraps: each read is given a copy of it.
    auto readBoth = [&](std::vector<EncryptedRepo::ListedNote> listing) {
        std::vector<EncryptedRepo::ListedNote*> notes;
        for (EncryptedRepo::ListedNote& n : listing) notes.push_back(&n);
        QList<QString> listedIds;
        for (const EncryptedRepo::ListedNote* n : notes) listedIds << n->id;
        return std::make_pair(runSync(repo->scan().readListedViewsAs(notes, Body{})),
                              runSync(repo->scan().readPrimaryViewsAs(listedIds, Body{})));
    };
    auto expectSame = [&](const auto& listed, const auto& byId) {
        ASSERT_EQ(listed.size(), byId.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(bool(listed[i].failure), bool(byId[i].failure));
            if (byId[i].failure) {
                EXPECT_EQ(said(listed[i].failure), said(byId[i].failure));
            }
            EXPECT_EQ(listed[i].kept, byId[i].kept);
        }
    };

    const std::vector<EncryptedRepo::ListedNote> listing = runSync(repo->listBriefly());
    ASSERT_EQ(listing.size(), 4u);
    {
        const auto [listed, byId] = readBoth(listing);
        expectSame(listed, byId);
        for (const auto& n : listed) EXPECT_TRUE(n.kept && !n.failure);
    }

    runSync(repo->notePasswords().setNotePassword(ids[2], QStringLiteral("secret")));
    runSync(repo->trash().moveToTrash(ids[3]));
    const auto [listed, byId] = readBoth(listing);
    expectSame(listed, byId);
    std::map<QString, std::size_t> at;
    for (std::size_t i = 0; i < listing.size(); ++i) at[listing[i].id] = i;
    EXPECT_TRUE(listed[at[ids[2]]].failure) << "protected since the listing";
    EXPECT_EQ(listed[at[ids[3]]].kept, (longBody + QLatin1Char('t')).toStdString()) << "read from the trash";
    EXPECT_EQ(listed[at[ids[0]]].kept, longBody.toStdString());
}

TEST_F(VaultTest, DraftPayloadsAndSealedContentUseTheNoteKey) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord a = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("A")));
    const IndexRecord b = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("B")));
    const QString big(9000, QLatin1Char('d'));
    for (const QString& payload : {QStringLiteral("{\"draft\":1}"), big}) {
        const QByteArray sealed = runSync(repo->noteKeys().encryptDraftPayloadWithNoteDek(payload, a.id));
        EXPECT_EQ(runSync(repo->noteKeys().decryptDraftPayloadWithNoteDek(a.id, sealed)), payload);
        EXPECT_THROW(runSync(repo->noteKeys().decryptDraftPayloadWithNoteDek(b.id, sealed)), CryptoError) << "another note's key";
        EXPECT_EQ(repo->sealing().decryptWithMk(sealed), std::nullopt) << "not the master key";
    }

    const Json doc = docWithText(a.id, QStringLiteral("sync copy"));
    const QByteArray sealed = *runSync(repo->noteKeys().encryptPrimaryJsonContent(a.id, doc));
    write(QStringLiteral("conflict.json.enc"), sealed);
    EXPECT_EQ(*runSync(repo->noteKeys().decryptPrimaryJsonFile(a.id, path(QStringLiteral("conflict.json.enc")))), doc);
    EXPECT_EQ(runSync(repo->noteKeys().decryptPrimaryJsonFile(b.id, path(QStringLiteral("conflict.json.enc")))), std::nullopt);
    EXPECT_EQ(runSync(repo->noteKeys().encryptPrimaryJsonContent(QStringLiteral("unknown"), doc)), std::nullopt);

    const SecureBytes key = runSync(repo->noteKeys().noteDataKey(a.id));
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(crypto_core::decryptTextWithDek(key, sealed), json::dumpString(doc));
    EXPECT_EQ(runSync(repo->noteKeys().noteDataKeyForRead(a.id)), key);
}

TEST_F(VaultTest, ReadPlainLooksWhereTheNoteLivesFirst) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T"), QStringLiteral("live")));
    const SecureBytes key = runSync(repo->noteKeys().noteDataKey(r.id));
    write(QStringLiteral(".trash/") + r.id + QStringLiteral(".md.enc"),
          crypto_core::encryptTextWithDek(key, QStringLiteral("trashed copy")));
    EXPECT_EQ(runSync(repo->noteKeys().readPlain(r.id)), QStringLiteral("live"));
    runSync(repo->batchUpdateMeta({{r.id, [](IndexRecord& rec) { rec.trashed = true; }}}));
    EXPECT_EQ(runSync(repo->noteKeys().readPlain(r.id)), QStringLiteral("trashed copy"));

    const IndexRecord empty = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("E")));
    EXPECT_EQ(failureCode([&] { runSync(repo->noteKeys().readPlain(empty.id)); }), enc_errors::kNoteFileMissing);
}

TEST_F(VaultTest, EveryNoteFieldSurvivesAWriteAndReadThroughTheVault) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T")));
    NoteMeta original = note_test::everyField();
    original.taskStatus = QStringLiteral("completed");
    original.taskPriority = QStringLiteral("urgent");
    original.reminderMinutesBefore = 30;
    original.remindAtMs = 1'750'000'000'000;
    original.remindFiredMs = 1'750'000'000'500;
    const Json editor = parseJson(R"({"root":["b1"],"blocks":{"b1":{"id":"b1","type":"paragraph",)"
                                    R"("content":{"text":"x","spans":[]},"attrs":{}}}})");
    const Json doc = primary_note::build(editor, original, r.id, *original.updatedMs);

    EncryptedRepo::PrimaryWrite w;
    w.silent = true;
    w.preEncodedJson = json::dump(doc);
    w.mutateMeta = [&original](IndexRecord& rec) {
        rec.title = original.title;
        rec.aliases = original.aliases;
        rec.tags = original.tags();
        rec.pinned = original.pinned;
        rec.hidden = original.hidden;
        rec.kind = noteKindName(original.kind);
        rec.dueDateMs = original.dueDateMs;
        rec.isDeck = original.isDeck;
        rec.taskStatus = original.taskStatus;
        rec.taskPriority = original.taskPriority;
        rec.reminderMinutesBefore = *original.reminderMinutesBefore;
        rec.remindAtMs = original.remindAtMs;
        rec.remindFiredMs = original.remindFiredMs;
    };
    runSync(repo->writePrimaryJson(r.id, doc, w));

    // A fresh repository reads both files back.
    answerNext(QStringLiteral("pw"));
    auto reopened = makeRepo();
    runSync(reopened->init(root));
    const Json readDoc = *runSync(reopened->readPrimaryJson(r.id));
    EXPECT_EQ(jsonText(readDoc), jsonText(doc)) << "member order survives sealing";
    NoteMeta read = primary_note::readMeta(readDoc);
    const IndexRecord rec = *reopened->recordCopy(r.id);
    read.taskStatus = rec.taskStatus;
    read.taskPriority = rec.taskPriority;
    read.reminderMinutesBefore = static_cast<int>(*rec.reminderMinutesBefore);
    read.remindAtMs = rec.remindAtMs;
    read.remindFiredMs = rec.remindFiredMs;
    EXPECT_TRUE(read.sameAs(original));
    const std::shared_ptr<NoteEntry> listed = NoteEntry::fromIndexRecord(rec, root);
    EXPECT_EQ(listed->meta().tags(), original.tags());
    EXPECT_EQ(listed->meta().kind, original.kind);
    EXPECT_EQ(listed->meta().dueDateMs, original.dueDateMs);
}

// Notes read together, whole or kept on the workers, give the tree a single
// read of the whole file gives, and fail as it fails: texts the fast reader
// leaves to the general one, files around the room a group read gives each
// file and past the room of a short read, notes found only in their other
// folder, and damaged, cut and forged files.
TEST_F(VaultTest, NotesReadTogetherGiveTheTreeAndTheFailureOfAWholeFileRead) {
    auto repo = open(QStringLiteral("pw"));
    std::vector<QString> ids;
    auto note = [&] {
        ids.push_back(runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("N"))).id);
        return ids.back();
    };
    auto fileOf = [&](const QString& id) { return path(QStringLiteral("notes/") + id + QStringLiteral(".json.enc")); };
    auto writeText = [&](const QString& id, const std::string& text) {
        EncryptedRepo::PrimaryWrite raw;
        raw.preEncodedJson = QByteArray::fromStdString(text);
        runSync(repo->writePrimaryJson(id, Json::object(), raw));
    };
    const std::string head = R"({"format":"qvnote.primary","schema_version":2,)";
    const char* texts[] = {
        R"("body":"short"})",
        R"("a":1,"b":{"c":[1,2,{"d":null}]},"a":{"again":true}})",
        R"("zero":-0,"neg":-0.0,"list":[-0]})",
        R"("t":"\u4e2d\u6587 \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t","键":"值"})",
        R"("big":18446744073709551615,"least":-9223372036854775808,"real":1e308,"tiny":5e-324,"e":1E2,"f":0.1})",
        R"("empty":{},"none":[],"nested":[[[[]]],{}],"s":""})",
    };
    // Each short, and long enough for the fast reader.
    const std::string pad = R"("pad":")" + std::string(1200, 'p') + R"(",)";
    for (const char* text : texts) {
        writeText(note(), head + text);
        writeText(note(), head + pad + text);
    }
    // Nested past the fast reader's depth.
    writeText(note(), head + R"("deep":)" + std::string(3000, '[') + std::string(3000, ']') + "}");
    // Sealed files around the group read's room (16 KB) and the short read's (64 KB).
    for (const qint64 target : {qint64(16 * 1024), qint64(64 * 1024)}) {
        const QString id = note();
        qint64 body = target * 3 / 4;
        for (int tries = 0; tries < 20; ++tries) {
            writeText(id, head + R"("body":")" + std::string(std::size_t(body), 'x') + R"("})");
            const qint64 size = QFileInfo(fileOf(id)).size();
            if (size <= target && size > target - 4) break;
            body += (target - size) * 3 / 4 + (size > target ? -1 : 0);
        }
        ASSERT_LE(QFileInfo(fileOf(id)).size(), target);
        ASSERT_GT(QFileInfo(fileOf(id)).size(), target - 4);
        // The same text three bytes longer: one base64 step past the room.
        writeText(note(), head + R"("body":")" + std::string(std::size_t(body + 3), 'x') + R"("})");
    }
    // In the trash beside a stale copy in the notes folder, which is not read.
    const QString trashed = note();
    writeText(trashed, head + R"("body":"stale"})");
    QFile staleFile(fileOf(trashed));
    ASSERT_TRUE(staleFile.open(QIODevice::ReadOnly));
    const QByteArray stale = staleFile.readAll();
    staleFile.close();
    runSync(repo->trash().moveToTrash(trashed));
    writeText(trashed, head + R"("body":"trashed"})");
    write(QStringLiteral("notes/") + trashed + QStringLiteral(".json.enc"), stale);
    // In the trash while its record says the notes folder.
    const QString moved = note();
    writeText(moved, head + R"("body":"moved"})");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral(".trash"))));
    ASSERT_TRUE(QFile::rename(fileOf(moved), path(QStringLiteral(".trash/") + moved + QStringLiteral(".json.enc"))));
    // Damaged, cut and forged files; a missing one; an unknown kind.
    const QString damaged = note();
    write(QStringLiteral("notes/") + damaged + QStringLiteral(".json.enc"), QByteArray("not sealed"));
    for (const bool cut : {true, false}) {
        const QString id = note();
        writeText(id, head + R"("body":")" + std::string(3000, 'y') + R"("})");
        QFile file(fileOf(id));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        if (cut) {
            bytes.chop(bytes.size() / 3);
        } else {
            const qsizetype at = bytes.indexOf("\"ct\":\"") + 40;
            bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
        }
        write(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"), bytes);
    }
    const QString missing = note();
    QFile::remove(fileOf(missing));
    writeText(note(), R"({"format":"qvnote.draft","body":"x"})");

    const auto wholeRead = repo->scan().primaryReaderForWorkers();
    std::vector<QCoro::Task<std::optional<Json>>> reads;
    std::vector<QCoro::Task<std::optional<Json>>> kept;
    for (const QString& id : ids) reads.push_back(repo->readPrimaryJson(id));
    for (const QString& id : ids) kept.push_back(repo->scan().readPrimaryAs(id, [](const Json& doc) { return doc; }));
    int failures = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        std::optional<Json> whole;
        QString wholeFailure;
        try {
            whole = wholeRead(ids[i]);
        } catch (const AppError& e) {
            wholeFailure = e.code();
        }
        for (QCoro::Task<std::optional<Json>>* read : {&reads[i], &kept[i]}) {
            if (!wholeFailure.isEmpty()) {
                EXPECT_EQ(failureCode([&] { runSync(std::move(*read)); }), wholeFailure);
                continue;
            }
            const std::optional<Json> got = runSync(std::move(*read));
            ASSERT_EQ(got.has_value(), whole.has_value());
            if (got) EXPECT_EQ(json::dump(*got), json::dump(*whole));
        }
        failures += wholeFailure.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(failures, 4) << "damaged, cut, forged and the unknown kind";
    EXPECT_EQ((*wholeRead(moved))["body"], "moved");
    EXPECT_EQ((*wholeRead(trashed))["body"], "trashed");
    EXPECT_EQ(wholeRead(missing), std::nullopt);
}
