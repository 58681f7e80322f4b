#include "primary_save_fixture.h"
#include "support/json_text.h"
#include "support/memory_tag_lookup.h"

#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/primary_json_write.h"
#include "services/enc_store/vault_trash.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/signal_service/signal_service.h"

#include <QtCore/QPromise>

#include <memory>

namespace primary_json_saves_test {

using namespace save_test;

TEST_F(PrimarySaveTest, SavesAreDebouncedAndOnlyTheNewestIsWritten) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();

    for (const char* text : {"one", "two", "three"}) {
        store->savePrimaryJsonDebounced(blockDoc(QString::fromLatin1(text)), entry, id);
        advance(300);
    }
    advance(499);  // 799 ms after the third
    EXPECT_TRUE(store->hasPendingPrimaryJson(id));
    EXPECT_TRUE(log.written.isEmpty());
    advance(1);
    ASSERT_TRUE(waitWrites(1));
    EXPECT_FALSE(store->hasPendingPrimaryJson(id));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("three"));
    EXPECT_EQ(log.written.size(), 1);
}

TEST_F(PrimarySaveTest, ASaveLandsWhereTheNoteIsAndLeavesNoTemporaryBehind) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    const QString notes = QFileInfo(repo->layout().noteFile(id, QStringLiteral(".json.enc"))).absolutePath();
    const QString trash = QFileInfo(repo->layout().trashFile(id, QStringLiteral(".json.enc"))).absolutePath();
    auto temps = [](const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    };

    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("in notes")), entry, id);
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("in notes"));
    EXPECT_TRUE(temps(notes).isEmpty()) << temps(notes).join(' ').toStdString();

    // Trashed since: the sealed text goes to the trash, not beside the old place.
    runSync(repo->trash().moveToTrash(id));
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("in the trash")), entry, id);
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("in the trash"));
    EXPECT_FALSE(QFileInfo::exists(repo->layout().noteFile(id, QStringLiteral(".json.enc"))));

    // Trashed while its text was already on its way beside the old place:
    // that copy is dropped and the text written to the trash.
    runSync(repo->trash().restoreFromTrash(id));
    const QByteArray text = json::dump(store->buildV2PrimaryJson(blockDoc(QStringLiteral("raced")), *entry, id));
    const std::optional<SecureBytes> key = repo->noteKeyForSealing(id);
    ASSERT_TRUE(key);
    const QByteArray sealed = crypto_core::encryptBytesWithDek(*key, text);
    std::shared_ptr<EarlyAtomicWrite> early;
    if (std::optional<QString> at = repo->earlyWritePath(id)) early = AtomicWriter::startEarly(*at, sealed);
    ASSERT_TRUE(early);
    runSync(repo->trash().moveToTrash(id));
    EncryptedRepo::PrimaryWrite write;
    write.mutateMeta = [](IndexRecord&) {};
    write.preEncodedJson = text;
    write.preSealed = sealed;
    write.sealedWith = *key;
    write.earlyWrite = std::move(early);
    runSync(repo->writePrimaryJson(id, Json(), std::move(write)));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("raced"));
    EXPECT_FALSE(QFileInfo::exists(repo->layout().noteFile(id, QStringLiteral(".json.enc"))));

    runSync(repo->settleIndex());
    AtomicWriter::waitForQueuedWrites();
    EXPECT_TRUE(temps(notes).isEmpty()) << temps(notes).join(' ').toStdString();
    EXPECT_TRUE(temps(trash).isEmpty()) << temps(trash).join(' ').toStdString();
}

TEST_F(PrimarySaveTest, WritesOfOneNoteAreAtLeastTwoSecondsApartUnlessFlushed) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();

    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("first")), entry, id);
    runSync(store->flushPrimaryJson(id));
    ASSERT_EQ(log.written.size(), 1);

    // The debounce falls due 1.5 s after the write: re-armed for the rest.
    advance(700);
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("second")), entry, id);
    advance(800);
    EXPECT_TRUE(store->hasPendingPrimaryJson(id));
    advance(499);
    EXPECT_TRUE(store->hasPendingPrimaryJson(id));
    advance(1);
    ASSERT_TRUE(waitWrites(2));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("second"));

    // An explicit flush does not wait for the gap.
    advance(100);
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("third")), entry, id);
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(log.written.size(), 3);
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("third"));
}

