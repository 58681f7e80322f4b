#include "core/tags/tag_domains.h"
#include "core/tags/tag_service.h"
#include "core/tags/tag_style_presets.h"
#include "models/tag_clock.h"
#include "support/coro.h"
#include "utils/errors.h"

#include "memory_tag_files.h"
#include "tag_test_util.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        processEventsOrSleep();
    }
    return true;
}

QList<TagUpdateEvent> updatesOf(const QSignalSpy& spy) {
    QList<TagUpdateEvent> out;
    for (const QList<QVariant>& args : spy) out.append(args.at(0).value<TagUpdateEvent>());
    return out;
}

class TagStoreTest : public ::testing::Test {
protected:
    void SetUp() override { store.setDomainService(&domains); }

    void loadMemory() { runSync(store.loadWithFiles(files.functions())); }

    TagDomainService domains;
    TagServiceV2 store;
    MemoryTagFiles files;
};

class TagStoreFolderTest : public TagStoreTest {
protected:
    QString path(const QString& name) const { return QDir(vault.path()).filePath(name); }
    void load() { runSync(store.loadForVault(vault.path())); }
    QStringList entries() const { return QDir(vault.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir vault;
};

}  // namespace

// ---------------------------------------------------------------- files

TEST_F(TagStoreFolderTest, EmptyVaultWritesNothingUntilTheFirstChange) {
    load();
    EXPECT_TRUE(store.isLoaded());
    EXPECT_TRUE(entries().isEmpty());
    runSync(store.createTag("Alpha", "alpha"));
    EXPECT_EQ(entries(), (QStringList{"tag_graph_v2.json", "tag_styles_v2.json"}));
    const QByteArray graph = readFile(path("tag_graph_v2.json"));
    EXPECT_TRUE(graph.startsWith(R"({"version":3,"tags":{"alpha":{"tag_id":"alpha","name":"Alpha","created_at":)"));
    EXPECT_TRUE(graph.endsWith(R"(}},"inference_version":1})"));
    EXPECT_EQ(readFile(path("tag_styles_v2.json")), QByteArray("{}"));
}

TEST_F(TagStoreFolderTest, FilesRoundTripByteForByte) {
    const QByteArray graph = R"({"version":3,"tags":{"z":{"tag_id":"z","name":"Zed","parents":["a"],"aliases":["zz"]},)"
                             R"("a":{"tag_id":"a","name":"A","created_at":5,"deleted_at":9}},"blocked_edges":["z::q"],)"
                             R"("suppressed_edges":{"q::z":4},"allowed_super_parents":["a"],"inference_version":1})";
    const QByteArray styles =
        R"({"z":{"semantic":"work","variant":"filled"},"a":{"color_hex":"#112233","variant":"soft"}})";
    const QByteArray cache =
        R"({"cache_version":1,"total_notes":12,"tag_counts":{"z":6,"a":9},"co_counts":{"a::z":5},)"
        R"("inferred_parents":{"z":[{"parent_id":"a","support":5,"child_total":6,"parent_total":9,"contain":0.75,)"
        R"("reverse":0.5454545454545454,"asym":0.20454545454545459,"lift":1.1111111111111112,"score":0.1,"state":"active"}]},)"
        R"("primary_states":{"z":{"current":null,"pending":"a","pending_count":1,"last_switch_ms":0}},)"
        R"("edge_state_records":{"z::a":{"state":"active","consecutive_count":0,"last_transition_ms":77}}})";
    writeFile(path("tag_graph_v2.json"), graph);
    writeFile(path("tag_styles_v2.json"), styles);
    writeFile(path("tag_inference_cache.json"), cache);
    load();
    EXPECT_EQ(store.getTag("z")->name, "Zed");
    EXPECT_EQ(store.graph().getEffectiveParent("z"), QString("a")) << "the imported cache places inferred parents";

    runSync(store.saveStyles());
    runSync(store.saveInferenceCache());
    EXPECT_EQ(readFile(path("tag_graph_v2.json")), graph);
    EXPECT_EQ(readFile(path("tag_styles_v2.json")), styles);
    EXPECT_EQ(readFile(path("tag_inference_cache.json")), cache);
}

TEST_F(TagStoreFolderTest, SuggestionsAndUsageFilesKeepTheirShape) {
    writeFile(
        path("tag_suggestions.json"),
        R"({"suggestions":{"n1":[{"tag_id":"t","confidence":0.7,"reason":"because","state":"accepted","proposed_at":3}]},)"
        R"("rejections":{}})");
    writeFile(path("tag_usage.json"), R"({"counts":{"b":2,"a":1},"recent":["a","b"]})");
    load();
    EXPECT_EQ(store.allSuggestions("n1").first().evidence, QString("because"));
    EXPECT_EQ(store.getRecentTags(5), (QStringList{"a", "b"}));

    store.recordTagUsage("b");
    ASSERT_TRUE(waitUntil([&] { return readFile(path("tag_usage.json")).contains("\"b\":3"); }));
    EXPECT_EQ(readFile(path("tag_usage.json")), QByteArray(R"({"counts":{"b":3,"a":1},"recent":["b","a"]})"));

    TagSuggestion s;
    s.tagId = "u";
    s.confidence = 0.5;
    s.proposedAt = 10;
    store.processSuggestion("n1", s);
    ASSERT_TRUE(waitUntil([&] { return readFile(path("tag_suggestions.json")).contains("\"u\""); }));
    EXPECT_EQ(
        readFile(path("tag_suggestions.json")),
        QByteArray(R"({"suggestions":{"n1":[{"tag_id":"t","confidence":0.7,"evidence":"because","state":"accepted",)"
                   R"("proposed_at":3,"reason":"because"},{"tag_id":"u","confidence":0.5,"state":"proposed",)"
                   R"("proposed_at":10}]},"rejections":{}})"));
}

TEST_F(TagStoreFolderTest, UnreadableGraphIsKeptAsideAndStylesStillLoad) {
    writeFile(path("tag_graph_v2.json"), "{\"version\":3,\"tags\":{\"a\":");
    writeFile(path("tag_styles_v2.json"), R"({"a":{"semantic":"danger","variant":"soft"}})");
    load();
    EXPECT_TRUE(store.graph().allNodes().isEmpty());
    EXPECT_EQ(store.getStyle("a").semantic, SemanticColor::danger) << "a damaged graph must not leave styles unread";

    runSync(store.createTag("B", "b"));
    const QStringList aside = QDir(vault.path()).entryList({"tag_graph_v2.json.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(path(aside.first())), QByteArray("{\"version\":3,\"tags\":{\"a\":"));
    EXPECT_TRUE(readFile(path("tag_graph_v2.json")).contains("\"b\""));
    EXPECT_TRUE(readFile(path("tag_styles_v2.json")).contains("danger")) << "the styles survive the next save";
}

TEST_F(TagStoreFolderTest, WrongTypesInUsageAreKeptAsideToo) {
    writeFile(path("tag_usage.json"), R"({"counts":{"a":1,"b":"two"},"recent":[]})");
    load();
    EXPECT_EQ(store.getTagUsageCount("a"), 1) << "what was read before the failure stays";
    store.recordTagUsage("c");
    ASSERT_TRUE(waitUntil([&] { return readFile(path("tag_usage.json")).contains("\"c\""); }));
    const QStringList aside = QDir(vault.path()).entryList({"tag_usage.json.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(readFile(path(aside.first())).contains("\"two\""));
}

TEST_F(TagStoreFolderTest, LegacyStylesMigrateOnce) {
    writeFile(path("tag_styles.json"), R"({"Work":{"color":"#FF0000","filled":false},"Old":"skip"})");
    writeFile(path("tag_graph_v2.json"),
              R"({"version":3,"tags":{"Old":{"tag_id":"Old","name":"Old","deleted_at":1}}})");
    load();
    EXPECT_EQ(store.getTag("Work")->name, "Work");
    EXPECT_TRUE(store.getTag("Old")->isDeleted()) << "a recycled tag of that id is left as it is";
    EXPECT_EQ(store.tagStyles().keys(), QStringList{"Work"});
    EXPECT_EQ(store.getStyle("Work").variant, PillVariant::outlined);
    EXPECT_TRUE(QFile::exists(path("tag_styles_v2.json")));
    EXPECT_TRUE(QFile::exists(path("tag_styles.json")));

    TagServiceV2 again;
    TagDomainService otherDomains;
    again.setDomainService(&otherDomains);
    runSync(again.setStyle("x", TagStyle()));  // no vault yet: nothing written
    runSync(again.loadForVault(vault.path()));
    EXPECT_EQ(again.tagStyles().keys(), QStringList{"Work"});
}

// ---------------------------------------------------------------- saves and events

TEST_F(TagStoreTest, FailedSaveIsReportedAndNotAnnounced) {
    loadMemory();
    QSignalSpy updates(&store, &TagServiceV2::updates);
    QSignalSpy failed(&store, &TagServiceV2::saveFailed);
    files.state->failingKeys.insert("tag_graph_v2");
    EXPECT_THROW(runSync(store.setStyle("a", TagStyle())), IoError);
    EXPECT_THROW(runSync(store.createTag("A", "a")), IoError);
    QCoreApplication::processEvents();
    EXPECT_EQ(updates.count(), 0);
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.first().at(0).toString(), "tag_graph_v2");
    EXPECT_EQ(files.writes("tag_styles_v2"), 0) << "a failed graph write leaves the styles unwritten";

    files.state->failingKeys.clear();
    runSync(store.saveStyles());
    EXPECT_TRUE(files.file("tag_graph_v2").contains("\"a\"")) << "the next save writes the whole state again";
}

TEST_F(TagStoreTest, EventsArriveAfterThePostingCodeAndInOrder) {
    loadMemory();
    QSignalSpy updates(&store, &TagServiceV2::updates);
    QSignalSpy notes(&store, &TagServiceV2::tagsChanged);
    store.notifyTagsChanged({"note1", TagsChangedEvent::hashOf({"b", "a"}), TagsChangedEvent::hashOf({"a"}), 42});
    EXPECT_EQ(notes.count(), 0) << "delivery is asynchronous";
    QCoreApplication::processEvents();
    ASSERT_EQ(notes.count(), 1);
    EXPECT_EQ(notes.first().at(0).value<TagsChangedEvent>().noteId, "note1");
    EXPECT_EQ(updatesOf(updates), QList<TagUpdateEvent>{TagUpdateEvent::tagUpdated("note1")});
    EXPECT_EQ(TagsChangedEvent::hashOf({"b", "a"}), TagsChangedEvent::hashOf({"a", "b"}));
    EXPECT_NE(TagsChangedEvent::hashOf({"a"}), TagsChangedEvent::hashOf({"a", "b"}));

    updates.clear();
    runSync(store.createTag("A", "a"));
    runSync(store.createTag("B", "b", {"a"}));
    EXPECT_EQ(updates.count(), 0) << "nothing is delivered while the posting code runs";
    runSync(store.renameTag("b", "Bee"));
    runSync(store.setStyle("b", TagStyle()));
    QCoreApplication::processEvents();
    EXPECT_EQ(updatesOf(updates),
              (QList<TagUpdateEvent>{TagUpdateEvent::tagCreated("a"), TagUpdateEvent::tagCreated("b"),
                                     TagUpdateEvent::tagUpdated("b"), TagUpdateEvent::styleUpdated("b")}));
    EXPECT_EQ(describe(TagUpdateType::styleUpdated), "TagUpdateType.styleUpdated");
}

TEST_F(TagStoreTest, BatchWritesGraphAndStylesOnceAtTheEnd) {
    loadMemory();
    store.beginBatch();
    runSync(store.endBatch());
    EXPECT_EQ(files.totalWrites(), 0) << "a batch without changes writes nothing";

    store.beginBatch();
    runSync(store.createTag("A", "a"));
    runSync(store.createTag("B", "b"));
    store.ensureTagSync("c");
    EXPECT_EQ(files.totalWrites(), 0);
    runSync(store.endBatch());
    EXPECT_EQ(files.writes("tag_graph_v2"), 1);
    EXPECT_EQ(files.writes("tag_styles_v2"), 1);
    EXPECT_TRUE(files.file("tag_graph_v2").contains("\"c\""));
}

// ---------------------------------------------------------------- operations

TEST_F(TagStoreTest, TextToIdNeverTakesOverAnExistingTag) {
    loadMemory();
    runSync(store.createTag("Work", "work"));
    EXPECT_EQ(store.ensureTagSync("Work"), "work");
    EXPECT_EQ(store.resolveOrCreateTagId("WORK"), "work");
    EXPECT_EQ(store.ensureTagSync("WORK"), "WORK") << "exact names only";

    runSync(store.renameTag("work", "Job"));
    const QString id = store.ensureTagSync("work");
    EXPECT_EQ(id, "work_2");
    EXPECT_EQ(store.getTag("work")->name, "Job") << "the renamed tag keeps its id and name";
    EXPECT_EQ(store.getTag("work_2")->name, "work");

    runSync(store.createTag("old", "old"));
    runSync(store.createTag("child", "child", {"old"}));
    ASSERT_TRUE(runSync(store.deleteTag("old")));
    EXPECT_EQ(store.resolveOrCreateTagId("Old"), "Old");
    EXPECT_EQ(store.ensureTagSync("old"), "old_2");
    EXPECT_TRUE(store.getTag("old")->isDeleted()) << "the recycled tag stays restorable";
    EXPECT_EQ(store.getTag("child")->parents, QStringList{"old"});

    EXPECT_THROW(runSync(store.createTag("again", "old")), ArgumentError);
    EXPECT_TRUE(store.getTag("old")->isDeleted());
    EXPECT_THROW(runSync(store.createTag("x", "x", {"missing"})), ArgumentError);
    EXPECT_FALSE(store.getTag("x"));
}

TEST_F(TagStoreTest, CreateTagFailsWhileTheGraphHoldsACycle) {
    files.state->files.insert("tag_graph_v2", R"({"version":3,"tags":{
        "x":{"tag_id":"x","name":"x","parents":["y"]},"y":{"tag_id":"y","name":"y","parents":["x"]}}})");
    loadMemory();
    try {
        runSync(store.createTag("New", "new"));
        FAIL() << "expected a cycle error";
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), "Creating tag would cause cycle: [x, y, x]");
    }
    EXPECT_FALSE(store.getTag("new"));
}

