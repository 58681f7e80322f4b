#include "foundation/io/atomic_file.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_sealing.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/signal_service/signal_service.h"
#include "models/primary_note_doc.h"
#include "support/event_wait.h"
#include "support/json_text.h"
#include "support/write_order_log.h"

#include <QtCore/QPromise>
#include <QtCore/QUuid>
#include <QtTest/QSignalSpy>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <set>

#include <unistd.h>

using namespace vault_test;

namespace {

struct Expected {
    const char* type;
    const char* text;
    const char* attrs;
};

void expectBlocks(const InitialDoc& doc, std::initializer_list<Expected> expected) {
    ASSERT_EQ(doc.root.size(), expected.size());
    size_t i = 0;
    for (const Expected& e : expected) {
        SCOPED_TRACE(i);
        const Json& b = doc.blocks.at(doc.root[i].get<std::string>());
        EXPECT_EQ(b["id"], doc.root[i]);
        EXPECT_EQ(b["type"], e.type);
        EXPECT_EQ(b["content"]["text"], e.text);
        EXPECT_EQ(b["content"]["spans"], Json::array());
        EXPECT_EQ(jsonText(b["attrs"]), e.attrs);
        ++i;
    }
}

Json primary_note_block() { return primary_note::textBlock(QStringLiteral("only"), QStringLiteral("paragraph"), QString()); }

}  // namespace

TEST(NoteCreation, ContentLinesBecomeBlocks) {
    expectBlocks(NoteCreationService::blocksFromContent(
                     QStringLiteral("# Title\n- [x] done\n  - sub\n3. third\n> quote\nplain")),
                 {{"heading", "Title", R"({"level":1})"},
                  {"todo_item", "done", R"({"checked":true,"indent":0})"},
                  {"list_item", "sub", R"({"list_type":"unordered","indent":1})"},
                  {"list_item", "third", R"({"list_type":"ordered","indent":0})"},
                  {"blockquote", "quote", "{}"},
                  {"paragraph", "plain", "{}"}});
    expectBlocks(NoteCreationService::blocksFromContent(QStringLiteral("####### word\n- [ ] open\n    - [X] Done\n\nx")),
                 {{"paragraph", "####### word", "{}"},
                  {"todo_item", "open", R"({"checked":false,"indent":0})"},
                  {"todo_item", "Done", R"({"checked":true,"indent":2})"},
                  {"paragraph", "", "{}"},
                  {"paragraph", "x", "{}"}});
}

TEST(NoteCreation, WindowsLineEndsKeepListsAndTasks) {
    expectBlocks(NoteCreationService::blocksFromContent(QStringLiteral("- [ ] task\r\n* item\r\n1. one\r\n## Head\r\nend")),
                 {{"todo_item", "task", R"({"checked":false,"indent":0})"},
                  {"list_item", "item", R"({"list_type":"unordered","indent":0})"},
                  {"list_item", "one", R"({"list_type":"ordered","indent":0})"},
                  {"heading", "Head", R"({"level":2})"},
                  {"paragraph", "end", "{}"}});
}

