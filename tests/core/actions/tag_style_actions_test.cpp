#include "action_fixture.h"

namespace tag_style_actions_test {

using namespace action_test;

class TagStyleActionsTest : public ActionFixture {
protected:
    QStringList storedTagIds(const QString& id) {
        QStringList out;
        const Json doc = stored(id);
        for (const Json& a : doc["tags"]["assignments"]) out << json::str(a, "tag_id");
        return out;
    }
};

TEST_F(TagStyleActionsTest, TagChangesKeepTheAssignmentsOfTagsThatStay) {
    const QString id = makeNote("Plan", {"body"});
    Json doc = stored(id);
    doc["tags"]["assignments"] = parseJson(R"([{"tag_id":"ai-topic","kind":"dynamic","source":"ai","confirmed":false,"created_at":5}])");
    runSync(repo->writePrimaryJson(id, doc));
    QList<QStringList> shown;
    WorkspaceContext ctx = openOn(id);
    ctx.callbacks.setNoteTags = [&shown](QStringList ids) { shown << ids; };
    QList<TagsChangedEvent> events;
    QObject::connect(&tags, &TagServiceV2::tagsChanged, [&events](const TagsChangedEvent& e) { events << e; });

    EXPECT_EQ(previews("add_tag_to_note", parseJson(R"({"noteId":"current","tag":"##  Work "})")),
              qMakePair(QStringLiteral("Add tag \"#Work\" to the note."), QStringLiteral("给笔记添加标签「#Work」。")));
    const ActionResult added = run("add_tag_to_note", parseJson(R"({"noteId":"current","tag":"##  Work "})"), ctx);
    ASSERT_TRUE(added.success) << qPrintable(added.message.value_or(QString()));
    EXPECT_EQ(added.message.value_or(QString()), "Added tag #Work to note.");
    EXPECT_EQ(storedTagIds(id), (QStringList{"ai-topic", "Work"}));
    const Json assignments = stored(id)["tags"]["assignments"];
    EXPECT_EQ(assignments[0], parseJson(R"({"tag_id":"ai-topic","kind":"dynamic","source":"ai","confirmed":false,"created_at":5})"))
        << "an AI tag that stays keeps its source and its unconfirmed state";
    EXPECT_EQ(assignments[1]["source"], "user");
    EXPECT_EQ(repo->recordCopy(id)->tags, (QStringList{"ai-topic", "Work"}));
    EXPECT_EQ(shown, (QList<QStringList>{{"ai-topic", "Work"}}));
    ASSERT_EQ(events.size(), 1);
    EXPECT_NE(events[0].oldHash, events[0].newHash);

    // A name no tag has is removed without creating it.
    const int tagCount = tags.allTags().size();
    EXPECT_TRUE(run("remove_tag_from_note", parseJson(R"({"noteId":"current","tag":"Nowhere"})"), ctx).success);
    EXPECT_EQ(tags.allTags().size(), tagCount);
    EXPECT_EQ(storedTagIds(id), (QStringList{"ai-topic", "Work"}));
    EXPECT_TRUE(run("add_tag_to_note", parseJson(R"({"noteId":"this","tag":"Work"})"), ctx).success);
    EXPECT_EQ(executor.undoStack().size(), 1) << "calls that changed nothing leave nothing to undo";

    const ActionResult removed = run("remove_tag_from_note", Json{{"noteId", json::toStd(id)}, {"tag", "Work"}}, ctx);
    EXPECT_EQ(removed.message.value_or(QString()), "Removed tag #Work from note.");
    EXPECT_EQ(storedTagIds(id), QStringList{"ai-topic"});
    EXPECT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_EQ(storedTagIds(id), (QStringList{"ai-topic", "Work"})) << "undoing the removal adds it back";
    EXPECT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_EQ(storedTagIds(id), QStringList{"ai-topic"}) << "undoing the add removes it";
    EXPECT_EQ(stored(id)["tags"]["assignments"][0]["source"], "ai");

    EXPECT_EQ(run("add_tag_to_note", parseJson(R"({"noteId":"current","tag":"x"})")).message.value_or(QString()),
              "noteId and tag are required.");
    EXPECT_EQ(run("add_tag_to_note", parseJson(R"({"noteId":"missing","tag":"x"})")).message.value_or(QString()),
              "Failed to add tag: Note not found: missing");
}

TEST_F(TagStyleActionsTest, AuditNeedsAiAndThreeTags) {
    EXPECT_EQ(run("audit_tag_system", Json::object()).message.value_or(QString()), "AI service not available.");
    EXPECT_EQ(run("suggest_tags", Json::object(), openOn("n1")).message.value_or(QString()), "AI service is not configured.");
    WorkspaceContext zh = openOn("n1");
    zh.aiLanguageCode = QStringLiteral("zh");
    EXPECT_EQ(run("suggest_tags", Json::object(), zh).message.value_or(QString()), "AI 服务未配置。");
    EXPECT_EQ(preview("suggest_tags", Json::object()), "当前没有打开的笔记 —— 请先打开一篇笔记再生成标签。");
}

TEST_F(TagStyleActionsTest, StyleChangesOnlyTheNamedFieldsAndUndoesExactly) {
    runSync(tags.createTag("Work", "work"));
    TagStyle before = tags.getStyle("work");
    before.colorHex = QStringLiteral("#112233");
    runSync(tags.setStyle("work", before));
    const Json beforeJson = tags.getStyle("work").toJson();

    EXPECT_EQ(previews("set_tag_style", parseJson(R"({"tag":"Work","semantic":"success","variant":"filled"})")),
              qMakePair(QStringLiteral("Set #Work style to success filled."), QStringLiteral("将 #Work 样式设为 success filled。")));
    EXPECT_EQ(preview("set_tag_style", parseJson(R"({"tag":"Work"})")), "Set #Work style to custom style.");

    const ActionResult r = run("set_tag_style",
                               parseJson(R"({"tag":"Work","variant":"GLASS","semantic":"nope","icon":"sparkles","glowIntensity":1})"));
    ASSERT_TRUE(r.success) << qPrintable(r.message.value_or(QString()));
    const TagStyle after = tags.getStyle("work");
    EXPECT_EQ(after.variant, PillVariant::glass);
    EXPECT_FALSE(after.semantic) << "an unknown colour name clears the semantic colour";
    EXPECT_EQ(after.colorHex, QStringLiteral("#112233"));
    EXPECT_EQ(after.icon, TagIcon::material("sparkles"));
    EXPECT_EQ(after.glowIntensity, 1.0);
    const QStringList changes = json::toStringList((*r.data)["changes"]);
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[0], "variant=GLASS");
    EXPECT_EQ(changes[1], "color=nope");
    EXPECT_TRUE(changes[2].startsWith("icon=sparkles (⚠️ unknown icon name")) << qPrintable(changes[2]);
    EXPECT_EQ(changes[3], "glow=1");

    EXPECT_TRUE(run("set_tag_style", parseJson(R"({"tag":"Work","icon":"🔥","variant":"weird","fontScale":1.2})")).success);
    EXPECT_EQ(tags.getStyle("work").icon, TagIcon::emoji("🔥"));
    EXPECT_EQ(tags.getStyle("work").variant, PillVariant::soft);
    EXPECT_EQ(run("set_tag_style", parseJson(R"({"tag":"Work","fontScale":0.9})")).message.value_or(QString()), "Updated #Work style: .");
    EXPECT_EQ(run("set_tag_style", parseJson(R"({"tag":"Work","fontWeight":500.5})")).message.value_or(QString()),
              "Action failed: Parameter \"fontWeight\" must be an integer.");

    ASSERT_TRUE(runSync(executor.undoLastAction()));
    ASSERT_TRUE(runSync(executor.undoLastAction()));
    ASSERT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_EQ(tags.getStyle("work").toJson(), beforeJson) << "three undos give back the style before, every field of it";

    const ActionResult fresh = run("set_tag_style", parseJson(R"({"tag":"Brand new","shape":"capsule"})"));
    EXPECT_EQ((*fresh.data)["tagId"], "Brand new");
    EXPECT_EQ(tags.getStyle("Brand new").shape, PillShape::capsule);
}

}  // namespace tag_style_actions_test