TEST_F(TagStoreTest, ParentOperationsRefuseCyclesWithoutSaving) {
    loadMemory();
    runSync(store.createTag("A", "a"));
    runSync(store.createTag("B", "b", {"a"}));
    const int writes = files.totalWrites();
    try {
        runSync(store.addParent("a", "b"));
        FAIL();
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), QString("Cycle detected: a \u2192 b \u2192 a"));
    }
    EXPECT_EQ(files.totalWrites(), writes);
    EXPECT_THROW(runSync(store.addParent("ghost", "a")), StateError);
    runSync(store.addParent("b", "a"));
    EXPECT_EQ(store.getParents("b"), QStringList{"a"});
}

TEST_F(TagStoreTest, DeleteFollowsTheNoteRemover) {
    loadMemory();
    runSync(store.createTag("A", "a"));
    EXPECT_TRUE(runSync(store.deleteTag("a"))) << "no remover installed yet";
    runSync(store.restoreTag("a"));
    EXPECT_FALSE(store.getTag("a")->isDeleted());

    QStringList asked;
    store.removeTagFromNotes = [&asked](QString id) -> QCoro::Task<TagRemovalResult> {
        asked.append(id);
        co_return TagRemovalResult{2, 1};
    };
    EXPECT_FALSE(runSync(store.deleteTag("a")));
    EXPECT_FALSE(store.getTag("a")->isDeleted());
    EXPECT_TRUE(runSync(store.deleteTag("a", true)));
    EXPECT_TRUE(store.getTag("a")->isDeleted());
    EXPECT_EQ(asked, (QStringList{"a", "a"}));
}