// The edges of each line kind: only ASCII spaces separate a marker from its
// text or make an indent, while headings and quotes are found on the line
// with every kind of space trimmed from its ends.
TEST(NoteCreation, LineKindsAreTellingApartAtTheirEdges) {
    const struct {
        QString line;
        Expected block;
    } cases[] = {
        {QStringLiteral("\t- [x]\ttabbed"), {"todo_item", "tabbed", R"({"checked":true,"indent":0})"}},
        {QStringLiteral("- [ ]"), {"list_item", "[ ]", R"({"list_type":"unordered","indent":0})"}},
        {QStringLiteral("- [x]   "), {"todo_item", "", R"({"checked":true,"indent":0})"}},
        {QStringLiteral("- [y] other"), {"list_item", "[y] other", R"({"list_type":"unordered","indent":0})"}},
        {QStringLiteral("- [X]\u3000wide"), {"list_item", "[X]\u3000wide", R"({"list_type":"unordered","indent":0})"}},
        {QStringLiteral("#\tTab"), {"heading", "Tab", R"({"level":1})"}},
        {QStringLiteral("######  six  "), {"heading", "six", R"({"level":6})"}},
        {QStringLiteral("  ## indented"), {"heading", "indented", R"({"level":2})"}},
        {QStringLiteral("\v# vt"), {"heading", "vt", R"({"level":1})"}},
        {QStringLiteral("#nospace"), {"paragraph", "#nospace", "{}"}},
        {QStringLiteral(">quote"), {"blockquote", "quote", "{}"}},
        {QStringLiteral("   >  spaced "), {"blockquote", "spaced", "{}"}},
        {QStringLiteral("12. twelve "), {"list_item", "twelve ", R"({"list_type":"ordered","indent":0})"}},
        {QStringLiteral("   3.\tx"), {"list_item", "x", R"({"list_type":"ordered","indent":1})"}},
        {QStringLiteral("1.5 x"), {"paragraph", "1.5 x", "{}"}},
        {QStringLiteral("  -  two spaces"), {"list_item", "two spaces", R"({"list_type":"unordered","indent":1})"}},
        {QStringLiteral("*\t"), {"list_item", "", R"({"list_type":"unordered","indent":0})"}},
        {QStringLiteral("+"), {"paragraph", "+", "{}"}},
        {QStringLiteral("\u00a0- nbsp"), {"paragraph", "\u00a0- nbsp", "{}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        expectBlocks(NoteCreationService::blocksFromContent(c.line), {c.block});
    }
}

// A new note's first document is written as text, without its tree: the
// bytes must be the tree's own, whatever the title, tags, kind and content
// hold. The tree here is built from the same block ids the text was given.
TEST(NoteCreation, TheFirstDocumentIsWrittenByteForByteAsItsTree) {
    InitialDoc given;
    given.root = Json::array({"b1"});
    given.blocks["b1"] = primary_note::textBlock(QStringLiteral("b1"), QStringLiteral("code"), QStringLiteral("x < 1"));
    const struct {
        const char* name;
        QString title;
        QString kind;
        QStringList tags;
        std::optional<QString> content;
        const char* metaOverrides;
        bool givenBlocks;
    } cases[] = {
        {"plain", QStringLiteral("Weekly review"), QStringLiteral("note"), {}, std::nullopt, "{}", false},
        {"quotes", QStringLiteral(R"(He said "hi" \ C:\path /x)"), QStringLiteral("diary"), {QStringLiteral(R"(a"b)")},
         QStringLiteral(R"(say "x" \ y)"), "{}", false},
        {"cjk", QStringLiteral("周报：计划 📝 日本語"), QStringLiteral("note"), {QStringLiteral("工作"), QStringLiteral("レビュー")},
         QStringLiteral("# 标题\n- [x] 完成 📝\n　- 全角空格\n\u00a0# 不换行空格"), "{}", false},
        {"control", QStringLiteral("a\tb\nc") + QChar(0x01) + QChar(0x1f) + QChar(0x7f) + QChar(0xD800) + QStringLiteral("end"),
         QStringLiteral("canvas"), {QStringLiteral("t\x02")}, QStringLiteral("line\x01one\r\nx\rz\b\f"), "{}", false},
        {"empty kind and title", QString(), QString(), {}, QString(), "{}", false},
        {"every line kind", QStringLiteral("Lines"), QStringLiteral("task"), {QStringLiteral("w")},
         QStringLiteral("## Head\n- [ ] open\n    - [X] done\n3. third\n  * star\n+ plus\n> quote\n>\n####### seven\n1.no\n-dash\n\n42"),
         "{}", false},
        {"meta overrides", QStringLiteral("T"), QStringLiteral("note"), {}, QStringLiteral("body"),
         R"({"title":"replaced","ai_topic":{"role":"hub"},"pinned":true})", false},
        {"given blocks", QStringLiteral("G"), QStringLiteral("note"), {QStringLiteral("x")}, QStringLiteral("ignored"), "{}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexRecord record = IndexRecord::make(QStringLiteral("11111111-2222-4333-8444-555555555555"), c.kind, c.title,
                                                     c.tags, false, false, false, 1'700'000'000'123, 1'700'000'000'123,
                                                     Json::object());
        PersistOptions options;
        options.initialContent = c.content;
        options.metaOverrides = parseJson(c.metaOverrides);
        if (c.givenBlocks) options.initialDoc = given;
        const QByteArray text = NoteCreationService::firstDocumentBytes(record, options);

        const Json written = parseJson(text.toStdString());
        const Json& ids = written.at("doc").at("root");
        primary_note::FirstDocument first = NoteCreationService::firstDocumentOf(record, options);
        if (c.givenBlocks) {
            first.root = given.root;
            first.blocks = given.blocks;
        } else if (c.content && !c.content->isEmpty()) {
            const InitialDoc tree = NoteCreationService::blocksFromContent(*c.content);
            ASSERT_EQ(ids.size(), tree.root.size());
            for (size_t i = 0; i < ids.size(); ++i) {
                Json block = tree.blocks.at(tree.root[i].get<std::string>());
                block["id"] = ids[i];
                first.blocks[ids[i].get<std::string>()] = std::move(block);
            }
            first.root = ids;
        } else {
            ASSERT_EQ(ids.size(), 1u);
            const QString id = QString::fromStdString(ids[0].get<std::string>());
            first.root = ids;
            first.blocks[ids[0].get<std::string>()] = primary_note::textBlock(id, QStringLiteral("paragraph"), QString());
        }
        EXPECT_EQ(text.toStdString(), json::dump(primary_note::firstDocument(first)).toStdString());
    }
}

TEST_F(VaultTest, CreationIsInMemoryFirstAndPersistWritesTheFirstDocument) {
    auto repo = open(QStringLiteral("pw"));
    NoteCreationService svc;
    const QByteArray indexBefore = read(QStringLiteral("index.json.enc"));
    NoteCreationResult res =
        runSync(svc.createInMemory(QStringLiteral("diary"), {QStringLiteral("a"), QStringLiteral("b")},
                                   QStringLiteral("Today")));
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), indexBefore);
    EXPECT_FALSE(repo->recordCopy(res.record.id).has_value());
    EXPECT_EQ(res.entry->file(), repo->layout().noteFile(res.record.id, QStringLiteral(".md.enc")));
    // A random (version 4) id in its usual form, a new one for every note.
    const QUuid uuid(res.record.id);
    EXPECT_EQ(uuid.version(), QUuid::Random);
    EXPECT_EQ(uuid.variant(), QUuid::DCE);
    EXPECT_EQ(uuid.toString(QUuid::WithoutBraces), res.record.id);
    EXPECT_NE(runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("Other"))).record.id, res.record.id);
    EXPECT_EQ(res.entry->meta().kind, NoteKind::journal);
    EXPECT_EQ(res.record.kind, QStringLiteral("diary"));
    EXPECT_TRUE(res.entry->meta().enc);
    EXPECT_EQ(res.entry->meta().alg, QStringLiteral("aes-gcm"));
    EXPECT_EQ(res.entry->meta().tags(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(repo->sealing().unwrapWithMk(Wrapped::fromJson(res.record.wraps["mk"])), res.dek);

    PersistOptions options;
    options.initialContent = QStringLiteral("# Hello\nworld");
    options.metaOverrides = Json{{"pinned", true}, {"taskStatus", "open"}};
    runSync(svc.persistToStorage(res, options));
    EXPECT_EQ(repo->allRecords().front().id, res.record.id);
    EXPECT_EQ(indexDocument(*repo)["items"][0]["id"], res.record.id.toStdString());

    const Json d = *runSync(repo->readPrimaryJson(res.record.id));
    const std::string c = std::to_string(res.record.created);
    EXPECT_EQ(jsonText(d["meta"]), R"({"title":"Today","created_at":)" + c + R"(,"updated_at":)" + c +
                                    R"(,"status":"active","pinned":true,"kind":"diary","sort_hints":{},"flags":{},)"
                                    R"("taskStatus":"open"})");
    EXPECT_EQ(d["doc"]["root"].size(), 2u);
    EXPECT_EQ(d["doc"]["blocks"][d["doc"]["root"][0].get<std::string>()]["type"], "heading");
    EXPECT_EQ(jsonText(d["tags"]),
              R"({"assignments":[{"tag_id":"a","kind":"static","source":"user","confirmed":true,"created_at":)" + c +
                  R"(},{"tag_id":"b","kind":"static","source":"user","confirmed":true,"created_at":)" + c +
                  R"(}],"policy":{"dynamic_enabled":true,"allow_multi_parent":false},"styles":{}})");
}

TEST_F(VaultTest, ADeferredPersistLeavesTheRecordForTheNextIndexSave) {
    auto repo = open(QStringLiteral("pw"));
    NoteCreationService svc;
    EXPECT_EQ(svc.inflightCount(), 0);
    runSync(svc.awaitInflightPersists());

    NoteCreationResult res = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("Later")));
    PersistOptions deferred;
    deferred.deferIndexSave = true;
    deferred.initialDoc = InitialDoc{Json{{"only", primary_note_block()}}, Json::array({"only"})};
    runSync(svc.persistToStorage(res, deferred));
    EXPECT_TRUE(repo->isPendingInsert(res.record.id));
    EXPECT_EQ(indexDocument(*repo)["items"].size(), 0u);
    EXPECT_EQ((*runSync(repo->readPrimaryJson(res.record.id)))["doc"]["root"], Json::array({"only"}));
    runSync(repo->saveIndexPublic());
    EXPECT_EQ(indexDocument(*repo)["items"].size(), 1u);
}

