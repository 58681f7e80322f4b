// The tag center's rename by re-creation and membership edits over a real
// vault: the tag files read back with jq, the index records, the listed
// notes and each note's stored document.
#include "core/library/library_entries.h"
#include "core/library/library_tag_hooks.h"
#include "core/tags/tag_center_edits.h"
#include "core/tags/tag_service.h"
#include "utils/bilingual.h"

#include "models/primary_note_doc.h"
#include "services/enc_store/vault_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>

namespace tag_center_edits_test {

using namespace vault_test;
using namespace library;

const QString kPw = QStringLiteral("vault pw");

Json noteDocument(const QString& id, const QStringList& tagIds) {
    Json d = Json::object();
    d["format"] = "qvnote.primary";
    d["schema_version"] = 2;
    d["note_id"] = id.toStdString();
    d["meta"] = Json{{"title", ""}, {"created_at", 1}, {"updated_at", 1}};
    d["doc"] = Json{{"root", Json::array({"b1"})}, {"blocks", Json{{"b1", Json{{"id", "b1"}, {"text", "x"}}}}}};
    Json assignments = Json::array();
    for (const QString& t : tagIds) {
        assignments.push_back(Json{{"tag_id", t.toStdString()}, {"kind", "static"}, {"source", "user"},
                                   {"visibility", "public"}, {"confirmed", true}, {"created_at", 1}});
    }
    d["tags"] = Json{{"assignments", assignments}, {"policy", Json::object()}};
    return d;
}

class TagCenterEditsTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        setInterfaceChinese(false);
        repo = open(kPw);
        runSync(store.loadForVault(root));
        TagGraph& g = store.graph();
        for (const char* id : {"area", "misc", "work", "meeting", "report", "archive"}) {
            g.addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
        }
        TagNode work(QStringLiteral("work"), QStringLiteral("work"));
        work.parents = {QStringLiteral("area")};
        work.lastUsedAt = 500;
        work.aliases = {QStringLiteral("job")};
        work.description = QStringLiteral("paid");
        g.addTag(work);
        g.addParent(QStringLiteral("meeting"), QStringLiteral("work"));
        g.addParent(QStringLiteral("report"), QStringLiteral("work"));
        g.addParent(QStringLiteral("report"), QStringLiteral("misc"));  // work second
        TagStyle style;
        style.semantic = SemanticColor::danger;
        style.variant = PillVariant::filled;
        runSync(store.setStyle(QStringLiteral("work"), style));
        runSync(store.deleteTag(QStringLiteral("archive")));

        today = addNote(QStringLiteral("today"), {QStringLiteral("work"), QStringLiteral("Today")});
        both = addNote(QStringLiteral("both"), {QStringLiteral("misc"), QStringLiteral("work")});
        other = addNote(QStringLiteral("other"), {QStringLiteral("misc")});
        notes = entriesFromRecords(runSync(repo->list()), root);
        hooks.notes = [this] { return notes; };
        hooks.repo = [this] { return repo; };
        hooks.install(store);
        auto rename = store.renameTagInNotes;
        store.renameTagInNotes = [this, rename](QString from, QString to) {
            hookCalls << from + QStringLiteral("->") + to;
            return rename(from, to);
        };
    }
    void TearDown() override { store.unloadVault(); }

    QString addNote(const QString& title, const QStringList& tags) {
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), tags, title));
        runSync(repo->writePrimaryJson(r.id, noteDocument(r.id, tags)));
        return r.id;
    }

    // jq over a tag file of the vault, compact output.
    QString jq(const QString& file, const QString& filter) {
        QProcess p;
        p.start(QStringLiteral("jq"), {QStringLiteral("-c"), filter, path(file)});
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString graphJq(const QString& filter) { return jq(QStringLiteral("tag_graph_v2.json"), filter); }

    QStringList storedTagIds(const QString& id) {
        const NoteMeta m = primary_note::readMeta(*runSync(repo->readPrimaryJson(id)));
        return m.tagsV2 ? m.tagsV2->staticTagIds() : QStringList();
    }

    TagServiceV2 store;
    std::shared_ptr<EncryptedRepo> repo;
    EntryList notes;
    LibraryTagHooks hooks;
    QStringList hookCalls;
    QString today, both, other;
};