TEST_F(TagStoreTest, PermanentDeletionAndTheRecycleBin) {
    loadMemory();
    runSync(store.createTag("A", "a"));
    runSync(store.setStyle("a", TagStyle::fromSemantic(SemanticColor::danger)));
    QCoreApplication::processEvents();
    QSignalSpy updates(&store, &TagServiceV2::updates);
    runSync(store.permanentlyDeleteTag("a"));
    EXPECT_TRUE(store.getTag("a")) << "a live tag stays";
    EXPECT_TRUE(store.tagStyles().isEmpty()) << "its style goes";

    const int writes = files.writes("tag_graph_v2");
    runSync(store.emptyRecycleBin());
    EXPECT_EQ(files.writes("tag_graph_v2"), writes + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(updatesOf(updates), QList<TagUpdateEvent>{TagUpdateEvent::tagDeleted("a")});

    updates.clear();
    runSync(store.createTag("B", "b"));
    runSync(store.deleteTag("a"));
    runSync(store.deleteTag("b"));
    QCoreApplication::processEvents();
    updates.clear();
    runSync(store.emptyRecycleBin());
    QCoreApplication::processEvents();
    EXPECT_EQ(updatesOf(updates),
              (QList<TagUpdateEvent>{TagUpdateEvent::tagDeleted("a"), TagUpdateEvent::tagDeleted("b")}));
    EXPECT_TRUE(store.graph().allNodes().isEmpty());
}

TEST_F(TagStoreTest, InferenceRunsSaveTheCacheAndConfirmationsAreChecked) {
    tag_clock::ManualClock clock(1'700'000'000'000);
    loadMemory();
    runSync(store.createTag("P", "P"));
    runSync(store.createTag("C", "C"));
    OrderedMap<QString, QStringList> notes;
    for (int i = 1; i <= 10; ++i) {
        QStringList tags;
        if (i <= 8) tags << "P";
        if (i <= 5) tags << "C";
        notes.insert(QStringLiteral("n%1").arg(i), tags);
    }
    store.inferHierarchyFromNotes(notes);
    EXPECT_EQ(store.pendingInferredCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return files.writes("tag_inference_cache") == 1; }));
    EXPECT_TRUE(files.file("tag_inference_cache").startsWith(R"({"cache_version":1,"total_notes":10,)"));

    runSync(store.addParent("P", "C"));
    EXPECT_THROW(runSync(store.confirmInferredEdge("C", "P")), StateError);
    runSync(store.removeParent("P", "C"));
    runSync(store.confirmInferredEdge("C", "P"));
    EXPECT_EQ(store.getParents("C"), QStringList{"P"});
    EXPECT_EQ(files.writes("tag_inference_cache"), 2);
}