TEST_F(PrimarySaveTest, UnchangedContentIsSkippedButEveryMetadataChangeIsWritten) {
    auto repo = open(QStringLiteral("pw"));
    MemoryTagLookup tags;
    auto entry = newNote(*repo);
    const QString id = entry->id();
    const Json doc = blockDoc(QStringLiteral("body"));

    store->savePrimaryJsonDebounced(doc, entry, id);
    runSync(store->flushPrimaryJson(id));
    ASSERT_EQ(log.written.size(), 1);
    const QByteArray file = read(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"));
    store->savePrimaryJsonDebounced(doc, entry, id);
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(log.written.size(), 1) << "same document: hash-skip";
    EXPECT_EQ(read(QStringLiteral("notes/") + id + QStringLiteral(".json.enc")), file);

    struct Case {
        const char* what;
        std::function<void(NoteEntry&)> change;
        std::function<bool(const IndexRecord&, const Json& meta)> stored;
    };
    const std::vector<Case> cases{
        {"rename", [](NoteEntry& e) { e.setTitle(QStringLiteral("Renamed")); },
         [](const IndexRecord& r, const Json& m) { return r.title == QStringLiteral("Renamed") && m["title"] == "Renamed"; }},
        {"pin", [](NoteEntry& e) { e.setPinned(true); },
         [](const IndexRecord& r, const Json& m) { return r.pinned && m["pinned"] == true; }},
        {"tags", [](NoteEntry& e) { e.setTags({QStringLiteral("work")}); },
         [](const IndexRecord& r, const Json&) { return r.tags == QStringList{QStringLiteral("work")}; }},
        {"kind", [](NoteEntry& e) { e.meta().kind = NoteKind::task; },
         [](const IndexRecord& r, const Json& m) { return r.kind == QStringLiteral("task") && m["kind"] == "task"; }},
        {"hidden", [](NoteEntry& e) { e.meta().hidden = true; },
         [](const IndexRecord& r, const Json& m) { return r.hidden && m["status"] == "hidden"; }},
        {"due date", [](NoteEntry& e) { e.meta().dueDateMs = 1'800'000'000'000; },
         [](const IndexRecord& r, const Json&) { return r.dueDateMs == 1'800'000'000'000; }},
        {"alias", [](NoteEntry& e) { e.meta().addAlias(QStringLiteral("Other")); },
         [](const IndexRecord& r, const Json&) { return r.aliases == QStringList{QStringLiteral("Other")}; }},
        {"subtitle", [](NoteEntry& e) { e.meta().subtitle = QStringLiteral("Sub"); },
         [](const IndexRecord&, const Json& m) { return m["subtitle"] == "Sub"; }},
    };
    int writes = 1;
    for (const Case& c : cases) {
        advance(3000);
        c.change(*entry);
        store->savePrimaryJsonDebounced(doc, entry, id);
        runSync(store->flushPrimaryJson(id));
        EXPECT_EQ(log.written.size(), ++writes) << c.what;
        const std::optional<Json> stored = runSync(repo->readPrimaryJson(id));
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(c.stored(*repo->recordCopy(id), (*stored)["meta"])) << c.what;
    }
}

// A note this store has only read since the vault opened: a save of what
// the read showed, its blocks' members in any order, writes nothing and keeps
// the change time; a save that differs from the file is written, and so is
// one made after the file changed since the read.
TEST_F(PrimarySaveTest, ASaveOfANoteOnlyReadIsComparedWithTheStoredDocument) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo, QStringLiteral("Walk"));
    const QString id = entry->id();
    const QString file = QStringLiteral("notes/") + id + QStringLiteral(".json.enc");
    auto membersReversed = [](Json doc) {
        for (auto& [key, block] : doc["blocks"].items()) {
            Json turned = Json::object();
            for (auto it = block.rbegin(); it != block.rend(); ++it) turned[it.key()] = *it;
            block = std::move(turned);
        }
        return doc;
    };
    auto withText = [](Json doc, const char* text) {
        doc["blocks"]["b1"]["content"]["text"] = text;
        return doc;
    };
    auto theirs = [&] {
        std::optional<Json> other = runSync(repo->readPrimaryJson(id));
        (*other)["doc"]["blocks"]["b1"]["content"]["text"] = "theirs";
        runSync(repo->writePrimaryJson(id, *other));
    };
    struct Case {
        const char* what;
        std::function<Json(const Json& read)> save;
        std::function<void()> afterRead;
        bool written;
        const char* stored;
    };
    const std::vector<Case> cases{
        {"as read", [](const Json& read) { return read; }, {}, false, "walk"},
        {"as read, members in another order", membersReversed, {}, false, "walk"},
        {"edited", [&](const Json& read) { return withText(read, "walks"); }, {}, true, "walks"},
        {"renamed", [](const Json& read) { return read; }, [&] { entry->setTitle(QStringLiteral("Run")); }, true, "walk"},
        {"after another writer, told to the store",
         [](const Json& read) { return read; },
         [&] {
             theirs();
             runSync(store->adoptOutsideWrite(id));
         },
         true, "walk"},
        {"after another writer that cleared the copy",
         [](const Json& read) { return read; },
         [&] {
             theirs();
             store->clearPrimaryJsonCache(id);
         },
         true, "walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        entry->setTitle(QStringLiteral("Walk"));
        clock->advanceMs(10'000);
        runSync(store->writePrimaryJsonSilent(blockDoc(QStringLiteral("walk")), entry, id));
        store->clearAllDebounceMetadata();
        const QByteArray before = read(file);
        const qint64 changed = repo->recordCopy(id)->updated;
        const int writes = int(log.written.size());
        clock->advanceMs(10'000);

        const std::optional<Json> opened = runSync(store->tryReadPrimaryJson(id));
        ASSERT_TRUE(opened.has_value());
        if (c.afterRead) c.afterRead();
        store->savePrimaryJsonDebounced(c.save((*opened)["doc"]), entry, id);
        runSync(store->flushPrimaryJson(id));
        EXPECT_EQ(int(log.written.size()), writes + (c.written ? 1 : 0));
        EXPECT_EQ(onDisk(*repo, id), QLatin1String(c.stored));
        if (!c.written) {
            EXPECT_EQ(read(file), before);
            EXPECT_EQ(repo->recordCopy(id)->updated, changed);
            // Known now as stored: the same save again skips on its hash.
            store->savePrimaryJsonDebounced(c.save((*opened)["doc"]), entry, id);
            runSync(store->flushPrimaryJson(id));
            EXPECT_EQ(int(log.written.size()), writes);
        } else {
            EXPECT_GT(repo->recordCopy(id)->updated, changed);
        }
    }
}

// A long note's digest is taken in pieces: a change anywhere in it, or
// across where a piece ends, must still tell it from what is stored.
TEST_F(PrimarySaveTest, ALongNoteOnlyReadIsComparedWholeWithTheStoredDocument) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo, QStringLiteral("Long"));
    const QString id = entry->id();
    constexpr int kBlocks = 1500;
    Json longDoc = Json::object();
    longDoc["root"] = Json::array();
    longDoc["blocks"] = Json::object();
    for (int i = 0; i < kBlocks; ++i) {
        const QString block = QStringLiteral("b%1").arg(i);
        longDoc["root"].push_back(json::toStd(block));
        longDoc["blocks"][json::toStd(block)] = primary_note::textBlock(
            block, QStringLiteral("paragraph"), QStringLiteral("Line %1 of a note long enough to be hashed in pieces").arg(i));
    }
    auto edited = [](int block) {
        return [block](Json doc) {
            doc["blocks"]["b" + std::to_string(block)]["content"]["text"] = "changed";
            return doc;
        };
    };
    struct Case {
        const char* what;
        std::function<Json(Json read)> save;
        bool written;
    };
    const std::vector<Case> cases{
        {"as read, members in another order",
         [](Json doc) {
             for (auto& [key, block] : doc["blocks"].items()) {
                 Json turned = Json::object();
                 for (auto it = block.rbegin(); it != block.rend(); ++it) turned[it.key()] = *it;
                 block = std::move(turned);
             }
             return doc;
         },
         false},
        {"first block edited", edited(0), true},
        {"a middle block edited", edited(kBlocks / 2), true},
        {"last block edited", edited(kBlocks - 1), true},
        {"a block left out", [](Json doc) {
             doc["blocks"].erase("b700");
             doc["root"].erase(700);
             return doc;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->advanceMs(10'000);
        runSync(store->writePrimaryJsonSilent(longDoc, entry, id));
        store->clearAllDebounceMetadata();
        const int writes = int(log.written.size());
        clock->advanceMs(10'000);
        const std::optional<Json> opened = runSync(store->tryReadPrimaryJson(id));
        ASSERT_TRUE(opened.has_value());
        store->savePrimaryJsonDebounced(c.save((*opened)["doc"]), entry, id);
        runSync(store->flushPrimaryJson(id));
        EXPECT_EQ(int(log.written.size()), writes + (c.written ? 1 : 0));
    }
}

// The digest a save of a note only read is compared with is made after the
// read has returned: a save that comes before it waits for it, and a forget
// that comes before it leaves nothing to compare with, so the save writes.
TEST_F(PrimarySaveTest, ASaveOfANoteOnlyReadWaitsForTheReadsDigestAndAForgetDropsIt) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo, QStringLiteral("Walk"));
    const QString id = entry->id();
    const QString file = QStringLiteral("notes/") + id + QStringLiteral(".json.enc");
    struct Case {
        const char* what;
        const char* saved;
        std::function<void()> beforeDigest;
        bool written;
    };
    const std::vector<Case> cases{
        {"as read", "walk", {}, false},
        {"edited", "walks", {}, true},
        {"as read, the copy cleared", "walk", [&] { store->clearPrimaryJsonCache(id); }, true},
        {"as read, the note's state cleaned", "walk", [&] { store->cleanupDebounceState(id); }, true},
        {"as read, every note's state cleared", "walk", [&] { store->clearAllDebounceMetadata(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->advanceMs(10'000);
        runSync(store->writePrimaryJsonSilent(blockDoc(QStringLiteral("walk")), entry, id));
        store->clearAllDebounceMetadata();
        const QByteArray before = read(file);
        const qint64 changed = repo->recordCopy(id)->updated;
        const int writes = int(log.written.size());
        clock->advanceMs(10'000);

        store->holdReadDigestsForTests(true);
        const std::optional<Json> opened = runSync(store->tryReadPrimaryJson(id));
        ASSERT_TRUE(opened.has_value());
        if (c.beforeDigest) c.beforeDigest();
        Json doc = (*opened)["doc"];
        doc["blocks"]["b1"]["content"]["text"] = c.saved;
        store->savePrimaryJsonDebounced(doc, entry, id);
        Started flushing = start(store->flushPrimaryJson(id));
        if (!c.beforeDigest) {
            EXPECT_FALSE(pumpUntil([&] { return *flushing.done; }, 100)) << "waits for the digest";
        }
        store->holdReadDigestsForTests(false);
        ASSERT_TRUE(pumpUntil([&] { return *flushing.done; }));
        ASSERT_FALSE(*flushing.failure);
        EXPECT_EQ(int(log.written.size()), writes + (c.written ? 1 : 0));
        EXPECT_EQ(onDisk(*repo, id), QLatin1String(c.saved));
        if (c.written) {
            EXPECT_GT(repo->recordCopy(id)->updated, changed);
        } else {
            EXPECT_EQ(read(file), before);
            EXPECT_EQ(repo->recordCopy(id)->updated, changed);
        }
    }
}

TEST_F(PrimarySaveTest, AFailedWriteKeepsTheEditRetriesAndReportsTheError) {
    auto failing = std::make_shared<bool>(true);
    EncryptedRepo::WriteAtomic flaky = failingNoteWrites(failing);
    answerNext(QStringLiteral("pw"));
    auto repo = EncryptedRepo::create(prompt.fn(), flaky, options());
    runSync(repo->init(root));
    *failing = false;
    auto entry = newNote(*repo);
    const QString id = entry->id();
    *failing = true;

    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("typed")), entry, id);
    advance(800);
    ASSERT_TRUE(pumpUntil([&] { return store->hasFailedPrimaryJsonWrite(id); }));
    EXPECT_TRUE(store->hasPendingPrimaryJson(id)) << "the edit is kept";
    EXPECT_EQ(SignalService::instance().lastType(), SignalService::SignalType::error);
    EXPECT_TRUE(SignalService::instance().lastMessage().contains(QStringLiteral("disk full")) ||
                SignalService::instance().lastMessage().contains(QStringLiteral("磁盘已满")));

    // An explicit flush reports the failure to its caller and still keeps the edit.
    EXPECT_THROW(runSync(store->flushPrimaryJson(id)), IoError);
    EXPECT_TRUE(store->hasPendingPrimaryJson(id));

    *failing = false;
    advance(4000);  // the retry, with its delay doubled after the second failure
    ASSERT_TRUE(waitWrites(1));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("typed"));
    EXPECT_FALSE(store->hasPendingPrimaryJson(id));
    EXPECT_FALSE(store->hasFailedPrimaryJsonWrite(id));
    runSync(repo->settleIndex());
}

namespace {

// A document's members as the encoder writes them, inside a larger text.
NoteService::EncodedMembers membersOf(const Json& doc, const QByteArray& around = "xx") {
    QByteArray encoded = json::dump(doc);
    NoteService::EncodedMembers m;
    m.text = around + encoded.mid(1, encoded.size() - 2) + around;
    m.from = around.size();
    m.size = encoded.size() - 2;
    return m;
}

}  // namespace

TEST_F(PrimarySaveTest, AnEditorsOwnDocumentIsWrittenFromItsBytesAsFromItsTree) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    const Json doc = blockDoc(QStringLiteral("body 花园 \"q\" \\"));
    auto shared = std::make_shared<const Json>(doc);

    store->savePrimaryJsonDebounced(shared, membersOf(doc), entry, id);
    runSync(store->flushPrimaryJson(id));
    ASSERT_EQ(log.written.size(), 1);
    const std::optional<Json> stored = runSync(repo->readPrimaryJson(id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, primary_note::build(doc, entry->meta(), id, (*stored)["meta"]["updated_at"].get<qint64>()));
    EXPECT_EQ(*shared, doc) << "the editor's document is left as it was";
    store->savePrimaryJsonDebounced(doc, entry, id);
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(log.written.size(), 1) << "the same bytes as encoding the tree: hash-skip";

    // Bytes laid out otherwise are written as given, so they are not re-encoded.
    Json edited = blockDoc(QStringLiteral("edited"));
    NoteService::EncodedMembers spaced = membersOf(edited);
    spaced.text.replace("\"root\":", "\"root\": ");
    ++spaced.size;
    store->savePrimaryJsonDebounced(std::make_shared<const Json>(edited), spaced, entry, id);
    runSync(store->flushPrimaryJson(id));
    ASSERT_EQ(log.written.size(), 2);
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("edited"));
    store->savePrimaryJsonDebounced(edited, entry, id);
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(log.written.size(), 3);

    // Members the document does not have, or a kind of its own: the tree is encoded.
    Json theirs = blockDoc(QStringLiteral("theirs"));
    theirs["payload_kind"] = "x";
    store->savePrimaryJsonDebounced(std::make_shared<const Json>(theirs), membersOf(blockDoc(QStringLiteral("stale"))),
                                    entry, id);
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("theirs"));
    runSync(repo->settleIndex());
}

// A long note's text is made in pieces on two workers, and hashed while it
// is sealed: the pieces join as the document's own encoding, so an editor's
// bytes of the same tree are hash-skipped, and an edit of its last block lands.
TEST_F(PrimarySaveTest, ALongNoteIsWrittenInPiecesAsItsOwnTextAndSkippedWhenUnchanged) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    auto longDoc = [](const QString& last) {
        Json doc = blockDoc(QStringLiteral("first 花园 \"q\" \\"), QStringLiteral("b0"));
        for (int i = 1; i < 700; ++i) {
            const QString bid = QStringLiteral("b%1").arg(i);
            const QString text = i == 699 ? last : QStringLiteral("Block %1 of a long note, with \t and é.").arg(i);
            doc["root"].push_back(json::toStd(bid));
            doc["blocks"][json::toStd(bid)] = primary_note::textBlock(bid, QStringLiteral("paragraph"), text);
        }
        return doc;
    };
    const Json doc = longDoc(QStringLiteral("end"));
    ASSERT_GT(json::dump(doc).size(), 64 * 1024);

    store->savePrimaryJsonDebounced(std::make_shared<const Json>(doc), membersOf(doc), entry, id);
    runSync(store->flushPrimaryJson(id));
    ASSERT_EQ(log.written.size(), 1);
    const QByteArray file = read(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"));
    store->savePrimaryJsonDebounced(doc, entry, id);
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(log.written.size(), 1) << "the halves joined are the dump's bytes: hash-skip";
    EXPECT_EQ(read(QStringLiteral("notes/") + id + QStringLiteral(".json.enc")), file);

    const Json edited = longDoc(QStringLiteral("edited end"));
    store->savePrimaryJsonDebounced(edited, entry, id);
    runSync(store->flushPrimaryJson(id));
    ASSERT_EQ(log.written.size(), 2);
    const std::optional<Json> stored = runSync(repo->readPrimaryJson(id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, primary_note::build(edited, entry->meta(), id, (*stored)["meta"]["updated_at"].get<qint64>()));
    runSync(repo->settleIndex());
}

TEST_F(PrimarySaveTest, AFailedWriteOfAnEditorsOwnDocumentKeepsTheEdit) {
    auto failing = std::make_shared<bool>(false);
    EncryptedRepo::WriteAtomic flaky = failingNoteWrites(failing);
    answerNext(QStringLiteral("pw"));
    auto repo = EncryptedRepo::create(prompt.fn(), flaky, options());
    runSync(repo->init(root));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    *failing = true;

    const Json doc = blockDoc(QStringLiteral("typed"));
    store->savePrimaryJsonDebounced(std::make_shared<const Json>(doc), membersOf(doc), entry, id);
    EXPECT_THROW(runSync(store->flushPrimaryJson(id)), IoError);
    ASSERT_TRUE(store->hasPendingPrimaryJson(id));
    *failing = false;
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("typed"));
    EXPECT_FALSE(store->hasPendingPrimaryJson(id));
    runSync(repo->settleIndex());
}

// An edit of a note whose creation failed waits for the creation to be
// tried again; while that fails too the edit is kept, and it lands with the
// note once the disk takes it.
TEST_F(PrimarySaveTest, AnEditOfANoteWhoseCreationFailedIsKeptUntilTheNoteLands) {
    auto failing = std::make_shared<bool>(true);
    EncryptedRepo::WriteAtomic flaky = failingNoteWrites(failing, false);
    answerNext(QStringLiteral("pw"));
    auto repo = EncryptedRepo::create(prompt.fn(), flaky, options());
    runSync(repo->init(root));
    NoteCreationResult created =
        runSync(NoteCreationService::instance().createInMemory(QStringLiteral("note"), {}, QStringLiteral("New"), repo));
    auto entry = created.entry;
    const QString id = entry->id();
    EXPECT_THROW(runSync(NoteCreationService::instance().persistToStorage(std::move(created))), IoError);

    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("typed")), entry, id);
    EXPECT_THROW(runSync(store->flushPrimaryJson(id)), IoError);
    EXPECT_TRUE(store->hasPendingPrimaryJson(id)) << "the edit is kept";

    *failing = false;
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("typed"));
    EXPECT_FALSE(store->hasPendingPrimaryJson(id));
    runSync(repo->settleIndex());
}

