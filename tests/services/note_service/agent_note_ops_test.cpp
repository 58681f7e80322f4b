#include "primary_save_fixture.h"
#include "support/memory_tag_lookup.h"
#include "support/json_text.h"

namespace agent_note_ops_test {

using namespace save_test;

class AgentOpsTest : public PrimarySaveTest {
protected:
    Json meta(EncryptedRepo& repo, const QString& id) { return (*runSync(repo.readPrimaryJson(id)))["meta"]; }
    QStringList rootTexts(EncryptedRepo& repo, const QString& id) {
        const Json doc = (*runSync(repo.readPrimaryJson(id)))["doc"];
        QStringList out;
        for (const Json& b : doc["root"]) out << json::toQ(doc["blocks"][b.get<std::string>()]["content"]["text"].get<std::string>());
        return out;
    }
    MemoryTagLookup tags;
};

TEST_F(AgentOpsTest, CreateCleansInputsAndBuildsTheOverrides) {
    auto repo = open(QStringLiteral("pw"));
    clock->setMs(QDateTime(QDate(2025, 3, 7), QTime(9, 5)).toMSecsSinceEpoch());

    NoteService::ApiCreateOptions o;
    o.content = QStringLiteral("First paragraph\n\nSecond");
    o.dueDate = QStringLiteral("not a date");
    o.paperStyle = QStringLiteral("grid");
    o.subtitle = QStringLiteral("  <b>Sub</b> ");
    const QString longTag = QString(95, QLatin1Char('x')) + QStringLiteral("<i>tail-beyond-the-limit</i>") + QString(30, QLatin1Char('y'));
    const Json made = runSync(store->apiCreateNote(QStringList{longTag, QStringLiteral("<br>")}, std::nullopt, o));
    EXPECT_EQ(made["title"], "2025-03-07 09:05");
    EXPECT_EQ(made["kind"], "journal");
    ASSERT_EQ(made["tags"].size(), 1u) << "a markup-only tag is dropped";
    EXPECT_EQ(made["tags"][0]["id"], json::toStd(QString(95, QLatin1Char('x')) + QStringLiteral("ta")))
        << "cut to 100 before the markup is removed";

    const QString id = json::toQ(made["id"].get<std::string>());
    const Json m = meta(*repo, id);
    EXPECT_FALSE(m.contains("pinned") && m["pinned"] == true);
    EXPECT_FALSE(m.contains("dueDateMs"));
    EXPECT_EQ(m["subtitle"], "Sub");
    EXPECT_EQ(m["style_override"], parseJson(R"({"paper_style":"grid"})"));
    EXPECT_EQ(rootTexts(*repo, id), (QStringList{QStringLiteral("First paragraph"), QStringLiteral("Second")}));

    const Json markupTitle = runSync(store->apiCreateNote(std::nullopt, QStringLiteral("<b></b>")));
    EXPECT_EQ(markupTitle["title"], "");

    NoteService::ApiCreateOptions pinned;
    pinned.pinned = true;
    pinned.dueDate = QStringLiteral("2025-04-01T10:00:00");
    const Json p = runSync(store->apiCreateNote(std::nullopt, QStringLiteral("Task"), pinned));
    const Json pm = meta(*repo, json::toQ(p["id"].get<std::string>()));
    EXPECT_EQ(pm["pinned"], true);
    EXPECT_EQ(pm["dueDateMs"], QDateTime(QDate(2025, 4, 1), QTime(10, 0)).toMSecsSinceEpoch());
}

TEST_F(AgentOpsTest, CreationNeedsAnUnlockedVault) {
    auto locked = makeRepo();
    try {
        runSync(store->apiCreateNote(std::nullopt, QStringLiteral("x")));
        FAIL() << "expected a state error";
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("Vault not unlocked"));
    }
    EXPECT_THROW(runSync(store->apiCreateNoteBatch(Json::array())), StateError);
}