TEST_F(VaultTest, TheBarrierWaitsForPersistsInFlightAndReportsTheirFailure) {
    // Note files are held back until the test lets them go, so that the
    // persists are surely in flight when the barrier starts.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    bool failNotes = false;
    EncryptedRepo::WriteAtomic plain = EncryptedRepo::defaultWriter();
    EncryptedRepo::WriteAtomic held = [&gate, &failNotes, plain](QString target, QByteArray data) -> QCoro::Task<void> {
        if (target.contains(QStringLiteral("/notes/"))) {
            QFuture<void> open = gate->future();
            co_await open;
            if (failNotes) throw IoError(QStringLiteral("disk full"));
        }
        co_await plain(target, data);
    };
    answerNext(QStringLiteral("pw"));
    auto repo = EncryptedRepo::create(prompt.fn(), held, options());
    runSync(repo->init(root));

    NoteCreationService svc;
    NoteCreationResult a = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("a")));
    NoteCreationResult b = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("b")));
    auto first = svc.persistToStorage(a);
    auto second = svc.persistToStorage(b);
    EXPECT_EQ(svc.inflightCount(), 2);
    auto barrier = svc.awaitInflightPersists();
    auto later = svc.persistToStorage(runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("c"))));
    gate->finish();
    runSync(std::move(barrier));
    EXPECT_TRUE(repo->primaryJsonExists(a.record.id));
    EXPECT_TRUE(repo->recordCopy(b.record.id).has_value());
    runSync(std::move(first));
    runSync(std::move(second));
    runSync(std::move(later));
    EXPECT_EQ(svc.inflightCount(), 0);

    gate = std::make_shared<QPromise<void>>();
    gate->start();
    failNotes = true;
    NoteCreationResult broken = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("d")));
    QSignalSpy spy(&SignalService::instance(), &SignalService::posted);
    auto failing = svc.persistToStorage(broken);
    auto failingBarrier = svc.awaitInflightPersists();
    gate->finish();
    EXPECT_THROW(runSync(std::move(failingBarrier)), IoError);
    EXPECT_THROW(runSync(std::move(failing)), IoError);
    // Listeners hear of a status after the posting code has returned.
    if (spy.isEmpty()) spy.wait(1000);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(SignalService::instance().lastType(), SignalService::SignalType::error);
    EXPECT_TRUE(SignalService::instance().lastMessage().startsWith(QStringLiteral("Note persist failed: ")) ||
                SignalService::instance().lastMessage().startsWith(QStringLiteral("笔记持久化失败: ")));
    EXPECT_FALSE(repo->recordCopy(broken.record.id).has_value());
}