// The vault open when an edit is recorded is where it is written, however
// late: another vault made current before the write or its retry never takes
// it, and once its own vault is closed the edit is not tried anywhere.
TEST_F(PrimarySaveTest, AnEditIsWrittenToTheVaultItWasMadeInOrNowhere) {
    auto failing = std::make_shared<bool>(false);
    EncryptedRepo::WriteAtomic flaky = failingNoteWrites(failing);
    answerNext(QStringLiteral("pw"));
    auto first = EncryptedRepo::create(prompt.fn(), flaky, options());
    runSync(first->init(root));
    auto entry = newNote(*first);
    const QString id = entry->id();

    *failing = true;
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("typed in the first")), entry, id);
    advance(800);
    ASSERT_TRUE(pumpUntil([&] { return store->hasFailedPrimaryJsonWrite(id); }));

    // A second vault opens and becomes the current one.
    const QString otherRoot = QDir(tmp.path()).filePath(QStringLiteral("other"));
    answerNext(QStringLiteral("pw2"));
    auto second = makeRepo();
    runSync(second->init(otherRoot));
    ASSERT_EQ(EncryptedRepo::to(), second);
    const QString inSecond = QDir(otherRoot).filePath(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"));

    *failing = false;
    advance(2000);  // the retry
    ASSERT_TRUE(waitWrites(1));
    EXPECT_EQ(onDisk(*first, id), QStringLiteral("typed in the first"));
    EXPECT_FALSE(QFileInfo::exists(inSecond));

    // An edit still owed when its vault closes goes nowhere, once.
    EncryptedRepo::setCurrent(first);
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("after the close")), entry, id);
    EncryptedRepo::setCurrent(second);
    // A vault is let go once its index saves have landed, as closing one does.
    runSync(first->settleIndex());
    first.reset();
    EXPECT_THROW(runSync(store->flushPrimaryJson(id)), StateError);
    EXPECT_EQ(SignalService::instance().lastType(), SignalService::SignalType::error) << "the user is told";
    EXPECT_TRUE(SignalService::instance().lastMessage().contains(QStringLiteral("vault was closed")) ||
                SignalService::instance().lastMessage().contains(QStringLiteral("笔记保存前其笔记库已关闭")));
    EXPECT_FALSE(store->hasPendingPrimaryJson(id));
    EXPECT_FALSE(store->hasFailedPrimaryJsonWrite(id));
    advance(60000);
    EXPECT_EQ(log.written.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(inSecond));
    EXPECT_TRUE(second->allRecords().isEmpty());
}