TEST_F(AgentOpsTest, BatchReportsEveryNoteInOrderAndSavesTheIndexOnce) {
    auto repo = open(QStringLiteral("pw"));
    Json notes = Json::array();
    for (int i = 1; i <= 10; ++i) {
        Json n = Json::object();
        n["title"] = json::toStd(QStringLiteral("Note %1").arg(i));
        n["content"] = json::toStd(QStringLiteral("Body %1").arg(i));
        n["tags"] = Json::array({"batch"});
        if (i == 3) n["pinned"] = "yes";  // wrong type: this note alone fails
        notes.push_back(n);
    }
    const Json out = runSync(store->apiCreateNoteBatch(notes));
    ASSERT_EQ(out["results"].size(), 10u);
    EXPECT_EQ(out["successCount"], 9);
    EXPECT_EQ(out["results"][2]["status"], 500);
    EXPECT_EQ(out["results"][2]["title"], "Note 3");
    for (int i : {0, 1, 3, 9}) {
        const Json& r = out["results"][i];
        EXPECT_EQ(r["status"], 201);
        EXPECT_EQ(r["title"], json::toStd(QStringLiteral("Note %1").arg(i + 1)));
        const QString id = json::toQ(r["id"].get<std::string>());
        EXPECT_FALSE(repo->isPendingInsert(id)) << "the index was saved";
        EXPECT_EQ(rootTexts(*repo, id), QStringList{QStringLiteral("Body %1").arg(i + 1)});
        const Json m = meta(*repo, id);
        EXPECT_EQ(m["kind"], "journal");
        EXPECT_EQ(m.back(), Json::object()) << "\"flags\" comes last";
    }
    const Json index = indexDocument(*repo);
    EXPECT_NE(jsonText(index).find(out["results"][9]["id"].get<std::string>()), std::string::npos);

    // Every note failing writes no index.
    const QByteArray before = read(QStringLiteral("index.json.enc"));
    const Json bad = runSync(store->apiCreateNoteBatch(parseJson(R"([{"kind":1},{"dropCap":"x"}])")));
    EXPECT_EQ(bad["successCount"], 0);
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), before);

    // A wrong "title" or "tags" refuses the batch before any tag is made.
    const int tagCount = tags.tags.size();
    EXPECT_THROW(runSync(store->apiCreateNoteBatch(parseJson(R"([{"tags":["fresh"]},{"title":5}])"))), TypeError);
    EXPECT_THROW(runSync(store->apiCreateNoteBatch(parseJson(R"([{"tags":"fresh"}])"))), TypeError);
    EXPECT_EQ(tags.tags.size(), tagCount);
}

TEST_F(AgentOpsTest, AppendPrependAndReplaceChangeTheBlocks) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    Json two = blockDoc(QStringLiteral("a"), QStringLiteral("a"));
    two["root"].push_back("b");
    two["blocks"]["b"] = primary_note::textBlock(QStringLiteral("b"), QStringLiteral("paragraph"), QStringLiteral("b"));
    runSync(store->writePrimaryJsonSilent(two, entry, id));

    runSync(store->apiPrependToNote(QStringLiteral("new1\n\nnew2"), id));
    EXPECT_EQ(rootTexts(*repo, id), (QStringList{"new1", "new2", "a", "b"}));
    runSync(store->apiAppendToNote(QStringLiteral("end"), id));
    EXPECT_EQ(rootTexts(*repo, id), (QStringList{"new1", "new2", "a", "b", "end"}));
    runSync(store->apiReplaceContent(QStringLiteral("only"), id));
    EXPECT_EQ(rootTexts(*repo, id), QStringList{"only"});
    EXPECT_EQ((*runSync(repo->readPrimaryJson(id)))["doc"].size(), 3u) << "replace keeps payload_kind";

    // A document without "doc" gets root and blocks only.
    Json bare = *runSync(repo->readPrimaryJson(id));
    bare.erase("doc");
    runSync(repo->writePrimaryJson(id, bare));
    runSync(store->apiAppendToNote(QStringLiteral("x"), id));
    const Json doc = (*runSync(repo->readPrimaryJson(id)))["doc"];
    EXPECT_EQ(doc.size(), 2u);
    EXPECT_TRUE(doc.contains("root") && doc.contains("blocks"));

    try {
        runSync(store->apiAppendToNote(QStringLiteral("x"), QStringLiteral("missing-note")));
        FAIL();
    } catch (const AppError& e) {
        SUCCEED() << e.en().toStdString();
    }
}

