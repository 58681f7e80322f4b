// The library's operations on a real vault: the duplicate's copy with its
// attachments, and tag deletes and renames reaching the index, the listed
// notes and each note's stored document.
#include "core/library/library_duplicate.h"
#include "core/library/library_entries.h"
#include "core/library/library_tag_hooks.h"
#include "core/library/tag_lists.h"

#include "models/primary_note_doc.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/enc_store/vault_fixture.h"

#include <gtest/gtest.h>

namespace library_vault_test {

using namespace vault_test;
using namespace library;

const QString kPw = QStringLiteral("vault pw");

Json document(const QString& id, const QStringList& tagIds) {
    Json d = Json::object();
    d["format"] = "qvnote.primary";
    d["schema_version"] = 2;
    d["note_id"] = id.toStdString();
    d["meta"] = Json{{"title", ""}, {"created_at", 1}, {"updated_at", 1}, {"pinned", true},
                     {"page_ink_anchors", Json::array({Json{{"id", 5}, {"block", "b2"}, {"dy", 3.5}},
                                                       Json{{"id", 6}, {"block", "gone"}, {"dy", 0}}})},
                     {"decorations", Json::array({Json{{"anchor", Json{{"block_id", "b1"}}}},
                                                  Json{{"kind", "floating"}}})}};
    d["doc"] = Json{{"root", Json::array({"b1", "b2", "missing"})},
                    {"blocks", Json{{"b1", Json{{"id", "b1"}, {"text", "one"}}},
                                    {"b2", Json{{"id", "b2"}, {"text", "![](pic.png)"}}}}}};
    Json assignments = Json::array();
    for (const QString& t : tagIds) {
        assignments.push_back(Json{{"tag_id", t.toStdString()}, {"kind", "static"}, {"source", "user"},
                                   {"visibility", "public"}, {"confirmed", true}, {"created_at", 1}});
    }
    d["tags"] = Json{{"assignments", assignments}, {"policy", Json::object()}};
    d["derived"] = Json{{"words", 2}};
    return d;
}

class LibraryVaultTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(kPw);
    }

    QString addNote(const QString& title, const QStringList& tags) {
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("meeting"), tags, title));
        runSync(repo->writePrimaryJson(r.id, document(r.id, tags)));
        return r.id;
    }

    EntryList listed() { return entriesFromRecords(runSync(repo->list()), root); }

    std::shared_ptr<EncryptedRepo> repo;
};

TEST_F(LibraryVaultTest, DuplicateIsAReKeyedCopyWithReadableAttachments) {
    const QString src = addNote(QString(), {QStringLiteral("work")});
    runSync(repo->attachments().saveAttachment("image bytes", src, QStringLiteral("pic.png")));
    DuplicateRequest req{src, QStringLiteral("meeting"), {QStringLiteral("work")},
                         QStringLiteral("Untitled - Copy"), std::nullopt, 424242};
    const std::optional<QString> copyId = runSync(writeDuplicate(repo, req));
    ASSERT_TRUE(copyId.has_value());
    ASSERT_NE(*copyId, src);

    const Json copy = *runSync(repo->readPrimaryJson(*copyId));
    EXPECT_EQ(copy["meta"]["title"], "Untitled - Copy");
    EXPECT_EQ(copy["meta"]["pinned"], false);
    EXPECT_EQ(copy["meta"]["created_at"], 424242);
    EXPECT_EQ(copy["meta"]["updated_at"], 424242);
    EXPECT_TRUE(copy["derived"].is_null());
    EXPECT_EQ(copy["note_id"], copyId->toStdString());
    const Json& blocks = copy["doc"]["blocks"];
    ASSERT_EQ(blocks.size(), 2u);
    std::vector<std::string> newIds;
    for (const auto& [key, block] : blocks.items()) {
        EXPECT_NE(key, "b1");
        EXPECT_NE(key, "b2");
        EXPECT_EQ(block["id"], key);
        newIds.push_back(key);
    }
    EXPECT_EQ(blocks[newIds[0]]["text"], "one");  // order kept
    EXPECT_EQ(copy["doc"]["root"], Json::array({newIds[0], newIds[1], "missing"}));
    EXPECT_EQ(copy["meta"]["decorations"][0]["anchor"]["block_id"], newIds[0]);
    EXPECT_EQ(copy["meta"]["decorations"][1], Json({{"kind", "floating"}}));
    EXPECT_EQ(copy["meta"]["page_ink_anchors"][0]["block"], newIds[1]);
    EXPECT_EQ(copy["meta"]["page_ink_anchors"][1]["block"], "gone");
    EXPECT_EQ(copy["tags"], document(src, {QStringLiteral("work")})["tags"]);
    EXPECT_EQ(runSync(repo->attachments().readAttachment(*copyId, QStringLiteral("pic.png"))), QByteArray("image bytes"));

    const std::optional<IndexRecord> record = repo->recordCopy(*copyId);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->title, QStringLiteral("Untitled - Copy"));
    EXPECT_EQ(record->kind, QStringLiteral("meeting"));
    EXPECT_EQ(record->tags, QStringList{QStringLiteral("work")});
    // The source is untouched.
    EXPECT_EQ(*runSync(repo->readPrimaryJson(src)), document(src, {QStringLiteral("work")}));
}