TEST_F(PrimarySaveTest, ReadsWithinFiveSecondsComeFromTheCache) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("mine")), entry, id);
    runSync(store->flushPrimaryJson(id));

    // Someone else changes the file; the cache still answers for 5 s.
    std::optional<Json> other = runSync(repo->readPrimaryJson(id));
    (*other)["doc"]["blocks"]["b1"]["content"]["text"] = "theirs";
    runSync(repo->writePrimaryJson(id, *other));

    clock->advanceMs(4900);
    EXPECT_EQ(firstText(runSync(store->tryReadPrimaryJson(id))), QStringLiteral("mine"));
    clock->advanceMs(200);
    EXPECT_EQ(firstText(runSync(store->tryReadPrimaryJson(id))), QStringLiteral("theirs"));
    EXPECT_TRUE(store->isPrimaryJsonCached(id));

    // A protected (eagerly cached, pending) document survives clearing all.
    auto second = newNote(*repo);
    store->cachePrimaryJsonPending(blockDoc(QStringLiteral("pending")), second, second->id());
    store->eagerCachePendingPrimaryJson(second->id());
    store->clearAllPrimaryJsonCache();
    EXPECT_FALSE(store->isPrimaryJsonCached(id));
    EXPECT_TRUE(store->isPrimaryJsonCached(second->id()));
    runSync(store->flushPrimaryJson(second->id()));
    store->clearAllPrimaryJsonCache();
    EXPECT_FALSE(store->isPrimaryJsonCached(second->id()));
}

