#include "action_fixture.h"

namespace search_note_actions_test {

using namespace action_test;

class SearchNoteActionsTest : public ActionFixture {};

TEST_F(SearchNoteActionsTest, SearchAndNoteInfoReadTheDerivedIndex) {
    EXPECT_EQ(run("search_notes", parseJson(R"({"query":"apple"})")).message.value_or(QString()),
              "Search index is still building. Please try again in a moment.");
    derivedVault.put("n1", noteJson("Apple pie", {paragraph("b1", QString(200, QLatin1Char('x')))}));
    derivedVault.put("n2", noteJson("Pears", {paragraph("b1", QStringLiteral("apple and pear ") + QString(200, QLatin1Char('y')))}));
    runSync(derivedVault.init(derived));
    runSync(derived.rebuildAll());

    const ActionResult two = run("search_notes", parseJson(R"({"query":"apple"})"));
    EXPECT_EQ(two.resultType, ActionResultType::noteList);
    EXPECT_EQ(two.message.value_or(QString()), "Found 2 notes matching \"apple\".");
    EXPECT_EQ((*two.data)["count"], 2);
    const ActionResult one = run("search_notes", parseJson(R"({"query":"pie","limit":5})"));
    EXPECT_EQ(one.message.value_or(QString()), "Found 1 note matching \"pie\".");
    EXPECT_EQ((*one.data)["notes"][0]["snippet"], "") << "a title-only match has an empty snippet";
    const ActionResult none = run("search_notes", parseJson(R"({"query":"zebra"})"));
    EXPECT_TRUE(none.success);
    EXPECT_EQ(none.message.value_or(QString()), "Found 0 notes matching \"zebra\".");
    EXPECT_EQ((*none.data)["notes"], Json::array());
    EXPECT_EQ(run("search_notes", parseJson(R"({"query":""})")).message.value_or(QString()), "Search query cannot be empty.");
    EXPECT_EQ(run("search_notes", parseJson(R"({"query":"a","limit":"5"})")).message.value_or(QString()),
              "Action failed: Parameter \"limit\" must be an integer.");

    const ActionResult exact = run("get_note_info", parseJson(R"({"noteId":"n1"})"));
    EXPECT_EQ((*exact.data)["snippet"].get<std::string>().size(), 200u) << "200 characters stay whole";
    EXPECT_EQ(exact.message.value_or(QString()), "Note: Apple pie");
    const std::string longer = (*run("get_note_info", parseJson(R"({"noteId":"n2"})")).data)["snippet"];
    EXPECT_EQ(longer.size(), 203u);
    EXPECT_EQ(longer.substr(200), "...");
    EXPECT_EQ(run("get_note_info", parseJson(R"({"noteId":"gone"})")).message.value_or(QString()), "Note not found: gone");
}

TEST_F(SearchNoteActionsTest, CurrentNoteTagsAndSyncStatus) {
    EXPECT_EQ(run("get_current_note", Json::object()).message.value_or(QString()), "No note is currently open.");
    WorkspaceContext ctx = openOn("n1");
    ctx.selectedText = QStringLiteral("sel");
    const ActionResult current = run("get_current_note", Json::object(), ctx);
    EXPECT_EQ(jsonText(*current.data), R"j({"noteId":"n1","title":"(untitled)","hasSelection":true})j");
    EXPECT_EQ(current.message.value_or(QString()), "Current note: n1");

    const ActionResult empty = run("list_tags", Json::object());
    EXPECT_EQ(empty.message.value_or(QString()), "0 tags found.");
    runSync(tags.createTag("Work", "work"));
    runSync(tags.createTag("Plans", "plans", {"work"}));
    const ActionResult listed = run("list_tags", Json::object());
    EXPECT_EQ(listed.resultType, ActionResultType::tagList);
    EXPECT_EQ((*listed.data)["tags"][1], parseJson(R"({"tagId":"plans","name":"Plans","parentIds":["work"]})"));

    // The answer follows the status the sync dot shows.
    const ActionResult never = run("get_sync_status", Json::object());
    EXPECT_EQ(never.resultType, ActionResultType::syncStatus);
    EXPECT_EQ(never.message.value_or(QString()), "Sync is not configured.");
    sync.setSyncing(3, 1);
    const ActionResult syncing = run("get_sync_status", Json::object());
    EXPECT_EQ(jsonText(*syncing.data), R"({"isSyncing":true,"conflictCount":0})");
    sync.setConflict(2);
    const ActionResult conflicts = run("get_sync_status", Json::object());
    EXPECT_EQ(jsonText(*conflicts.data), R"({"isSyncing":false,"conflictCount":2})");
    EXPECT_EQ(conflicts.message.value_or(QString()), "Sync found 2 conflicts.");
    sync.setSynced();
    EXPECT_TRUE(run("get_sync_status", Json::object()).message.value_or(QString()).startsWith("Last synced at "));
}

TEST_F(SearchNoteActionsTest, CreateNoteWithTagsAndUndoToTheTrash) {
    std::vector<std::string> refreshed;
    WorkspaceContext ctx;
    ctx.callbacks.refreshLibrary = [&refreshed]() -> QCoro::Task<void> {
        refreshed.push_back("yes");
        co_return;
    };
    const Json params = parseJson(R"({"title":"Trip","content":"Pack ../bags and go","tags":["travel"]})");
    EXPECT_EQ(previews("create_note", params),
              qMakePair(QStringLiteral("Create a new note titled \"Trip\" with tags: travel."),
                        QStringLiteral("创建新笔记「Trip」，标签: travel。")));
    const ActionResult made = run("create_note", params, ctx);
    ASSERT_TRUE(made.success) << qPrintable(made.message.value_or(QString()));
    EXPECT_EQ(made.resultType, ActionResultType::noteCreated);
    EXPECT_EQ(made.message.value_or(QString()), "Created note: Trip");
    EXPECT_EQ(refreshed.size(), 1u);
    const QString id = json::str(*made.data, "noteId");
    const Json doc = stored(id);
    EXPECT_EQ(doc["meta"]["title"], "Trip");
    EXPECT_EQ(doc["tags"]["assignments"][0]["tag_id"], "travel");
    EXPECT_EQ(jsonText(doc["doc"]).find("Pack ../bags and go") != std::string::npos, true)
        << "a body with \"..\" and a slash is not a path";

    ASSERT_TRUE(executor.canUndo());
    EXPECT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_TRUE(repo->recordCopy(id)->trashed) << "the undone note waits in the trash";
}

TEST_F(SearchNoteActionsTest, EditorActionsNeedTheEditor) {
    WorkspaceContext headless = openOn("n1", "Plan");
    EXPECT_EQ(run("insert_at_cursor", parseJson(R"({"markdown":"hi"})")).message.value_or(QString()),
              "Missing required context: currentNoteId");
    EXPECT_EQ(run("insert_at_cursor", parseJson(R"({"markdown":"hi"})"), headless).message.value_or(QString()),
              "Editor not available for insertion.");
    EXPECT_EQ(run("set_note_title", parseJson(R"({"title":"x"})"), headless).message.value_or(QString()),
              "Editor not available for title change.");
    EXPECT_EQ(run("navigate_to_note", parseJson(R"({"noteId":"n2"})"), headless).message.value_or(QString()),
              "Navigation not available.");

    QStringList calls;
    WorkspaceContext editor = headless;
    editor.callbacks.insertAtCursor = [&](QString md) { calls << "insert:" + md; };
    editor.callbacks.saveDocument = [&] { calls << "save"; };
    editor.callbacks.setNoteTitle = [&](QString t) { calls << "title:" + t; };
    editor.callbacks.openNote = [&](QString id) { calls << "open:" + id; };
    const ActionResult inserted = run("insert_at_cursor", parseJson(R"({"markdown":"**hi**"})"), editor);
    EXPECT_EQ(jsonText(*inserted.data), R"({"action":"insert","length":6,"noteId":"n1"})");
    EXPECT_EQ(run("set_note_title", parseJson(R"({"title":"  "})"), editor).message.value_or(QString()), "Title cannot be empty.");
    const ActionResult titled = run("set_note_title", parseJson(R"({"title":" New "})"), editor);
    EXPECT_EQ(jsonText(*titled.data), R"({"noteId":"n1","oldTitle":"Plan","newTitle":"New"})");
    EXPECT_TRUE(run("navigate_to_note", parseJson(R"({"noteId":"n2"})"), editor).success);
    EXPECT_EQ(calls, (QStringList{"insert:**hi**", "save", "title:New", "open:n2"}));
    EXPECT_TRUE(audit->entries()[0].params.empty()) << "the inserted text stays out of the audit";

    EXPECT_EQ(previews("insert_at_cursor", Json{{"markdown", std::string(120, 'a')}}, editor),
              qMakePair("Insert text at cursor: \"" + QString(100, QLatin1Char('a')) + "...\"", QStringLiteral("在「Plan」光标处插入文本。")));
    EXPECT_EQ(previews("set_note_title", parseJson(R"({"title":"B"})"), openOn("n1")),
              qMakePair(QStringLiteral("Rename note from \"(untitled)\" to \"B\"."), QStringLiteral("将笔记「(无标题)」重命名为「B」。")));
}

TEST_F(SearchNoteActionsTest, ExportAndImportGoThroughTheHomePage) {
    WorkspaceContext ctx;
    EXPECT_EQ(run("export_note", parseJson(R"({"noteId":"current","format":"md"})"), ctx).message.value_or(QString()),
              "No note specified and no note is currently open.");
    EXPECT_EQ(run("export_note", parseJson(R"({"noteId":"n1","format":"pdf"})"), ctx).message.value_or(QString()),
              "Export not available. Use the export button in the toolbar.");
    ctx = openOn("n1", "Plan");
    QStringList asked;
    ctx.callbacks.exportNote = [&](QString id, QString format) -> QCoro::Task<std::optional<QString>> {
        asked << id + ":" + format;
        co_return format == "html" ? std::nullopt : std::optional<QString>("/home/u/Downloads/Plan.md");
    };
    const ActionResult md = run("export_note", parseJson(R"({"noteId":"current","format":"md"})"), ctx);
    EXPECT_EQ(md.message.value_or(QString()), "Exported as MD: /home/u/Downloads/Plan.md");
    EXPECT_EQ(run("export_note", parseJson(R"({"noteId":"n1","format":"html"})"), ctx).message.value_or(QString()),
              "Export was cancelled or failed.");
    EXPECT_EQ(asked, (QStringList{"n1:md", "n1:html"}));
    EXPECT_EQ(previews("export_note", parseJson(R"({"noteId":"current","format":"docx"})"), ctx),
              qMakePair(QStringLiteral("Export \"Plan\" as DOCX to Downloads folder."), QStringLiteral("将「Plan」导出为 DOCX 到下载文件夹。")));

    int refreshes = 0;
    ctx.callbacks.refreshLibrary = [&]() -> QCoro::Task<void> {
        ++refreshes;
        co_return;
    };
    ctx.callbacks.importNotes = [](QString path) -> QCoro::Task<int> {
        if (path.endsWith("missing.md")) throw StateError(QStringLiteral("Could not read this file"), QStringLiteral("无法读取此文件"));
        co_return 1;
    };
    EXPECT_EQ(run("import_notes", parseJson(R"({"filePath":"/tmp/missing.md"})"), ctx).message.value_or(QString()),
              "Import failed: Could not read this file");
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(run("import_notes", parseJson(R"({"filePath":"/tmp/a.md"})"), ctx).message.value_or(QString()), "Imported 1 note.");
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(audit->entries().last().params["filePath"], "/tmp/a.md");
    EXPECT_EQ(run("import_notes", parseJson(R"({"filePath":"/tmp/../etc/x"})"), ctx).message.value_or(QString()),
              "Invalid parameter \"filePath\": path traversal not allowed.");
    // The approval card names the whole path, not a harmless-looking file name.
    EXPECT_EQ(previews("import_notes", parseJson(R"({"filePath":"/home/u/.ssh/notes.md"})"), ctx),
              qMakePair(QStringLiteral("Import notes from \"/home/u/.ssh/notes.md\"."), QStringLiteral("从「/home/u/.ssh/notes.md」导入笔记。")));
}

}  // namespace search_note_actions_test