TEST_F(TagStoreTest, UsageCountsAndRecentTags) {
    loadMemory();
    for (int i = 0; i < 51; ++i) store.recordTagUsage(QStringLiteral("t%1").arg(i));
    store.recordTagUsage("t50");
    store.recordTagUsage("");
    EXPECT_EQ(store.getRecentTags(100).size(), 50);
    EXPECT_EQ(store.getRecentTags(2), (QStringList{"t50", "t49"}));
    EXPECT_EQ(store.getTagUsageCount("t0"), 1);
    EXPECT_EQ(store.getTagUsageCount("t50"), 2);
    EXPECT_EQ(store.getHotTags(1), QStringList{"t50"});
    EXPECT_EQ(store.getHotTags(100).size(), 51);
}

TEST_F(TagStoreTest, RecentlyUsedTagsAreLiveTagsByLastUse) {
    tag_clock::ManualClock clock(1'000);
    loadMemory();
    for (const char* id : {"a", "b", "c"}) runSync(store.createTag(id, id));
    runSync(store.markTagUsed("a"));
    clock.advance(10);
    runSync(store.markTagUsed("b"));
    clock.advance(10);
    runSync(store.markTagUsed("c"));
    runSync(store.deleteTag("c"));
    runSync(store.markTagUsed("ghost"));
    QStringList ids;
    for (const TagNodePtr& n : store.getRecentlyUsedTags()) ids << n->tagId;
    EXPECT_EQ(ids, (QStringList{"b", "a"}));
}

TEST_F(TagStoreTest, StyleOfATagLooksAtItsFirstParentOnly) {
    loadMemory();
    TagStyle inheriting = TagStyle::fromSemantic(SemanticColor::finance);
    inheriting.dynamic = DynamicStyle{std::nullopt, std::nullopt, HierarchyStyle{}};
    runSync(store.createTag("Root", "root"));
    runSync(store.createTag("Other", "other"));
    runSync(store.setStyle("root", inheriting));
    runSync(store.createTag("misc", "first", {"root"}));
    runSync(store.createTag("misc", "second", {"other", "root"}));
    EXPECT_EQ(store.getStyle("first"), inheriting);
    EXPECT_EQ(store.getStyle("second"), SmartPresets::suggestForName("misc"));
    EXPECT_EQ(store.getStyle("nobody"), SmartPresets::suggestForName("nobody"));
}

TEST_F(TagStoreTest, NoteCountsSkipUnreadableNotes) {
    loadMemory();
    const QList<TaggedNote> notes = {
        {"a.md",
         [] {
             return QStringList{"x", "y"};
         }},
        {"b.md", []() -> QStringList { throw TypeError("damaged"); }},
        {"c.md", [] { return QStringList{"y"}; }},
    };
    const OrderedMap<QString, int> counts = store.getTagNoteCounts(notes);
    EXPECT_EQ(counts.keys(), (QStringList{"x", "y"}));
    EXPECT_EQ(counts.value("y"), 2);
}

TEST_F(TagStoreTest, ColourTextsParseLikeTheTagTree) {
    struct Case {
        const char* text;
        QRgb rgba;
    };
    const Case cases[] = {
        {"#ff8800", 0xFFFF8800}, {"80112233", 0x80112233}, {"#zz", 0xFF9E9E9E}, {"", 0xFF9E9E9E}, {"abc", 0x00000ABC}};
    for (const Case& c : cases) EXPECT_EQ(TagServiceV2::parseHex(c.text).rgba(), c.rgba) << c.text;
}

// ---------------------------------------------------------------- vault switch

TEST_F(TagStoreTest, SwitchingVaultsLeavesNothingOfThePreviousOne) {
    files.state->files.insert("tag_suggestions",
                              R"({"suggestions":{"n":[{"tag_id":"t","confidence":0.9}]},"rejections":{"n":{"u":1}}})");
    files.state->files.insert("tag_usage", R"({"counts":{"t":3},"recent":["t"]})");
    files.state->files.insert("tag_domains", R"({"version":1,"domains":[{"id":"d","tagIds":["t"]}]})");
    files.state->files.insert("tag_graph_v2", R"({"version":3,"tags":{"t":{"tag_id":"t","name":"t"}}})");
    tag_clock::ManualClock clock(2);
    loadMemory();
    ASSERT_TRUE(domains.hasDomains());
    ASSERT_EQ(store.getPendingSuggestions("n").size(), 1);
    ASSERT_TRUE(store.rejectionTime("n", "u"));

    QSignalSpy switched(&store, &TagServiceV2::vaultChanged);
    MemoryTagFiles other;
    runSync(store.loadWithFiles(other.functions()));
    EXPECT_EQ(switched.count(), 1);
    EXPECT_FALSE(domains.hasDomains());
    EXPECT_TRUE(store.getPendingSuggestions("n").isEmpty());
    EXPECT_FALSE(store.rejectionTime("n", "u"));
    EXPECT_EQ(store.getTagUsageCount("t"), 0);
    EXPECT_TRUE(store.getRecentTags(10).isEmpty());
    EXPECT_FALSE(store.getTag("t"));

    store.unloadVault();
    EXPECT_EQ(switched.count(), 2);
    runSync(store.createTag("x", "x"));
    EXPECT_EQ(other.totalWrites(), 0) << "a closed vault's files are not written";
}

TEST_F(TagStoreTest, InferenceCacheOfVersionZeroIsIgnored) {
    files.state->files.insert("tag_inference_cache", R"({"cache_version":0,"total_notes":10,"tag_counts":{"a":4}})");
    loadMemory();
    EXPECT_TRUE(store.graph().tagCounts().isEmpty());
    EXPECT_FALSE(store.graph().inferenceReady());
}

TEST_F(TagStoreTest, RefusedParentsReadInBothLanguages) {
    loadMemory();
    runSync(store.createTag("A", "a"));
    try {
        runSync(store.addParent("a", "a"));
        FAIL();
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), QString("Cycle detected: a \u2192 a"));
        EXPECT_EQ(e.zh(), QString("检测到循环：a \u2192 a"));
    }
    try {
        runSync(store.addParent("a", "nope"));
        FAIL();
    } catch (const StateError& e) {
        EXPECT_EQ(e.zh(), QString("未找到父标签：nope"));
    }
}