// A new note's tab opens before its first document and record are on disk:
// its reads and its first sealed drafts wait for the creation, as writes do,
// instead of missing the note and reporting its record as lost.
TEST_F(PrimarySaveTest, AReadOrDraftOfANoteStillBeingCreatedWaitsForTheCreation) {
    auto repo = open(QStringLiteral("pw"));
    auto inFlight = [&repo](const QString& title) {
        NoteCreationResult created = runSync(NoteCreationService::instance().createInMemory(
            QStringLiteral("note"), {}, title, repo));
        auto entry = created.entry;
        Started persist = start(NoteCreationService::instance().persistToStorage(std::move(created)));
        EXPECT_FALSE(*persist.done) << "the creation must still be in flight";
        return std::make_pair(entry, persist);
    };

    const auto [read, readPersist] = inFlight(QStringLiteral("Read"));
    const std::optional<Json> document = runSync(store->tryReadPrimaryJson(read->id()));
    EXPECT_TRUE(*readPersist.done);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(json::str(document->value("meta", Json::object()), "title"), QStringLiteral("Read"));

    const auto [drafted, draftPersist] = inFlight(QStringLiteral("Drafted"));
    runSync(store->saveDraftPayloadJson(drafted, QStringLiteral(R"({"blocks":[]})"), true));
    EXPECT_TRUE(*draftPersist.done);
    const std::optional<QString> draft = runSync(store->tryReadDraftPayloadJson(drafted, true));
    ASSERT_TRUE(draft.has_value());
    EXPECT_TRUE(draft->contains(QStringLiteral("\"blocks\"")));
}

TEST_F(PrimarySaveTest, DisabledPrimaryDocumentsDropPendingSaves) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo, QStringLiteral("Kept"));
    enabled = false;
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("dropped")), entry, entry->id());
    runSync(store->flushAllPrimaryJson());
    EXPECT_FALSE(store->hasPendingPrimaryJson(entry->id()));
    EXPECT_TRUE(log.written.isEmpty());
    EXPECT_NE(onDisk(*repo, entry->id()), QStringLiteral("dropped"));
}

TEST_F(PrimarySaveTest, SilentWriteKeepsTheChangeTime) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const qint64 before = repo->recordCopy(entry->id())->updated;
    entry->meta().updatedMs = 1'650'000'000'000;
    clock->advanceMs(10'000);
    EXPECT_TRUE(runSync(store->writePrimaryJsonSilent(blockDoc(QStringLiteral("s")), entry, entry->id())));
    const std::optional<Json> stored = runSync(repo->readPrimaryJson(entry->id()));
    EXPECT_EQ((*stored)["meta"]["updated_at"], 1'650'000'000'000);
    EXPECT_EQ(repo->recordCopy(entry->id())->updated, before);
    EXPECT_FALSE(runSync(store->writePrimaryJsonSilent(blockDoc(QStringLiteral("s")), entry, entry->id())));
}

// An edit that lands dates the entry as its document is dated, and the lists
// are told; a silent write and an unchanged save change neither.
TEST_F(PrimarySaveTest, AWrittenEditDatesTheEntryAsItsDocumentAndSaysSo) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    QList<std::pair<QString, qint64>> told;
    QObject listening;
    QObject::connect(store.get(), &NoteService::primaryJsonWritten, &listening,
                     [&](const QString& note, qint64 at) { told.append({note, at}); });
    const qint64 old = 1'650'000'000'000;
    entry->meta().updatedMs = old;
    const auto storedAt = [&] { return (*runSync(repo->readPrimaryJson(id)))["meta"]["updated_at"].get<qint64>(); };

    clock->advanceMs(10'000);
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("edited")), entry, id);
    runSync(store->flushPrimaryJson(id));
    const qint64 at = storedAt();
    EXPECT_GT(at, old);
    EXPECT_EQ(entry->updatedMs(), at);
    EXPECT_EQ(told, (QList<std::pair<QString, qint64>>{{id, at}}));

    clock->advanceMs(10'000);
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("edited")), entry, id);
    runSync(store->flushPrimaryJson(id));
    entry->meta().updatedMs = old;
    EXPECT_TRUE(runSync(store->writePrimaryJsonSilent(blockDoc(QStringLiteral("quiet")), entry, id)));
    EXPECT_EQ(entry->updatedMs(), old);
    EXPECT_EQ(told.size(), 1);
}