TEST_F(VaultTest, ANoteMadeForOneVaultIsNotWrittenIntoAnother) {
    auto repo = open(QStringLiteral("pw"));
    NoteCreationService svc;
    NoteCreationResult res = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("x")));
    QTemporaryDir otherDir;
    answerNext(QStringLiteral("pw2"));
    auto other = makeRepo();
    runSync(other->init(otherDir.path()));
    EXPECT_THROW(runSync(svc.persistToStorage(res)), StateError);
    EXPECT_EQ(other->recordCount(), 0);
    EXPECT_FALSE(other->primaryJsonExists(res.record.id));
}

// A batch writes its notes without waiting for the disk; the index save that
// ends it flushes them first, and lists none of them when that fails.
TEST_F(VaultTest, ABatchsNotesAreFlushedBeforeTheIndexListsThem) {
    auto repo = open(QStringLiteral("pw"));
    NoteCreationService svc;
    PersistOptions deferred;
    deferred.deferIndexSave = true;
    deferred.initialContent = QStringLiteral("# Batch\nline");
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        NoteCreationResult res = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("B%1").arg(i)));
        ids << res.record.id;
        runSync(svc.persistToStorage(res, deferred));
    }
    const QByteArray indexBefore = read(QStringLiteral("index.json.enc"));

    // Their folder's entries do not reach the disk: their names may be lost,
    // so the save fails as well and the index stays.
    atomic_file::setFolderSyncForTests([](int) {
        errno = EIO;
        return -1;
    });
    EXPECT_THROW(runSync(repo->saveIndexPublic()), IoError);
    atomic_file::setFolderSyncForTests({});
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), indexBefore);
    // The index staged beside the failed flush is not left behind.
    const QStringList staged = QDir(root).entryList({QStringLiteral("index.json.enc.*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(staged.isEmpty()) << staged.join(' ').toStdString();

    // The notes cannot be reached for their flush: the save fails, the index stays.
    const QString notes = path(QStringLiteral("notes"));
    const QString aside = path(QStringLiteral("notes-aside"));
    ASSERT_TRUE(QDir().rename(notes, aside));
    write(QStringLiteral("notes"), "not a folder");
    EXPECT_THROW(runSync(repo->saveIndexPublic()), IoError);
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), indexBefore);
    EXPECT_TRUE(QDir(root).entryList({QStringLiteral("index.json.enc.*")}, QDir::Files | QDir::Hidden).isEmpty());

    // Reachable again: the next save flushes them and lists all three.
    ASSERT_TRUE(QFile::remove(notes));
    ASSERT_TRUE(QDir().rename(aside, notes));
    runSync(repo->saveIndexPublic());
    auto reopened = open(QStringLiteral("pw"));
    const QList<IndexRecord> records = runSync(reopened->list());
    ASSERT_EQ(records.size(), 3);
    for (const QString& id : ids) {
        const std::optional<Json> doc = runSync(reopened->readPrimaryJson(id));
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ((*doc)["doc"]["root"].size(), 2u);
    }
}

