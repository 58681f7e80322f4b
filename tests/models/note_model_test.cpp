#include "models/note_model.h"

#include "services/enc_store/index_record.h"
#include "support/memory_tag_lookup.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// The changes told of one entry (the events name every entry).
struct ChangesOf {
    explicit ChangesOf(const NoteEntry& entry) {
        heard = QObject::connect(&NoteEntryEvents::instance(), &NoteEntryEvents::changed,
                                 [this, of = &entry](const NoteEntry* e) { count += e == of ? 1 : 0; });
    }
    ~ChangesOf() { QObject::disconnect(heard); }
    int count = 0;
    QMetaObject::Connection heard;
};

TagAssignment assignment(const QString& id, TagKind kind = TagKind::static_,
                         TagVisibility visibility = TagVisibility::public_, TagSource source = TagSource::user) {
    TagAssignment a = TagAssignment::userStatic(id, 5);
    a.kind = kind;
    a.visibility = visibility;
    a.source = source;
    return a;
}

QStringList ids(const NoteTags& tags) {
    QStringList out;
    for (const TagAssignment& a : tags.assignments) out << a.tagId;
    return out;
}

}  // namespace

TEST(NoteEntry, IdIsTheFileNameWithoutTheNoteSuffix) {
    const struct {
        const char* file;
        const char* id;
    } cases[] = {
        {"notes/9f.md.enc", "9f"}, {"/v/notes/a.enc", "a"}, {"a.md", "a"},         {"x.tar.enc", "x.tar"},
        {"a.json", "a.json"},      {"C:\\v\\b.md.enc", "b"}, {"a.md.enc.md", "a.md.enc"},
        {"C:\\v\\notes/c.md.enc", "c"}, {"/v/notes\\d.enc", "d"}, {"/v.d/e", "e"}, {"f", "f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(NoteEntry::idFromFile(QString::fromUtf8(c.file)), QString::fromUtf8(c.id));
    }
}

TEST(NoteEntry, ListedFieldsNotifyAndMarkDirtyOnlyWhenTheyChange) {
    NoteEntry e(QStringLiteral("n.md.enc"), NoteMeta(QStringLiteral("A")), QStringLiteral("body"));
    const ChangesOf spy(e);

    e.setTitle(QStringLiteral("A"));
    e.setPinned(false);
    e.setBody(QStringLiteral("body"), 99);
    EXPECT_EQ(spy.count, 0);
    EXPECT_FALSE(e.isDirty());
    EXPECT_FALSE(e.meta().updatedMs.has_value());

    e.setBody(QStringLiteral("new body"), 1234);
    EXPECT_EQ(spy.count, 0) << "a body change is not announced";
    EXPECT_TRUE(e.isDirty());
    EXPECT_EQ(e.meta().updatedMs, 1234);

    e.clearDirty();
    e.setTitle(QStringLiteral("B"));
    e.setPinned(true);
    EXPECT_EQ(spy.count, 2);
    EXPECT_TRUE(e.isDirty());
    EXPECT_EQ(e.title(), QStringLiteral("B"));
}

TEST(NoteEntry, WritingTheTagViewBackIsANoOpOnlyWithoutAssignments) {
    NoteEntry legacy(QStringLiteral("n.md.enc"), NoteMeta(QStringLiteral("t"), {QStringLiteral("a")}), QString());
    const ChangesOf legacySpy(legacy);
    legacy.setTags(legacy.tags());
    EXPECT_EQ(legacySpy.count, 0);
    EXPECT_FALSE(legacy.isDirty());

    NoteMeta meta(QStringLiteral("t"));
    meta.tagsV2 = NoteTags{{assignment(QStringLiteral("a")), assignment(QStringLiteral("b"))}, {}, Json::object()};
    NoteEntry v2(QStringLiteral("n.md.enc"), meta, QString());
    const NoteTags before = *v2.meta().tagsV2;
    const ChangesOf v2Spy(v2);
    v2.setTags(v2.tags());
    EXPECT_EQ(v2Spy.count, 1);
    EXPECT_TRUE(v2.isDirty());
    EXPECT_TRUE(v2.meta().tagsV2->sameAs(before)) << "same names resolve to the same ids";
}

TEST(NoteMeta, TagViewShowsPublicStaticAssignmentsByName) {
    NoteMeta m(QStringLiteral("t"), {QStringLiteral("stale")});
    EXPECT_EQ(m.tags(), QStringList{QStringLiteral("stale")});

    m.tagsV2 = NoteTags{{assignment(QStringLiteral("id1")), assignment(QStringLiteral("dyn"), TagKind::dynamic),
                         assignment(QStringLiteral("secret"), TagKind::static_, TagVisibility::private_),
                         assignment(QStringLiteral("id2"))},
                        {},
                        Json::object()};
    EXPECT_EQ(m.tags(), (QStringList{QStringLiteral("id1"), QStringLiteral("id2")})) << "no tag store: the ids";

    MemoryTagLookup store;
    store.add(QStringLiteral("id1"), QStringLiteral("Reading"));
    EXPECT_EQ(m.tags(), (QStringList{QStringLiteral("Reading"), QStringLiteral("id2")}));
}

TEST(NoteMeta, WritingTagsKeepsAssignmentsInStep) {
    // A dynamic assignment of a written tag becomes a user one; new tags are
    // appended; a shown tag left out is removed.
    NoteMeta m(QStringLiteral("t"));
    m.tagsV2 = NoteTags{{assignment(QStringLiteral("a"), TagKind::dynamic, TagVisibility::public_, TagSource::ai),
                         assignment(QStringLiteral("gone"))},
                        {},
                        Json::object()};
    m.setTags({QStringLiteral("a"), QStringLiteral("b")}, 777);
    EXPECT_EQ(ids(*m.tagsV2), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    for (const TagAssignment& a : m.tagsV2->assignments) {
        EXPECT_TRUE(a.isStatic());
        EXPECT_EQ(a.source, TagSource::user);
        EXPECT_EQ(a.createdAt, 777);
    }
    EXPECT_EQ(m.legacyTags(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// An open note taking the stored tags of another writer: writing its old
// list back afterwards must count as a change.
TEST(NoteMeta, TakingStoredTagsReplacesBothLists) {
    NoteMeta open(QStringLiteral("t"), {QStringLiteral("food")});
    open.tagsV2 = NoteTags{{assignment(QStringLiteral("food"))}, {}, Json::object()};
    NoteMeta stored(QStringLiteral("t"));
    stored.tagsV2 = NoteTags{{assignment(QStringLiteral("secret"), TagKind::static_, TagVisibility::private_)}, {}, Json::object()};
    open.takeTagsOf(stored);
    EXPECT_EQ(open.tags(), QStringList());
    EXPECT_EQ(open.legacyTags(), QStringList()) << "the private tag stays out of the plain list";
    open.setTags({QStringLiteral("food")}, 5);
    EXPECT_EQ(ids(*open.tagsV2), (QStringList{QStringLiteral("secret"), QStringLiteral("food")}));
}

TEST(NoteMeta, WritingTheTagViewBackKeepsPrivateTags) {
    NoteMeta m(QStringLiteral("t"));
    m.tagsV2 = NoteTags{{assignment(QStringLiteral("pub")),
                         assignment(QStringLiteral("secret"), TagKind::static_, TagVisibility::private_)},
                        {},
                        Json::object()};
    QStringList shown = m.tags();
    EXPECT_EQ(shown, QStringList{QStringLiteral("pub")});
    shown << QStringLiteral("new");
    m.setTags(shown, 1);
    EXPECT_EQ(ids(*m.tagsV2), (QStringList{QStringLiteral("pub"), QStringLiteral("secret"), QStringLiteral("new")}));
    EXPECT_EQ(m.tagsV2->assignments[1].visibility, TagVisibility::private_);

    m.setTags({}, 2);
    EXPECT_EQ(ids(*m.tagsV2), QStringList{QStringLiteral("secret")}) << "clearing the view clears only what it showed";
}

TEST(NoteMeta, WrittenNamesResolveThroughTheTagStore) {
    MemoryTagLookup store;
    store.add(QStringLiteral("t-1"), QStringLiteral("Work"));
    NoteMeta m(QStringLiteral("t"));
    m.tagsV2 = NoteTags{{assignment(QStringLiteral("t-1"))}, {}, Json::object()};
    m.setTags({QStringLiteral("Work"), QStringLiteral("Fresh")}, 3);
    EXPECT_EQ(ids(*m.tagsV2), (QStringList{QStringLiteral("t-1"), QStringLiteral("Fresh")}));
    EXPECT_EQ(m.tags(), (QStringList{QStringLiteral("Work"), QStringLiteral("Fresh")}));
    EXPECT_EQ(store.tags.size(), 2) << "an unknown name makes a tag";
}

TEST(NoteMeta, AddAliasSkipsBlanksTheTitleAndKnownAliases) {
    const struct {
        const char* title;
        QStringList aliases;
        const char* add;
        QStringList expected;
    } cases[] = {
        {"old", {}, "  Old  ", {}},
        {"New", {"OLD"}, "  Old ", {"OLD"}},
        {"New", {}, "  Old ", {"Old"}},
        {"New", {}, "   ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.add);
        NoteMeta m(QString::fromUtf8(c.title));
        m.aliases = c.aliases;
        m.addAlias(QString::fromUtf8(c.add));
        EXPECT_EQ(m.aliases, c.expected);
    }
}

TEST(NoteMeta, DueSoonAndOverdueOnlyForTasks) {
    const qint64 now = 1'700'000'000'000;
    const struct {
        NoteKind kind;
        std::optional<qint64> due;
        bool soon;
        bool overdue;
    } cases[] = {
        {NoteKind::task, now, false, false},
        {NoteKind::task, now + 86'400'000, true, false},
        {NoteKind::task, now + 86'400'001, false, false},
        {NoteKind::task, now + 1, true, false},
        {NoteKind::task, now - 1, false, true},
        {NoteKind::task, std::nullopt, false, false},
        {NoteKind::note, now + 10, false, false},
        {NoteKind::project, now - 10, false, false},
    };
    for (const auto& c : cases) {
        NoteMeta m(QStringLiteral("t"));
        m.kind = c.kind;
        m.dueDateMs = c.due;
        SCOPED_TRACE(c.due.value_or(-1) - now);
        EXPECT_EQ(m.isDueSoon(now), c.soon);
        EXPECT_EQ(m.isOverdue(now), c.overdue);
    }
}

TEST(NoteEntry, AListedEntryTakesTheRecordsFieldsAndIsMasked) {
    IndexRecord r = IndexRecord::make(QStringLiteral("abc"), QStringLiteral("diary"), QStringLiteral("T"),
                                      {QStringLiteral("x")}, true, true, false, 10, 20, Json::object());
    r.aliases = {QStringLiteral("al")};
    r.dueDateMs = 30;
    r.reminderMinutesBefore = 15;
    r.remindAtMs = 40;
    r.remindFiredMs = 50;
    r.isDeck = true;
    r.wraps["np"] = Json::object();
    std::shared_ptr<NoteEntry> e = NoteEntry::fromIndexRecord(r, QStringLiteral("/vault"));
    EXPECT_TRUE(e->isMasked());
    EXPECT_EQ(e->text(), QStringLiteral("(Encrypted)"));
    EXPECT_EQ(e->file(), QStringLiteral("/vault/notes/abc.md.enc"));
    EXPECT_EQ(e->id(), QStringLiteral("abc"));
    const NoteMeta& m = e->meta();
    EXPECT_EQ(m.kind, NoteKind::journal);
    EXPECT_EQ(m.tags(), QStringList{QStringLiteral("x")});
    EXPECT_EQ(m.aliases, QStringList{QStringLiteral("al")});
    EXPECT_TRUE(m.pinned && m.hidden && m.hasNp && m.isDeck && m.enc);
    EXPECT_EQ(m.alg, QStringLiteral("aes-gcm"));
    EXPECT_EQ(m.createdMs, 10);
    EXPECT_EQ(m.updatedMs, 20);
    EXPECT_EQ(m.dueDateMs, 30);
    EXPECT_EQ(m.reminderMinutesBefore, 15);
    EXPECT_EQ(m.remindAtMs, 40);
    EXPECT_EQ(m.remindFiredMs, 50);
}

TEST(NoteEntry, AListedEntrysFileIsInTheVaultItIsListedFor) {
    // The notes folder is kept between entries of one listing; another vault,
    // or the same one named by another string, must not get a stale one.
    const IndexRecord r = IndexRecord::make(QStringLiteral("n1"), QStringLiteral("note"), QStringLiteral("T"), {},
                                            false, false, false, 1, 1, Json::object());
    const QString a = QStringLiteral("/vaults/a");
    const struct {
        QString root;
        QString file;
    } cases[] = {
        {a, QStringLiteral("/vaults/a/notes/n1.md.enc")},
        {QStringLiteral("/vaults/b/"), QStringLiteral("/vaults/b/notes/n1.md.enc")},
        {QString(a).append(QStringLiteral("x")).chopped(1), QStringLiteral("/vaults/a/notes/n1.md.enc")},
        {QStringLiteral("/vaults/ab"), QStringLiteral("/vaults/ab/notes/n1.md.enc")},
        {a, QStringLiteral("/vaults/a/notes/n1.md.enc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        EXPECT_EQ(NoteEntry::fromIndexRecord(r, c.root)->file(), c.file);
    }
}

// An entry keeps its id from when it is made, from its record where the
// file names that: whichever way it is made, the id is its file's, and the
// file <vault>/notes/<record id>.md.enc whether it is kept whole or made
// from the id when asked for.
TEST(NoteEntry, AnEntrysIdIsItsFilesWhicheverWayItIsMade) {
    const QString root = QStringLiteral("/vault");
    NoteEntry::dropSpares();
    // Ids whose file names another one: a folder in the id, a suffix the
    // file name loses, and a separator of the other kind.
    const struct {
        QString id;
        QString listed;
    } cases[] = {{"n1", "n1"}, {"sub/n2", "n2"}, {"n3.md", "n3.md"}, {"a\\b", "b"}, {"", ""}};
    for (const auto& [id, listed] : cases) {
        SCOPED_TRACE(id.toStdString());
        const IndexRecord r = IndexRecord::make(id, QStringLiteral("note"), QStringLiteral("T"), {}, false, false,
                                                false, 1, 1, Json::object());
        std::vector<std::shared_ptr<NoteEntry>> made;
        for (const bool ahead : {false, true}) {
            if (ahead) NoteEntry::makeSpares(2);
            made.push_back(NoteEntry::fromIndexRecord(r, root));
            made.push_back(NoteEntry::fromFields(NoteEntry::fieldsFromIndexRecord(r, root)));
        }
        made.push_back(std::make_shared<NoteEntry>(made.front()->file(), NoteMeta(), QString()));
        const QString file = root + QStringLiteral("/notes/") + id + QStringLiteral(".md.enc");
        const IndexRecord otherRecord = IndexRecord::make(id + QStringLiteral("x"), QStringLiteral("note"),
                                                          QStringLiteral("T"), {}, false, false, false, 1, 1, Json::object());
        const std::shared_ptr<NoteEntry> other = NoteEntry::fromIndexRecord(otherRecord, root);
        for (const std::shared_ptr<NoteEntry>& e : made) {
            EXPECT_EQ(e->id(), NoteEntry::idFromFile(e->file()));
            EXPECT_EQ(e->file(), file);
            EXPECT_TRUE(e->isFile(file));
            for (const QString& near : {file.chopped(1), file + QStringLiteral("c"), QString(file).replace(0, 1, u'x'),
                                        QString(file).replace(file.size() - 9, 1, u'#'), QString()}) {
                EXPECT_FALSE(e->isFile(near)) << near.toStdString();
            }
            for (const std::shared_ptr<NoteEntry>& same : made) EXPECT_TRUE(e->sameFile(*same));
            EXPECT_FALSE(e->sameFile(*other));
            EXPECT_FALSE(other->sameFile(*e));
        }
        EXPECT_EQ(made.front()->id(), listed);
    }
    NoteEntry::dropSpares();
}

// Entries made ahead are taken by the listing's thread alone, and one taken
// lists its record exactly as an entry made there and then.
TEST(NoteEntry, EntriesMadeAheadListAsAnyOtherOnTheirThreadOnly) {
    IndexRecord r = IndexRecord::make(QStringLiteral("abc"), QStringLiteral("diary"), QStringLiteral("T"),
                                      {QStringLiteral("x")}, true, false, false, 10, 20, Json::object());
    r.aliases = {QStringLiteral("al")};
    r.dueDateMs = 30;
    const QString root = QStringLiteral("/vault");
    NoteEntry::dropSpares();
    const std::shared_ptr<NoteEntry> made = NoteEntry::fromIndexRecord(r, root);

    NoteEntry::makeSpares(3);
    NoteEntry::makeSpares(2);
    EXPECT_EQ(NoteEntry::spareCount(), 3u);
    const std::shared_ptr<NoteEntry> taken[] = {
        NoteEntry::fromIndexRecord(r, root),
        NoteEntry::fromFields(NoteEntry::fieldsFromIndexRecord(r, root)),
    };
    EXPECT_EQ(NoteEntry::spareCount(), 1u);
    for (const std::shared_ptr<NoteEntry>& e : taken) {
        EXPECT_EQ(e->file(), made->file());
        EXPECT_EQ(e->text(), made->text());
        EXPECT_TRUE(e->isMasked());
        EXPECT_FALSE(e->isDirty());
        EXPECT_TRUE(e->meta().sameAs(made->meta()));
    }

    // Another thread's listing makes its own and leaves these alone.
    std::size_t sparesThere = 1;
    std::shared_ptr<NoteEntry> there;
    std::thread([&] {
        sparesThere = NoteEntry::spareCount();
        there = NoteEntry::fromIndexRecord(r, root);
    }).join();
    EXPECT_EQ(sparesThere, 0u);
    EXPECT_NE(there.get(), made.get());
    EXPECT_EQ(NoteEntry::spareCount(), 1u);

    NoteEntry::dropSpares();
    EXPECT_EQ(NoteEntry::spareCount(), 0u);
    EXPECT_TRUE(NoteEntry::fromIndexRecord(r, root)->meta().sameAs(made->meta()));
}

// A listing's entries share their memory with the others made beside them:
// each must keep its own fields however many are made, and in whatever order
// and on whatever thread the others go.
TEST(NoteEntry, ListedEntriesOutliveTheOthersMadeBesideThem) {
    const QString root = QStringLiteral("/vault");
    auto make = [&root](int i) {
        const IndexRecord r = IndexRecord::make(QStringLiteral("n%1").arg(i), QStringLiteral("note"),
                                                QStringLiteral("T%1").arg(i), {QStringLiteral("t%1").arg(i)}, false,
                                                false, false, i, i, Json::object());
        return NoteEntry::fromIndexRecord(r, root);
    };
    auto intact = [](const std::shared_ptr<NoteEntry>& e, int i) {
        return e->file() == QStringLiteral("/vault/notes/n%1.md.enc").arg(i) && e->title() == QStringLiteral("T%1").arg(i) &&
               e->tags() == QStringList{QStringLiteral("t%1").arg(i)} && e->updatedMs() == i && e->isMasked();
    };
    constexpr int kCount = 300;
    std::vector<std::shared_ptr<NoteEntry>> kept;
    std::vector<std::shared_ptr<NoteEntry>> elsewhere;
    for (int i = 0; i < kCount; ++i) {
        std::shared_ptr<NoteEntry> e = make(i);
        // Odd ones go at once, the slot left empty between two kept ones.
        if (i % 2 == 1) continue;
        (i % 4 == 0 ? kept : elsewhere).push_back(std::move(e));
    }
    // Let go on another thread, as a worker lets go of what it was handed.
    std::thread([dropped = std::move(elsewhere)]() mutable { dropped.clear(); }).join();
    // Made after the others went: in new memory or reused, never over a kept one.
    std::vector<std::shared_ptr<NoteEntry>> later;
    for (int i = kCount; i < kCount + 100; ++i) later.push_back(make(i));
    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_TRUE(intact(kept[k], int(k) * 4)) << k;
    for (std::size_t k = 0; k < later.size(); ++k) EXPECT_TRUE(intact(later[k], kCount + int(k))) << k;
    // Entries made on another thread are as sound, and may be let go here.
    std::vector<std::shared_ptr<NoteEntry>> fromWorker;
    std::thread([&] {
        for (int i = 0; i < 100; ++i) fromWorker.push_back(make(i));
    }).join();
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(intact(fromWorker[std::size_t(i)], i)) << i;
    // The last of a group first, then the rest from the front.
    kept.pop_back();
    kept.erase(kept.begin(), kept.begin() + 10);
    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_TRUE(intact(kept[k], int(k + 10) * 4)) << k;
}

// The rarely set fields are held apart from the metadata: a copy must still
// own them, and comparing must still see each of them.
TEST(NoteMeta, CopiesOwnTheirRarelySetFieldsAndComparingSeesEachOne) {
    NoteMeta full(QStringLiteral("Full"));
    full.headerPresetId = QStringLiteral("classic");
    full.subtitle = QStringLiteral("sub");
    full.authorLine = QStringLiteral("by me");
    full.abstractText = QStringLiteral("short");
    full.coverImageId = QStringLiteral("img_1");
    full.customPresetId = QStringLiteral("mine");
    full.titleAlign = QStringLiteral("center");
    full.taskStatus = QStringLiteral("todo");
    full.taskPriority = QStringLiteral("high");
    full.aiTopic = Json{{"topic", "x"}};
    full.styleOverride.emplace().fontSize = 14.0;
    Decoration sticker;
    sticker.id = QStringLiteral("d1");
    full.decorations = QList<Decoration>{sticker};
    full.pageInkBlobId = QStringLiteral("ink_1");
    full.pageInkAnchors.emplace().insert(7, PageInkAnchor{QStringLiteral("b1"), 2.0});
    full.tagsV2.emplace().assignments << assignment(QStringLiteral("t"));

    const std::pair<const char*, std::function<void(NoteMeta&)>> changes[] = {
        {"header preset", [](NoteMeta& m) { *m.headerPresetId = QStringLiteral("other"); }},
        {"subtitle", [](NoteMeta& m) { m.subtitle->append(QLatin1Char('!')); }},
        {"author line", [](NoteMeta& m) { m.authorLine.reset(); }},
        {"abstract", [](NoteMeta& m) { *m.abstractText = QString(); }},
        {"cover", [](NoteMeta& m) { m.coverImageId = QStringLiteral("img_2"); }},
        {"custom preset", [](NoteMeta& m) { m.customPresetId = std::nullopt; }},
        {"title align", [](NoteMeta& m) { *m.titleAlign = QStringLiteral("left"); }},
        {"task status", [](NoteMeta& m) { *m.taskStatus = QStringLiteral("done"); }},
        {"task priority", [](NoteMeta& m) { m.taskPriority = std::optional<QString>(); }},
        {"ai topic", [](NoteMeta& m) { (*m.aiTopic)["topic"] = "y"; }},
        {"style", [](NoteMeta& m) { m.styleOverride->fontSize = 15.0; }},
        {"decorations", [](NoteMeta& m) { (*m.decorations)[0].locked = true; }},
        {"ink blob", [](NoteMeta& m) { m.pageInkBlobId.reset(); }},
        {"ink anchors", [](NoteMeta& m) { m.pageInkAnchors->insert(8, PageInkAnchor{}); }},
        {"tag assignments", [](NoteMeta& m) { m.tagsV2->assignments.clear(); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        NoteMeta copy = full;
        ASSERT_TRUE(copy.sameAs(full));
        change(copy);
        EXPECT_FALSE(copy.sameAs(full));
        // The original kept its own values.
        EXPECT_EQ(*full.subtitle, QStringLiteral("sub"));
        EXPECT_EQ(full.styleOverride->fontSize, 14.0);
        EXPECT_FALSE((*full.decorations)[0].locked);
        EXPECT_EQ(full.pageInkAnchors->size(), 1);
        EXPECT_EQ(full.tagsV2->assignments.size(), 1);
        EXPECT_EQ((*full.aiTopic)["topic"], "x");
    }
}