// The blocks are encoded apart from the rest of the document: what lands must
// be the document itself, whatever the blocks hold.
TEST_F(PrimarySaveTest, TheWrittenDocumentIsTheBuiltOneWhateverTheBlocksHold) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo, QStringLiteral("A \"doc\" title"));
    entry->meta().tagsV2.reset();
    entry->meta().setTags({QStringLiteral("t1")});
    const QString id = entry->id();
    const QList<Json> docs = {
        blockDoc(QStringLiteral("plain")),
        blockDoc(QStringLiteral("\"doc\":\"x\", 花园 \\ {}")),
        parseJson(R"({"payload_kind":"theirs","root":[],"blocks":{},"doc":{"doc":"doc"}})"),
        Json::object(),
    };
    for (const Json& doc : docs) {
        clock->advanceMs(10'000);
        EXPECT_TRUE(runSync(store->writePrimaryJsonSilent(doc, entry, id)));
        const std::optional<Json> stored = runSync(repo->readPrimaryJson(id));
        ASSERT_TRUE(stored.has_value());
        const qint64 at = (*stored)["meta"]["updated_at"].get<qint64>();
        EXPECT_EQ(*stored, primary_note::build(doc, entry->meta(), id, at)) << jsonText(doc);
    }
}

// ---- Sub-windows and the barrier ---------------------------------------------------

namespace {

NoteService::RepoProvider noRepository() {
    return []() -> std::shared_ptr<EncryptedRepo> {
        throw StateError(QStringLiteral("no repository"), QString(), enc_errors::kNoRepository);
    };
}

}  // namespace

class BarrierTest : public PrimarySaveTest {
protected:
    void SetUp() override {
        PrimarySaveTest::SetUp();
        std::tie(mainEnd, subEnd) = InProcessWindowChannel::makePair();
        sub = std::make_unique<NoteService>(clock, timers);
        sub->setRepoProvider(noRepository());
        sub->setMainWindowChannel(subEnd);
        sub->setPrimaryJsonEnabledReader([]() -> QCoro::Task<bool> { co_return true; });
        sub->setDerivedIndex(&subLog);
        sub->answerFlushRequests(*subEnd);
        store->servePrimaryJsonRequests(*mainEnd);
        store->setSubWindowLister([this] { return QList<std::shared_ptr<WindowChannel>>{mainEnd}; });
        store->setDerivedIndex(&mainLog);
    }

    std::shared_ptr<InProcessWindowChannel> mainEnd, subEnd;
    std::unique_ptr<NoteService> sub;
    QStringList order;
    WriteLog mainLog{QStringLiteral("main"), &order};
    WriteLog subLog{QStringLiteral("sub"), &order};
};

TEST_F(BarrierTest, SubWindowReadsAndWritesGoThroughTheMainWindow) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    EXPECT_TRUE(sub->primaryJsonExists(QStringLiteral("no-such-note")));

    QList<std::pair<QString, qint64>> toldMain;
    QObject listening;
    QObject::connect(store.get(), &NoteService::primaryJsonWritten, &listening,
                     [&](const QString& note, qint64 at) { toldMain.append({note, at}); });
    sub->savePrimaryJsonDebounced(blockDoc(QStringLiteral("from sub")), entry, id);
    advance(800);
    ASSERT_TRUE(pumpUntil([&] { return subLog.written.size() == 1; }));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("from sub"));
    EXPECT_EQ(mainEnd->answeredCalls(), 1);
    // The main window's lists take the time the sub-window's document holds.
    const qint64 at = (*runSync(repo->readPrimaryJson(id)))["meta"]["updated_at"].get<qint64>();
    EXPECT_EQ(toldMain, (QList<std::pair<QString, qint64>>{{id, at}}));

    clock->advanceMs(6000);  // past the sub-window's own cache
    EXPECT_EQ(firstText(runSync(sub->tryReadPrimaryJson(id))), QStringLiteral("from sub"));
    EXPECT_EQ(mainEnd->answeredCalls(), 2);
}

// A read that a change of the note overtakes keeps nothing of what it read:
// the save of the content it showed still goes to the file.
TEST_F(BarrierTest, AReadOvertakenByAChangeOfTheNoteIsNotTakenForTheStoredDocument) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo, QStringLiteral("Walk"));
    const QString id = entry->id();
    runSync(store->writePrimaryJsonSilent(blockDoc(QStringLiteral("walk")), entry, id));
    // The main window reads the note, then answers only once the gate opens.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    auto readDone = std::make_shared<bool>(false);
    mainEnd->setMethodHandler(window_methods::kReadPrimaryJson, [repo, gate, readDone, id](Json) -> QCoro::Task<Json> {
        std::optional<Json> document = co_await repo->readPrimaryJson(id);
        *readDone = true;
        QFuture<void> open = gate->future();
        co_await open;
        co_return document ? std::move(*document) : Json();
    });
    std::optional<Json> opened;
    auto reading = [&]() -> QCoro::Task<void> { opened = co_await sub->tryReadPrimaryJson(id); };
    Started read = start(reading());
    ASSERT_TRUE(pumpUntil([&] { return *readDone; }));

    std::optional<Json> other = runSync(repo->readPrimaryJson(id));
    (*other)["doc"]["blocks"]["b1"]["content"]["text"] = "theirs";
    runSync(repo->writePrimaryJson(id, *other));
    runSync(sub->adoptOutsideWrite(id));
    gate->finish();
    ASSERT_TRUE(pumpUntil([&] { return *read.done; }));
    ASSERT_EQ(firstText(opened), QStringLiteral("walk")) << "the read showed the note before the change";

    sub->savePrimaryJsonDebounced(blockDoc(QStringLiteral("walk")), entry, id);
    runSync(sub->flushPrimaryJson(id));
    EXPECT_EQ(subLog.written.size(), 1);
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("walk"));
}