// The closing save flushes a batch's notes while it seals and stages the
// index, and renames the index into place only once the notes' folder has
// been flushed after them: a power cut before the rename leaves the index
// that was, one after it an index whose notes are all on disk.
TEST_F(VaultTest, TheClosingSaveRenamesTheIndexOnlyAfterTheNotesFolderIsFlushed) {
    auto repo = open(QStringLiteral("pw"));
    NoteCreationService svc;
    PersistOptions deferred;
    deferred.deferIndexSave = true;
    deferred.initialContent = QStringLiteral("# Batch\nline");
    constexpr int kNotes = 100;
    QStringList ids;
    std::vector<QCoro::Task<void>> persists;
    for (int i = 0; i < kNotes; ++i) {
        NoteCreationResult res = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("N%1").arg(i)));
        ids << res.record.id;
        persists.push_back(svc.persistToStorage(res, deferred));
    }
    runSync(svc.awaitInflightPersists());
    for (auto& p : persists) runSync(std::move(p));

    QStringList events;
    {
        WriteOrderLog log;
        runSync(repo->saveIndexPublic());
        events = log.events();
    }

    const qsizetype synced = events.indexOf(QStringLiteral("sync ") + QFileInfo(path(QStringLiteral("notes"))).canonicalFilePath());
    const qsizetype renamed = events.indexOf(QStringLiteral("rename ") + path(QStringLiteral("index.json.enc")));
    ASSERT_GE(synced, 0) << events.join('\n').toStdString();
    ASSERT_GE(renamed, 0) << events.join('\n').toStdString();
    EXPECT_LT(synced, renamed) << events.join('\n').toStdString();

    auto reopened = open(QStringLiteral("pw"));
    ASSERT_EQ(runSync(reopened->list()).size(), kNotes);
    for (const QString& id : ids) EXPECT_TRUE(runSync(reopened->readPrimaryJson(id)).has_value()) << id.toStdString();
}