TEST_F(LibraryVaultTest, DuplicateOfANoteWithoutDocumentCreatesNothing) {
    const int before = static_cast<int>(runSync(repo->list()).size());
    DuplicateRequest req{QStringLiteral("no-such-note"), QStringLiteral("note"), {}, QStringLiteral("x"),
                         std::nullopt, 1};
    EXPECT_FALSE(runSync(writeDuplicate(repo, req)).has_value());
    EXPECT_EQ(static_cast<int>(runSync(repo->list()).size()), before);
}

TEST_F(LibraryVaultTest, TagEditsReachIndexMemoryAndStoredDocuments) {
    const QString both = addNote(QStringLiteral("both"), {QStringLiteral("A"), QStringLiteral("B")});
    const QString onlyA = addNote(QStringLiteral("onlyA"), {QStringLiteral("A"), QStringLiteral("C")});
    const QString none = addNote(QStringLiteral("none"), {QStringLiteral("C")});
    const qint64 updatedBefore = repo->recordCopy(both)->updated;
    EntryList notes = listed();
    LibraryTagHooks hooks;
    hooks.notes = [&] { return notes; };
    hooks.repo = [&] { return repo; };
    hooks.nowMs = [] { return qint64(99); };
    QList<std::pair<int, int>> progress;
    hooks.progress = [&](int done, int total) { progress.push_back({done, total}); };

    EXPECT_EQ(runSync(hooks.renameTagInNotes(QStringLiteral("A"), QStringLiteral("B"))), 2);
    EXPECT_EQ(repo->recordCopy(both)->tags, QStringList{QStringLiteral("B")});
    EXPECT_EQ(repo->recordCopy(onlyA)->tags, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(repo->recordCopy(both)->updated, updatedBefore);
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
    // The stored document would bring the old tag back at the next save: it is rewritten too.
    const NoteMeta stored = primary_note::readMeta(*runSync(repo->readPrimaryJson(both)));
    ASSERT_TRUE(stored.tagsV2.has_value());
    EXPECT_EQ(stored.tagsV2->staticTagIds(), QStringList{QStringLiteral("B")});
    for (const EntryPtr& n : notes) {
        if (noteIdFromPath(n->file()) == both) {
            EXPECT_EQ(n->tags(), QStringList{QStringLiteral("B")});
        }
    }

    const Json untouched = *runSync(repo->readPrimaryJson(none));
    const TagRemovalResult removed = runSync(hooks.removeTagFromNotes(QStringLiteral("C")));
    EXPECT_EQ(removed.removedCount, 2);
    EXPECT_EQ(removed.failedCount, 0);
    EXPECT_TRUE(repo->recordCopy(none)->tags.isEmpty());
    EXPECT_EQ((*runSync(repo->readPrimaryJson(none)))["tags"]["assignments"].size(), 0u);
    EXPECT_NE(untouched, *runSync(repo->readPrimaryJson(none)));

    const TagRemovalResult nothing = runSync(hooks.removeTagFromNotes(QStringLiteral("nobody")));
    EXPECT_EQ(nothing.removedCount, 0);
    EXPECT_EQ(nothing.failedCount, 0);
}

TEST_F(LibraryVaultTest, ATagDeleteThatCannotWriteTheIndexFailsEveryCarrier) {
    addNote(QStringLiteral("one"), {QStringLiteral("A")});
    addNote(QStringLiteral("two"), {QStringLiteral("A")});
    EntryList notes = listed();
    LibraryTagHooks hooks;
    hooks.notes = [&] { return notes; };
    hooks.repo = [] { return std::shared_ptr<EncryptedRepo>(); };
    const TagRemovalResult r = runSync(hooks.removeTagFromNotes(QStringLiteral("A")));
    EXPECT_EQ(r.removedCount, 0);
    EXPECT_EQ(r.failedCount, 2);
    for (const EntryPtr& n : notes) EXPECT_EQ(n->tags(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(runSync(hooks.renameTagInNotes(QStringLiteral("A"), QStringLiteral("B"))), 0);
}

TEST_F(LibraryVaultTest, AProtectedNoteKeepsTheEditPendingUntilItsPasswordIsGiven) {
    const QString id = addNote(QStringLiteral("secret"), {QStringLiteral("A")});
    runSync(repo->notePasswords().setNotePassword(id, QStringLiteral("np")));
    EntryList notes = listed();
    LibraryTagHooks hooks;
    hooks.notes = [&] { return notes; };
    hooks.repo = [&] { return repo; };
    hooks.cachedNotePassword = [](const QString&) { return std::optional<QString>(); };
    EXPECT_EQ(runSync(hooks.renameTagInNotes(QStringLiteral("A"), QStringLiteral("Z"))), 1);
    EXPECT_EQ(repo->recordCopy(id)->tags, QStringList{QStringLiteral("Z")});
    EXPECT_EQ(hooks.pendingFor(id), (QList<PendingTagEdit>{{QStringLiteral("A"), QStringLiteral("Z")}}));
    EXPECT_FALSE(runSync(hooks.applyPending(id, QStringLiteral("wrong"))));
    EXPECT_EQ(hooks.pendingFor(id).size(), 1);
    EXPECT_TRUE(runSync(hooks.applyPending(id, QStringLiteral("np"))));
    EXPECT_TRUE(hooks.pendingFor(id).isEmpty());
    const Json doc = *runSync(repo->readPrimaryJson(id, std::nullopt, QStringLiteral("np")));
    ASSERT_EQ(doc["tags"]["assignments"].size(), 1u);
    EXPECT_EQ(doc["tags"]["assignments"][0]["tag_id"], "Z");
}

TEST_F(LibraryVaultTest, ListsTheLibrarySetItselfReachTheStoredDocuments) {
    const QString moved = addNote(QStringLiteral("moved"), {QStringLiteral("a"), QStringLiteral("c")});
    const QString gained = addNote(QStringLiteral("gained"), {QStringLiteral("x")});
    const QString secret = addNote(QStringLiteral("secret"), {QStringLiteral("a")});
    runSync(repo->notePasswords().setNotePassword(secret, QStringLiteral("np")));
    LibraryTagHooks hooks;
    hooks.repo = [&] { return repo; };
    hooks.nowMs = [] { return qint64(5); };
    hooks.cachedNotePassword = [](const QString&) { return std::optional<QString>(); };
    runSync(hooks.storeTagLists({{moved, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}},
                                 {gained, {QStringLiteral("x"), QStringLiteral("y")}},
                                 {secret, {QStringLiteral("z")}}}));
    const auto storedTags = [&](const QString& id) {
        return primary_note::readMeta(*runSync(repo->readPrimaryJson(id))).tagsV2->staticTagIds();
    };
    EXPECT_EQ(storedTags(moved), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}))
        << "in the list's order, which the path tree reads";
    EXPECT_EQ(storedTags(gained), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    // A protected note without its password waits for it.
    ASSERT_EQ(hooks.pendingFor(secret).size(), 1);
    EXPECT_EQ(hooks.pendingFor(secret)[0].list, QStringList{QStringLiteral("z")});
    EXPECT_TRUE(runSync(hooks.applyPending(secret, QStringLiteral("np"))));
    const Json doc = *runSync(repo->readPrimaryJson(secret, std::nullopt, QStringLiteral("np")));
    ASSERT_EQ(doc["tags"]["assignments"].size(), 1u);
    EXPECT_EQ(doc["tags"]["assignments"][0]["tag_id"], "z");

    Json bare = Json::object();
    EXPECT_TRUE(addTagToDocument(bare, QStringLiteral("t"), 1));
    EXPECT_FALSE(addTagToDocument(bare, QStringLiteral("t"), 2)) << "once only";
    EXPECT_EQ(bare["tags"]["assignments"].size(), 1u);
}

TEST_F(LibraryVaultTest, ANewNoteWhoseFirstWriteFailedStaysListedAndIsRetriedByItsSave) {
    NoteCreationService& creation = NoteCreationService::instance();
    const NoteCreationResult made =
        runSync(creation.createInMemory(QStringLiteral("journal"), {}, QStringLiteral("fresh"), repo));
    const QString id = made.record.id;
    // The notes folder cannot be written: a file stands where it should be.
    QDir(path(QStringLiteral("notes"))).removeRecursively();
    write(QStringLiteral("notes"), "in the way");
    EXPECT_ANY_THROW(runSync(creation.persistToStorage(made)));
    EXPECT_TRUE(creation.isUnpersisted(id));

    // The next scan lists it although the index does not know it.
    EntryList list = listed();
    keepUnpersisted(list, creation.unpersistedEntries(), root);
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.front(), made.entry);
    keepUnpersisted(list, creation.unpersistedEntries(), root);
    EXPECT_EQ(std::count(list.begin(), list.end(), made.entry), 1);
    EntryList elsewhere;
    keepUnpersisted(elsewhere, creation.unpersistedEntries(), QDir(tmp.path()).filePath(QStringLiteral("other")));
    EXPECT_TRUE(elsewhere.isEmpty());

    // A save of the note first persists it, once the folder is back.
    EXPECT_ANY_THROW(runSync(creation.ensurePersisted(id)));
    QFile::remove(path(QStringLiteral("notes")));
    QDir().mkpath(path(QStringLiteral("notes")));
    runSync(creation.ensurePersisted(id));
    EXPECT_FALSE(creation.isUnpersisted(id));
    EXPECT_TRUE(repo->recordCopy(id).has_value());
    EXPECT_TRUE(runSync(repo->readPrimaryJson(id)).has_value());
    // Other notes have nothing to wait for.
    runSync(creation.ensurePersisted(QStringLiteral("unknown")));
}