TEST_F(AgentOpsTest, AnOutsideEditIsNeverOverwrittenByThePendingEditorSave) {
    auto repo = open(QStringLiteral("pw"));
    auto entry = newNote(*repo);
    const QString id = entry->id();
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("typed")), entry, id);
    const std::optional<Json> cachedBefore = runSync(store->tryReadPrimaryJson(id));

    runSync(store->apiAppendToNote(QStringLiteral("from agent"), id));
    EXPECT_FALSE(store->hasPendingPrimaryJson(id));
    EXPECT_EQ(rootTexts(*repo, id), (QStringList{"typed", "from agent"})) << "the editor's edit went first";
    EXPECT_EQ(firstText(runSync(store->tryReadPrimaryJson(id))), QStringLiteral("typed"));
    EXPECT_EQ(runSync(store->tryReadPrimaryJson(id))->at("doc").at("root").size(), 2u) << "no stale cache";

    advance(10'000);
    settle();
    EXPECT_EQ(rootTexts(*repo, id), (QStringList{"typed", "from agent"}));

    // The editor saving the same document again after the outside edit is written, not hash-skipped.
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("typed")), entry, id);
    runSync(store->flushPrimaryJson(id));
    EXPECT_EQ(rootTexts(*repo, id), QStringList{"typed"});
}