// While a batch is written the disk is asked to empty its cache; a failure of
// that flush is not lost: the closing save fails, lists none of the batch,
// and the next save lists them all.
TEST_F(VaultTest, AFailedFlushAskedDuringABatchFailsItsClosingSave) {
    auto repo = open(QStringLiteral("pw"));
    const QByteArray indexBefore = read(QStringLiteral("index.json.enc"));
    NoteCreationService svc;
    PersistOptions deferred;
    deferred.deferIndexSave = true;
    deferred.initialContent = QStringLiteral("line");
    std::atomic<int> failed{0};
    atomic_file::setFolderSyncForTests([&failed](int) {
        ++failed;
        errno = EIO;
        return -1;
    });
    constexpr int kNotes = 200;
    std::vector<QCoro::Task<void>> persists;
    for (int i = 0; i < kNotes; ++i) {
        NoteCreationResult res = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("N%1").arg(i)));
        persists.push_back(svc.persistToStorage(res, deferred));
    }
    runSync(svc.awaitInflightPersists());
    for (auto& p : persists) runSync(std::move(p));
    // The flush is asked of a thread of its own, which a loaded machine may
    // not have run yet when the last note is written.
    ASSERT_TRUE(eventsUntil([&failed] { return failed.load() >= 1; }, 60'000)) << "no flush was asked during the batch";
    // Only the flushes asked while the notes were written failed.
    atomic_file::setFolderSyncForTests({});
    EXPECT_THROW(runSync(repo->saveIndexPublic()), IoError);
    EXPECT_GE(failed.load(), 1);
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), indexBefore);

    runSync(repo->saveIndexPublic());
    EXPECT_EQ(runSync(open(QStringLiteral("pw"))->list()).size(), kNotes);
}

// A batch handed over at once is built and written on workers, many notes to
// a turn; each note still ends on its own: listed newest first as before, and
// one whose file could not be written fails alone and can be retried.
TEST_F(VaultTest, ABatchHandedOverAtOnceEndsNoteByNote) {
    auto repo = open(QStringLiteral("pw"));
    NoteCreationService svc;
    PersistOptions deferred;
    deferred.deferIndexSave = true;
    deferred.initialContent = QStringLiteral("# Batch\n- [ ] task");
    constexpr int kNotes = 150;  // more than one worker's turn
    QStringList ids;
    std::vector<QCoro::Task<void>> persists;
    for (int i = 0; i < kNotes; ++i) {
        NoteCreationResult res = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("N%1").arg(i)));
        ids << res.record.id;
        persists.push_back(svc.persistToStorage(res, deferred));
    }
    EXPECT_EQ(svc.inflightCount(), kNotes);
    runSync(svc.awaitInflightPersists());
    for (auto& p : persists) runSync(std::move(p));
    runSync(repo->saveIndexPublic());

    auto reopened = open(QStringLiteral("pw"));
    const QList<IndexRecord> records = runSync(reopened->list());
    ASSERT_EQ(records.size(), kNotes);
    for (int i = 0; i < kNotes; ++i) EXPECT_EQ(records[i].id, ids[kNotes - 1 - i]) << i;
    for (const QString& id : {ids.first(), ids[70], ids.last()}) {
        const std::optional<Json> doc = runSync(reopened->readPrimaryJson(id));
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ((*doc)["doc"]["root"].size(), 2u);
    }

    // The notes folder is a file: the worker's write fails, the note is not
    // listed and waits for a retry, which succeeds once the folder is back.
    const QString notes = path(QStringLiteral("notes"));
    const QString aside = path(QStringLiteral("notes-aside"));
    ASSERT_TRUE(QDir().rename(notes, aside));
    write(QStringLiteral("notes"), "not a folder");
    NoteCreationResult lost = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("lost")));
    EXPECT_THROW(runSync(svc.persistToStorage(lost, deferred)), IoError);
    EXPECT_TRUE(svc.isUnpersisted(lost.record.id));
    EXPECT_FALSE(reopened->recordCopy(lost.record.id).has_value());
    ASSERT_TRUE(QFile::remove(notes));
    ASSERT_TRUE(QDir().rename(aside, notes));
    runSync(svc.ensurePersisted(lost.record.id));
    EXPECT_FALSE(svc.isUnpersisted(lost.record.id));
    runSync(reopened->saveIndexPublic());
    EXPECT_TRUE(open(QStringLiteral("pw"))->recordCopy(lost.record.id).has_value());
}