TEST_F(BarrierTest, BarrierWaitsForCreationsThenMainThenSubWindows) {
    auto repo = open(QStringLiteral("pw"));
    auto a = newNote(*repo, QStringLiteral("A"));
    auto b = newNote(*repo, QStringLiteral("B"));
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("main edit")), a, a->id());
    sub->savePrimaryJsonDebounced(blockDoc(QStringLiteral("sub edit")), b, b->id());

    NoteCreationResult created = runSync(NoteCreationService::instance().createInMemory(
        QStringLiteral("note"), {}, QStringLiteral("New"), repo));
    const QString newId = created.record.id;
    Started persist = start(NoteCreationService::instance().persistToStorage(std::move(created)));
    ASSERT_FALSE(*persist.done) << "the creation must still be in flight";

    runSync(store->flushAllPrimaryJsonBarrier());
    EXPECT_TRUE(*persist.done);
    EXPECT_TRUE(repo->primaryJsonExists(newId));
    EXPECT_TRUE(repo->recordCopy(newId).has_value());
    EXPECT_EQ(order, (QStringList{QStringLiteral("main:") + a->id(), QStringLiteral("sub:") + b->id()}));
    EXPECT_EQ(onDisk(*repo, a->id()), QStringLiteral("main edit"));
    EXPECT_EQ(onDisk(*repo, b->id()), QStringLiteral("sub edit"));
}

TEST_F(BarrierTest, ASubWindowThatNeverAnswersIsGivenTwoSeconds) {
    auto repo = open(QStringLiteral("pw"));
    QPromise<void> never;
    never.start();
    QFuture<void> hang = never.future();
    subEnd->setMethodHandler(window_methods::kFlushPrimaryJson, [hang](Json) -> QCoro::Task<Json> {
        QFuture<void> f = hang;
        co_await f;
        co_return Json();
    });
    Started barrier = start(store->flushAllPrimaryJsonBarrier());
    settle();
    EXPECT_FALSE(*barrier.done);
    advance(1999);
    EXPECT_FALSE(*barrier.done);
    advance(1);
    EXPECT_TRUE(pumpUntil([&] { return *barrier.done; }));
    EXPECT_FALSE(*barrier.failure);
    never.finish();
    settle();
}

// A window writes what it holds before it closes, so one that closed before
// it answered the flush has nothing left to write: no warning. Any other
// failure of a flush stays one.
TEST_F(BarrierTest, OnlyAFlushThatFailsForAnotherReasonThanAClosedWindowIsWarnedOf) {
    auto repo = open(QStringLiteral("pw"));
    struct Case {
        QString code;
        bool warned;
    };
    const Case cases[] = {{window_errors::kWindowGone, false},
                          {QStringLiteral("no_handler"), true},
                          {QStringLiteral("write_failed"), true},
                          {QString(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        subEnd->setMethodHandler(window_methods::kFlushPrimaryJson, [code = c.code](Json) -> QCoro::Task<Json> {
            throw WindowCallError(QStringLiteral("flush failed"), QStringLiteral("刷新失败"), code);
            co_return Json();
        });
        const int asked = subEnd->answeredCalls();
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg) warnings << text;
            });
        runSync(store->flushAllPrimaryJsonBarrier());
        qInstallMessageHandler(previous);
        EXPECT_EQ(subEnd->answeredCalls(), asked + 1) << "the sub-window was asked";
        EXPECT_EQ(warnings.filter(QStringLiteral("sub-window flush failed")).size(), c.warned ? 1 : 0)
            << warnings.join(u'\n').toStdString();
    }
}

// Paste a long text, let the save timer start its write, undo, switch notes:
// the flush of the undone document must not be skipped as "unchanged" while
// the pasted one is still on its way to the file.
TEST_F(PrimarySaveTest, AFlushAfterUndoWinsOverTheLongWriteStillRunning) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    const QString pasted(EncryptedRepo::kInlineSealLimit * 40, QLatin1Char('p'));
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const QString typed = QStringLiteral("typed %1").arg(round);
        store->savePrimaryJsonDebounced(blockDoc(typed), entry, id);
        runSync(store->flushPrimaryJson(id));
        ASSERT_EQ(onDisk(*repo, id), typed);
        const int before = log.written.size();

        timers->advance(std::chrono::milliseconds(NoteService::kMinGapMs));
        store->savePrimaryJsonDebounced(blockDoc(typed + pasted), entry, id);
        // The debounce fires and the long document goes to a worker to be sealed.
        timers->advance(std::chrono::milliseconds(NoteService::kDebounceMs));
        store->savePrimaryJsonDebounced(blockDoc(typed), entry, id);
        runSync(store->flushPrimaryJson(id));
        runSync(store->flushAllPrimaryJson());
        ASSERT_TRUE(pumpUntil([&] { return log.written.size() >= before + 1; }));
        settle();
        EXPECT_FALSE(store->hasPendingPrimaryJson(id));
        EXPECT_EQ(onDisk(*repo, id), typed);
    }
}

// A flush returns once every save handed in before it is on disk, also the
// one whose write the debounce had already started: an outside writer or a
// closing window reads the note right after it.
TEST_F(PrimarySaveTest, AFlushWaitsForTheWriteTheDebounceAlreadyStarted) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    const QString pasted(EncryptedRepo::kInlineSealLimit * 40, QLatin1Char('p'));
    for (const bool longNote : {true, false}) {
        SCOPED_TRACE(longNote);
        const QString typed = longNote ? pasted : QStringLiteral("short %1").arg(log.written.size());
        timers->advance(std::chrono::milliseconds(NoteService::kMinGapMs));
        store->savePrimaryJsonDebounced(blockDoc(typed), entry, id);
        timers->advance(std::chrono::milliseconds(NoteService::kDebounceMs));
        EXPECT_FALSE(store->hasPendingPrimaryJson(id)) << "the debounce took the save";
        runSync(store->flushPrimaryJson(id));
        EXPECT_FALSE(store->isWritingPrimaryJson(id));
        EXPECT_EQ(onDisk(*repo, id), typed);
    }
}