TEST_F(LibraryVaultTest, AMergeWritesTheIndexOnceThenTheNotesAndTheirDocuments) {
    const QString both = addNote(QStringLiteral("both"), {QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("b")});
    const QString two = addNote(QStringLiteral("two"), {QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("b")});
    const QString target = addNote(QStringLiteral("target"), {QStringLiteral("t")});
    const QString outside = addNote(QStringLiteral("outside"), {QStringLiteral("a")});
    const qint64 updatedBefore = repo->recordCopy(both)->updated;
    EntryList notes = listed();
    LibraryTagHooks hooks;
    hooks.notes = [&] { return notes; };
    hooks.repo = [&] { return repo; };
    const auto tagsOf = [&](const QString& id) {
        for (const EntryPtr& n : notes) {
            if (noteIdFromPath(n->file()) == id) return n->tags();
        }
        return QStringList();
    };
    const auto stored = [&](const QString& id) {
        return primary_note::readMeta(*runSync(repo->readPrimaryJson(id))).tagsV2->staticTagIds();
    };

    // Locked: nothing changes anywhere.
    repo->lock();
    EXPECT_THROW(runSync(hooks.mergeTagsInNotes({both, two, target}, {QStringLiteral("a"), QStringLiteral("b")},
                                                QStringLiteral("t"))),
                 std::exception);
    EXPECT_EQ(tagsOf(both), (QStringList{"a", "t", "b"}));
    repo = open(kPw);
    EXPECT_EQ(repo->recordCopy(both)->tags, (QStringList{"a", "t", "b"}));
    EXPECT_EQ(stored(both), (QStringList{"a", "t", "b"}));

    EXPECT_EQ(runSync(hooks.mergeTagsInNotes({both, two, target}, {QStringLiteral("a"), QStringLiteral("b")},
                                             QStringLiteral("t"))),
              2)
        << "the note with the target alone is not counted";
    const struct {
        QString id;
        QStringList tags;
    } expected[] = {{both, {"t"}}, {two, {"x", "t"}}, {target, {"t"}}, {outside, {"a"}}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id.toStdString());
        EXPECT_EQ(repo->recordCopy(e.id)->tags, e.tags);
        EXPECT_EQ(tagsOf(e.id), e.tags);
        EXPECT_EQ(stored(e.id), e.tags) << "reopened from the vault";
    }
    EXPECT_EQ(repo->recordCopy(both)->updated, updatedBefore) << "change times kept";

    EXPECT_EQ(runSync(hooks.addTagsToNotes({{outside, {QStringLiteral("n"), QStringLiteral("a")}}, {target, {}}})), 1);
    EXPECT_EQ(repo->recordCopy(outside)->tags, (QStringList{"a", "n"}));
    EXPECT_EQ(stored(outside), (QStringList{"a", "n"}));
}

}  // namespace library_vault_test