TEST_F(VaultTest, ABatchOfDifferentContentsGivesEachNoteItsOwnBlocks) {
    auto repo = open(QStringLiteral("pw"));
    NoteCreationService svc;
    // Handed over in one turn, so that notes of different contents and of
    // none share a worker's group.
    const std::optional<QString> contents[] = {QStringLiteral("# One\n- [ ] first"), QStringLiteral("> two"), std::nullopt,
                                               QStringLiteral("# One\n- [ ] first"), QString(),
                                               QStringLiteral("three\n3. items")};
    InitialDoc given;
    given.root = Json::array({"only"});
    given.blocks["only"] = primary_note_block();
    constexpr int kNotes = 70;  // past one group
    QStringList ids;
    std::vector<PersistOptions> options;
    std::vector<QCoro::Task<void>> persists;
    for (int i = 0; i < kNotes; ++i) {
        PersistOptions o;
        o.deferIndexSave = true;
        o.initialContent = contents[i % std::size(contents)];
        if (i % 11 == 10) o.initialDoc = given;
        NoteCreationResult res = runSync(svc.createInMemory(QStringLiteral("note"), {}, QStringLiteral("N%1").arg(i)));
        ids << res.record.id;
        options.push_back(o);
        persists.push_back(svc.persistToStorage(res, o));
    }
    runSync(svc.awaitInflightPersists());
    for (auto& p : persists) runSync(std::move(p));

    std::set<std::string> blockIds;
    for (int i = 0; i < kNotes; ++i) {
        SCOPED_TRACE(i);
        const std::optional<Json> doc = runSync(repo->readPrimaryJson(ids[i]));
        ASSERT_TRUE(doc.has_value());
        const Json& root = (*doc)["doc"]["root"];
        const Json& blocks = (*doc)["doc"]["blocks"];
        std::vector<std::string> texts;
        for (const Json& id : root) {
            texts.push_back(blocks.at(id.get<std::string>())["content"]["text"].get<std::string>());
            // Fresh ids for every note, though their blocks' text is shared.
            if (!options[size_t(i)].initialDoc) {
                EXPECT_TRUE(blockIds.insert(id.get<std::string>()).second);
                const QString text = QString::fromStdString(id.get<std::string>());
                EXPECT_EQ(QUuid(text).version(), QUuid::Random) << text.toStdString();
                EXPECT_EQ(QUuid(text).toString(QUuid::WithoutBraces), text);
            }
        }
        const PersistOptions& o = options[size_t(i)];
        std::vector<std::string> expected;
        if (o.initialDoc || !o.initialContent || o.initialContent->isEmpty()) {
            expected = {""};
        } else {
            const InitialDoc tree = NoteCreationService::blocksFromContent(*o.initialContent);
            for (const Json& id : tree.root) expected.push_back(tree.blocks.at(id.get<std::string>())["content"]["text"]);
        }
        EXPECT_EQ(texts, expected);
        if (o.initialDoc) {
            EXPECT_EQ(root, given.root);
        }
    }
}