// A save that comes within the gap between two writes is held back and
// written by a timer of its own; a flush of everything returns only once that
// write is on disk too, as before a vault is locked or a window closes.
TEST_F(PrimarySaveTest, AFlushOfEverythingWaitsForTheWriteTheGapHeldBack) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("first")), entry, id);
    runSync(store->flushPrimaryJson(id));
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("second")), entry, id);
    timers->advance(std::chrono::milliseconds(NoteService::kDebounceMs));
    ASSERT_TRUE(store->hasPendingPrimaryJson(id)) << "the gap held the save back";

    // The held-back write stops at its first step until the gate opens.
    QPromise<void> gate;
    gate.start();
    QFuture<void> opened = gate.future();
    store->setPrimaryJsonEnabledReader([opened]() -> QCoro::Task<bool> {
        QFuture<void> f = opened;
        co_await f;
        co_return true;
    });
    timers->advance(std::chrono::milliseconds(NoteService::kMinGapMs - NoteService::kDebounceMs));
    ASSERT_FALSE(store->hasPendingPrimaryJson(id)) << "its own timer took the save";
    ASSERT_TRUE(store->isWritingPrimaryJson(id));

    Started flushing = start(store->flushAllPrimaryJson());
    // The flush settles the vault's index last; once a settling asked for
    // after it is over, only the held-back write can keep it waiting.
    Started settled = start(repo->settleIndex());
    ASSERT_TRUE(pumpUntil([&] { return *settled.done; }));
    settle();
    EXPECT_FALSE(*flushing.done) << "the flush returned with a write still under way";
    gate.finish();
    ASSERT_TRUE(pumpUntil([&] { return *flushing.done; }));
    EXPECT_FALSE(store->isWritingPrimaryJson(id));
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("second"));
}

namespace {

QCoro::Task<void> flushThenRead(NoteService* store, EncryptedRepo* repo, QString id, std::shared_ptr<QString> seen) {
    co_await store->flushPrimaryJson(id);
    const std::optional<Json> document = co_await repo->readPrimaryJson(id);
    *seen = firstText(document);
}

}  // namespace

// The debounce's write of a save stops at its first step (reading whether
// documents are written) while a newer save of the note is handed in and
// flushed, as the editor's last draft is when the application quits. The
// older one never lands over the newer, whichever of the two reads ends
// first and whether or not the gap since the last write holds it back; a
// flush that came before the newer save, to wait for the older one, returns
// with one of the two on disk.
TEST_F(PrimarySaveTest, ASaveOvertakenWhileItWaitedIsNotWrittenOverTheNewerOne) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    struct Case {
        const char* what;
        bool withinGap;
        bool olderReadEndsFirst;
    };
    const Case cases[] = {
        {"past the gap, the newer read ends first", false, false},
        {"past the gap, the older read ends first", false, true},
        {"within the gap, the newer read ends first", true, false},
        {"within the gap, the older read ends first", true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString older = QStringLiteral("table %1").arg(round);
        const QString newer = QStringLiteral("table and cell %1").arg(round++);
        store->setPrimaryJsonEnabledReader([]() -> QCoro::Task<bool> { co_return true; });
        store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("before")), entry, id);
        runSync(store->flushPrimaryJson(id));
        if (!c.withinGap) timers->advance(std::chrono::milliseconds(NoteService::kMinGapMs));

        // The two reads wait for a gate each; any later one goes through.
        auto gates = std::make_shared<QList<std::shared_ptr<QPromise<void>>>>();
        store->setPrimaryJsonEnabledReader([gates]() -> QCoro::Task<bool> {
            if (gates->size() >= 2) co_return true;
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            gates->append(gate);
            QFuture<void> opened = gate->future();
            co_await opened;
            co_return true;
        });
        store->savePrimaryJsonDebounced(blockDoc(older), entry, id);
        timers->advance(std::chrono::milliseconds(NoteService::kDebounceMs));
        ASSERT_EQ(gates->size(), 1) << "the debounce took the older save";
        auto seen = std::make_shared<QString>();
        Started waiting = start(flushThenRead(store.get(), repo.get(), id, seen));
        store->savePrimaryJsonDebounced(blockDoc(newer), entry, id);
        Started flushing = start(store->flushPrimaryJson(id));
        ASSERT_EQ(gates->size(), 2) << "the flush took the newer save";

        (*gates)[c.olderReadEndsFirst ? 0 : 1]->finish();
        settle();
        (*gates)[c.olderReadEndsFirst ? 1 : 0]->finish();
        ASSERT_TRUE(pumpUntil([&] { return *flushing.done && *waiting.done; }));
        EXPECT_FALSE(*flushing.failure);
        EXPECT_FALSE(*waiting.failure);
        EXPECT_TRUE(*seen == older || *seen == newer) << seen->toStdString();
        // What a gap held back falls due, then the flush before quitting.
        timers->advance(std::chrono::milliseconds(NoteService::kMinGapMs));
        runSync(store->flushAllPrimaryJson());
        settle();
        EXPECT_EQ(onDisk(*repo, id), newer);
        EXPECT_FALSE(store->hasPendingPrimaryJson(id));
        EXPECT_FALSE(store->isWritingPrimaryJson(id));
    }
}

// A write that fails after a newer save of the note was taken gives its
// document no second try: the retry would put it over the newer one.
TEST_F(PrimarySaveTest, AFailedWriteOvertakenByANewerSaveIsNotTriedAgain) {
    auto failures = std::make_shared<int>(0);
    EncryptedRepo::WriteAtomic writer = EncryptedRepo::defaultWriter();
    EncryptedRepo::WriteAtomic flaky = [failures, writer](QString path, QByteArray data) -> QCoro::Task<void> {
        if (*failures > 0 && path.endsWith(QLatin1String(".json.enc")) && path.contains(QLatin1String("/notes/"))) {
            --*failures;
            throw IoError(QStringLiteral("disk full"), QStringLiteral("磁盘已满"));
        }
        co_await writer(std::move(path), std::move(data));
    };
    answerNext(QStringLiteral("pw"));
    auto repo = EncryptedRepo::create(prompt.fn(), flaky, options());
    runSync(repo->init(root));
    auto entry = newNote(*repo);
    const QString id = entry->id();

    *failures = 1;
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("older")), entry, id);
    timers->advance(std::chrono::milliseconds(NoteService::kDebounceMs));
    ASSERT_TRUE(store->isWritingPrimaryJson(id)) << "the debounce's write is under way";
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("newer")), entry, id);
    Started flushing = start(store->flushPrimaryJson(id));
    ASSERT_TRUE(pumpUntil([&] { return *flushing.done; }));
    EXPECT_FALSE(*flushing.failure);
    ASSERT_EQ(*failures, 0) << "the older write failed";
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("newer"));

    advance(NoteService::kFirstRetryMs);
    runSync(store->flushAllPrimaryJson());
    EXPECT_EQ(onDisk(*repo, id), QStringLiteral("newer"));
    EXPECT_FALSE(store->hasPendingPrimaryJson(id));
    runSync(repo->settleIndex());
}

}  // namespace primary_json_saves_test