TEST_F(AgentOpsTest, DeckNotesAndDeckData) {
    auto repo = open(QStringLiteral("pw"));
    const QString id = runSync(store->apiCreateDeckNote(parseJson(R"({"slides":[1]})"), QStringLiteral("Deck")));
    EXPECT_TRUE(repo->recordCopy(id)->isDeck);
    EXPECT_TRUE(runSync(store->updateDeckData(parseJson(R"({"slides":[2]})"), id)));
    const Json doc = (*runSync(repo->readPrimaryJson(id)))["doc"];
    bool found = false;
    for (auto it = doc["blocks"].begin(); it != doc["blocks"].end(); ++it) {
        if (it.value()["type"] == "deck") {
            EXPECT_EQ(it.value()["content"]["deck_data"], parseJson(R"({"slides":[2]})"));
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(runSync(store->updateDeckData(Json::object(), QStringLiteral("missing"))));

    const QString canvas = runSync(store->apiCreateCanvasNote(parseJson(R"({"nodes":[]})"), QStringLiteral("C")));
    EXPECT_FALSE(repo->recordCopy(canvas)->isDeck);
    EXPECT_FALSE(runSync(store->updateDeckData(Json::object(), canvas))) << "no deck block";

    const std::optional<QString> name = runSync(store->saveDeckAttachment(QByteArray("png"), QStringLiteral("a.PNG"), id));
    ASSERT_TRUE(name.has_value());
    runSync(store->saveDeckAttachment(QByteArray("txt"), QStringLiteral("notes.txt"), id));
    EXPECT_EQ(runSync(store->listDeckAttachments(id)), QStringList{*name});
}

TEST_F(AgentOpsTest, TheDeckScreensWriteGoesToTheBlockItReadAndReturnsAnOtherWritersDeck) {
    auto repo = open(QStringLiteral("pw"));
    const QString id = runSync(store->apiCreateDeckNote(parseJson(R"({"slides":[]})"), QStringLiteral("Deck")));
    Json doc = *runSync(repo->readPrimaryJson(id));
    // A first deck block without data before the one the screen reads.
    Json blocks = Json::object();
    blocks["empty"] = parseJson(R"({"id":"empty","type":"deck","content":{}})");
    for (auto it = doc["doc"]["blocks"].begin(); it != doc["doc"]["blocks"].end(); ++it) blocks[it.key()] = it.value();
    doc["doc"]["blocks"] = blocks;
    doc["doc"]["root"].insert(doc["doc"]["root"].begin(), "empty");
    runSync(repo->writePrimaryJson(id, doc));
    std::string deckKey;
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if (it.key() != "empty" && it.value()["type"] == "deck") deckKey = it.key();
    }
    ASSERT_FALSE(deckKey.empty());
    const QString key = json::toQ(deckKey);

    const Json mine = parseJson(R"({"slides":[{"title":"mine"}]})");
    NoteService::DeckBlockWrite w = runSync(store->writeDeckBlock(mine, id, key, parseJson(R"({"slides":[]})")));
    EXPECT_TRUE(w.written);
    EXPECT_FALSE(w.replaced) << "the stored deck was the one the screen had read";
    const auto stored = [&](const std::string& k) { return (*runSync(repo->readPrimaryJson(id)))["doc"]["blocks"][k]["content"]; };
    EXPECT_EQ(stored(deckKey)["deck_data"], mine);
    EXPECT_FALSE(stored("empty").contains("deck_data")) << "the first deck block of all stays as it was";

    // Another writer's deck in between comes back, and the screen's is stored.
    const Json theirs = parseJson(R"({"slides":[{"title":"theirs"}]})");
    EXPECT_TRUE(runSync(store->updateDeckData(theirs, id)));  // the first deck block of all
    EXPECT_EQ(stored("empty")["deck_data"], theirs);
    ASSERT_TRUE(runSync(store->writeDeckBlock(theirs, id, key, mine)).written);
    const Json newer = parseJson(R"({"slides":[{"title":"newer"}]})");
    w = runSync(store->writeDeckBlock(newer, id, key, mine));
    EXPECT_TRUE(w.written);
    ASSERT_TRUE(w.replaced);
    EXPECT_EQ(*w.replaced, theirs);
    EXPECT_EQ(stored(deckKey)["deck_data"], newer);

    w = runSync(store->writeDeckBlock(newer, id, QStringLiteral("gone"), newer));
    EXPECT_FALSE(w.written);
    EXPECT_FALSE(w.failure.isEmpty());
    EXPECT_FALSE(runSync(store->writeDeckBlock(newer, QStringLiteral("missing"), key, newer)).written);
}

TEST(DeckHelpersTest, PatchChangesOnlyTheFirstDeckBlock) {
    Json doc = parseJson(R"({"meta":{"updated_at":1},"doc":{"blocks":{
        "p":{"type":"paragraph"},"d1":{"type":"deck","content":"bad"},"d2":{"type":"deck","content":{}}}}})");
    EXPECT_TRUE(patchDeckDataInPrimaryJson(doc, parseJson(R"({"v":1})"), 99));
    EXPECT_EQ(doc["doc"]["blocks"]["d1"]["content"]["deck_data"]["v"], 1);
    EXPECT_FALSE(doc["doc"]["blocks"]["d2"]["content"].contains("deck_data"));
    EXPECT_EQ(doc["meta"]["updated_at"], 99);
    Json none = parseJson(R"({"doc":{"blocks":{"p":{"type":"paragraph"}}}})");
    EXPECT_FALSE(patchDeckDataInPrimaryJson(none, Json::object(), 1));
}

TEST(DeckHelpersTest, ImageExtensionAndMime) {
    struct Case {
        QString name;
        bool forceJpeg;
        QString ext, mime;
    };
    const std::vector<Case> cases{
        {"photo.HEIC", false, "heic", "image/heic"}, {"trailing.", false, "png", "image/png"},
        {"scan.tiff", false, "tiff", "image/png"},   {"noext", false, "png", "image/png"},
        {"a.webp", true, "jpg", "image/jpeg"},       {"b.jpeg", false, "jpeg", "image/jpeg"},
    };
    for (const Case& c : cases) {
        const auto got = deckImageExtAndMime(c.name, c.forceJpeg);
        EXPECT_EQ(got.first, c.ext) << c.name.toStdString();
        EXPECT_EQ(got.second, c.mime) << c.name.toStdString();
    }
}

}  // namespace agent_note_ops_test