TEST_F(TagCenterEditsTest, RefusedOrEmptyRenamesChangeNothing) {
    using K = tag_edits::RenameOutcome::Kind;
    struct Case {
        const char* newText;
        K kind;
        const char* message;
    };
    const Case cases[] = {
        {"misc", K::exists, "Tag \"misc\" already exists"},
        // A binned tag keeps its fields for a restore: never replaced.
        {"archive", K::exists, "Tag \"archive\" already exists"},
        {"   ", K::unchanged, ""},
        {" work ", K::unchanged, ""},
    };
    const QString before = graphJq(QStringLiteral("."));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newText);
        const tag_edits::RenameOutcome r =
            runSync(tag_edits::renameByRecreation(store, QStringLiteral("work"), QString::fromUtf8(c.newText)));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(graphJq(QStringLiteral(".")), before);
    }
    EXPECT_TRUE(hookCalls.isEmpty());
    EXPECT_EQ(graphJq(QStringLiteral(".tags.archive.deleted_at != null")), QStringLiteral("true"));
    EXPECT_EQ(repo->recordCopy(today)->tags, (QStringList{QStringLiteral("work"), QStringLiteral("Today")}));
}

TEST_F(TagCenterEditsTest, ARenameRecreatesTheTagAndRewritesItsNotes) {
    const tag_edits::RenameOutcome r =
        runSync(tag_edits::renameByRecreation(store, QStringLiteral("work"), QStringLiteral("  office ")));
    EXPECT_EQ(r.kind, tag_edits::RenameOutcome::Kind::renamed);
    EXPECT_TRUE(r.oldBinned);
    EXPECT_EQ(r.notesChanged, 2);
    EXPECT_EQ(r.message, QStringLiteral("Rename: work → office"));
    EXPECT_TRUE(r.errorMessage.isEmpty());
    EXPECT_EQ(hookCalls, QStringList{QStringLiteral("work->office")});

    struct Read {
        const char* filter;
        const char* expected;
    };
    const Read reads[] = {
        {".tags.office | [.tag_id, .name, .parents, .last_used_at, .aliases, .description]",
         R"(["office","office",["area"],500,["job"],"paid"])"},
        {".tags.office.created_at", "null"},
        {".tags.meeting.parents", R"(["office"])"},
        // The old tag was its second parent: the new one comes first.
        {".tags.report.parents", R"(["office","misc"])"},
        {".tags.work.deleted_at != null", "true"},
        {".tags.work.parents", R"(["area"])"},
    };
    for (const Read& c : reads) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(graphJq(QString::fromUtf8(c.filter)), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(jq(QStringLiteral("tag_styles_v2.json"), QStringLiteral(".office")),
              jq(QStringLiteral("tag_styles_v2.json"), QStringLiteral(".work")));
    EXPECT_EQ(jq(QStringLiteral("tag_styles_v2.json"), QStringLiteral(".office.semantic")), QStringLiteral("\"danger\""));

    // Index, stored documents, and the date label kept on the record through a rescan.
    EXPECT_EQ(repo->recordCopy(today)->tags, (QStringList{QStringLiteral("office"), QStringLiteral("Today")}));
    EXPECT_EQ(repo->recordCopy(both)->tags, (QStringList{QStringLiteral("misc"), QStringLiteral("office")}));
    EXPECT_EQ(repo->recordCopy(other)->tags, QStringList{QStringLiteral("misc")});
    EXPECT_EQ(storedTagIds(today), (QStringList{QStringLiteral("Today"), QStringLiteral("office")}));
    EXPECT_EQ(storedTagIds(both), (QStringList{QStringLiteral("misc"), QStringLiteral("office")}));
    for (const EntryPtr& e : entriesFromRecords(runSync(repo->list()), root)) {
        if (noteIdFromPath(e->file()) == today) {
            EXPECT_EQ(e->tags(), (QStringList{QStringLiteral("office"), QStringLiteral("Today")}));
        }
    }
}

TEST_F(TagCenterEditsTest, ARefusedDeleteOfTheOldTagIsReported) {
    store.removeTagFromNotes = [](QString) -> QCoro::Task<TagRemovalResult> {
        TagRemovalResult refused;
        refused.failedCount = 1;
        co_return refused;
    };
    const tag_edits::RenameOutcome r =
        runSync(tag_edits::renameByRecreation(store, QStringLiteral("work"), QStringLiteral("office")));
    EXPECT_EQ(r.kind, tag_edits::RenameOutcome::Kind::renamed);
    EXPECT_FALSE(r.oldBinned);
    EXPECT_EQ(r.message, QStringLiteral("Rename: work → office"));
    EXPECT_EQ(r.errorMessage, QStringLiteral("Delete failed: Related notes are encrypted, unlock first"));
    setInterfaceChinese(true);
    EXPECT_EQ(tag_edits::deleteRefusedText(), QStringLiteral("删除失败：相关笔记已加密，需先解锁"));
    setInterfaceChinese(false);
    // Both tags stay live, and the moved children are stored all the same.
    EXPECT_EQ(graphJq(QStringLiteral(".tags.work.deleted_at")), QStringLiteral("null"));
    EXPECT_EQ(graphJq(QStringLiteral(".tags.office.tag_id")), QStringLiteral("\"office\""));
    EXPECT_EQ(graphJq(QStringLiteral(".tags.meeting.parents")), QStringLiteral(R"(["office"])"));
}

TEST_F(TagCenterEditsTest, SingleMembershipEditsOfferNoDescendantAndRefuseACycle) {
    TagGraph& g = store.graph();
    // meeting sits under work and is not offered; report has work only as
    // its second parent: offered, and refused when checked.
    EXPECT_EQ(tag_edits::membershipCandidates(g, {QStringLiteral("work")}),
              (QStringList{QStringLiteral("area"), QStringLiteral("misc"), QStringLiteral("report")}));
    EXPECT_EQ(tag_edits::membershipRefusal(g, QStringLiteral("work"), QStringLiteral("report")),
              std::optional<QString>(QStringLiteral("Cannot add: would create a cycle")));
    EXPECT_EQ(tag_edits::membershipRefusal(g, QStringLiteral("work"), QStringLiteral("misc")), std::nullopt);

    // Confirming the chosen A, B unchanged gives B, A.
    const QStringList chosen = g.getNode(QStringLiteral("report"))->parents;
    ASSERT_EQ(chosen, (QStringList{QStringLiteral("misc"), QStringLiteral("work")}));
    const tag_edits::MembershipOutcome out =
        runSync(tag_edits::applyMemberships(store, {QStringLiteral("report")}, chosen));
    EXPECT_EQ(graphJq(QStringLiteral(".tags.report.parents")), QStringLiteral(R"(["work","misc"])"));
    EXPECT_EQ(out.message, QStringLiteral("Updated memberships for \"report\" (2)"));
}

TEST_F(TagCenterEditsTest, BatchMembershipClearsAllAndLeavesACycleTargetUntouched) {
    const tag_edits::MembershipOutcome cleared = runSync(tag_edits::applyMemberships(
        store, {QStringLiteral("work"), QStringLiteral("meeting"), QStringLiteral("report")}, {}));
    EXPECT_EQ(cleared.message, QStringLiteral("Membership removed for 3 tag(s)"));
    EXPECT_EQ(graphJq(QStringLiteral("[.tags.work.parents, .tags.meeting.parents, .tags.report.parents]")),
              QStringLiteral("[null,null,null]"));

    // report now sits under misc: choosing it for misc would close a cycle,
    // so misc keeps its parent while meeting moves under report.
    runSync(store.addParent(QStringLiteral("misc"), QStringLiteral("area")));
    runSync(store.addParent(QStringLiteral("report"), QStringLiteral("misc")));
    const tag_edits::MembershipOutcome out = runSync(
        tag_edits::applyMemberships(store, {QStringLiteral("misc"), QStringLiteral("meeting")}, {QStringLiteral("report")}));
    EXPECT_EQ(out.kept, QStringList{QStringLiteral("misc")});
    EXPECT_EQ(out.message, QStringLiteral("Updated memberships for \"misc\" (1); 1 tag(s) kept their memberships: "
                                          "would create a cycle"));
    EXPECT_EQ(graphJq(QStringLiteral(".tags.misc.parents")), QStringLiteral(R"(["area"])"));
    EXPECT_EQ(graphJq(QStringLiteral(".tags.meeting.parents")), QStringLiteral(R"(["report"])"));
}

}  // namespace tag_center_edits_test
