// The title field's debounce and commit, and the outline taken from a draft.
#include "editor_pane_fixture.h"

#include "core/doc_editor/edit_requests.h"
#include "support/json_text.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_title.h"

namespace editor_pane_title_outline_test {

using namespace editor_pane_test;

TEST_F(EditorPaneTest, TitleKeystrokesSyncOnceAfterAPauseAndACommitReportsOneRename) {
    auto note = newNote(QStringLiteral("Old"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    posts.clear();
    const int changesBefore = contentChanges;

    for (const char* t : {"N", "Ne", "New"}) {
        pane.part<EditorPaneTitle>()->setTitleText(QString::fromLatin1(t));
        advance(500ms);
    }
    advance(999ms);
    EXPECT_FALSE(posts.contains(QStringLiteral("saved:Title synced"))) << "1,499 ms after the last keystroke";
    advance(1ms);
    EXPECT_EQ(posts.count(QStringLiteral("saved:Title synced")), 1);
    EXPECT_EQ(contentChanges, changesBefore + 1);

    pane.part<EditorPaneTitle>()->commitTitle(false);
    settle();
    EXPECT_EQ(renames, QStringList{QStringLiteral("Old -> New")});
    EXPECT_EQ(posts.count(QStringLiteral("saved:Title updated")), 1);

    // The same title again, or an empty one, reports nothing; empty comes back.
    pane.part<EditorPaneTitle>()->commitTitle(false);
    pane.part<EditorPaneTitle>()->setTitleText(QStringLiteral("   "));
    pane.part<EditorPaneTitle>()->commitTitle(false);
    EXPECT_EQ(renames.size(), 1);
    EXPECT_EQ(pane.part<EditorPaneTitle>()->titleText(), QStringLiteral("New"));
}

TEST_F(EditorPaneTest, TheWordCountFollowsARenamedTitle) {
    auto note = newNote(QStringLiteral("Dec 19, 2026 20:03"), {QStringLiteral("one two")});
    EditorPaneState& pane = mount(note);
    ASSERT_EQ(pane.part<EditorPaneOutline>()->wordCount(), 6);
    pane.part<EditorPaneTitle>()->setTitleText(QStringLiteral("Target"));
    pane.part<EditorPaneTitle>()->commitTitle(false);
    settle();
    frame(pane);
    EXPECT_EQ(editorOf(pane).params().noteTitle, QStringLiteral("Target"));
    EXPECT_EQ(pane.part<EditorPaneOutline>()->wordCount(), 3);
}

TEST_F(EditorPaneTest, AnOutlineJumpSkipsEmptyHeadingsAsTheOutlineDoes) {
    auto note = newNote(QStringLiteral("Outline"));
    Json doc = paragraphsDoc({QStringLiteral("intro")}, QStringLiteral("p"));
    for (const auto& [id, text] : {std::pair{"h-empty", ""}, std::pair{"h-one", "One"}, std::pair{"h-two", "Two"}}) {
        doc["root"].push_back(id);
        doc["blocks"][id] = parseJson(QStringLiteral(R"({"id":"%1","type":"heading","attrs":{"level":2},"content":{"text":"%2"}})")
                                          .arg(QString::fromLatin1(id), QString::fromLatin1(text))
                                          .toStdString());
    }
    store->savePrimaryJsonDebounced(doc, note, note->id());
    runSync(store->flushPrimaryJson(note->id()));
    store->clearAllPrimaryJsonCache();
    EditorPaneState& pane = mount(note);
    ASSERT_EQ(pane.part<EditorPaneOutline>()->outlineItems().size(), 2);
    EXPECT_EQ(pane.part<EditorPaneOutline>()->outlineItems().at(1).text, QStringLiteral("Two"));
    pane.part<EditorPaneOutline>()->jumpToOutlineItem(1);
    EXPECT_EQ(pane.scrolledBlockId(), QStringLiteral("h-two"));
    pane.part<EditorPaneOutline>()->jumpToOutlineItem(0);
    EXPECT_EQ(pane.scrolledBlockId(), QStringLiteral("h-one"));
}

TEST_F(EditorPaneTest, TheOutlineFollowsTheCaretAlsoAfterANoteSwitch) {
    using namespace docedit;
    auto withHeadings = [this](const QString& title, const QString& prefix) {
        auto note = newNote(title);
        Json doc = paragraphsDoc({QStringLiteral("intro")}, prefix + QStringLiteral("-p"));
        for (const QString& id : {prefix + QStringLiteral("-h1"), prefix + QStringLiteral("-h2")}) {
            doc["root"].push_back(id.toStdString());
            doc["blocks"][id.toStdString()] =
                parseJson(QStringLiteral(R"({"id":"%1","type":"heading","attrs":{"level":2},"content":{"text":"%1"}})")
                              .arg(id)
                              .toStdString());
        }
        store->savePrimaryJsonDebounced(doc, note, note->id());
        runSync(store->flushPrimaryJson(note->id()));
        return note;
    };
    auto a = withHeadings(QStringLiteral("First"), QStringLiteral("a"));
    auto b = withHeadings(QStringLiteral("Second"), QStringLiteral("b"));
    store->clearAllPrimaryJsonCache();
    EditorPaneState& pane = mount(a);
    auto caretAt = [&](const QString& blockId) {
        editorOf(pane).editor()->execute(request<ChangeSelectionRequest>(
            DocumentSelection::collapsed(DocumentPosition::text(blockId, 1))));
        frame(pane);
        return pane.part<EditorPaneOutline>()->caretOutlineOffset();
    };
    const int firstInA = caretAt(QStringLiteral("a-h1"));
    EXPECT_GE(firstInA, 0);
    EXPECT_NE(caretAt(QStringLiteral("a-h2")), firstInA);

    pane.updateArgs(argsFor(b));
    ASSERT_TRUE(pumpUntil([&] {
        frame(pane);
        return pane.editorItem() && pane.editorItem()->state() && pane.part<EditorPaneOutline>()->outlineItems().size() == 2 &&
               pane.part<EditorPaneOutline>()->outlineItems().at(0).text == u"b-h1";
    }));
    const int firstInB = caretAt(QStringLiteral("b-h1"));
    EXPECT_GE(firstInB, 0);
    const int secondInB = caretAt(QStringLiteral("b-h2"));
    EXPECT_GE(secondInB, 0);
    EXPECT_NE(secondInB, firstInB);
}

TEST(EditorPaneOutline, HeadingsAndTasksOfADraft) {
    const Json draft = parseJson(R"({"payload_kind":"blocks_v1_sub","doc":{
        "root":["h1","p","h2","h9","hs","hx","t1","t2","t3",7,"missing"],
        "blocks":{
          "h1":{"type":"heading","attrs":{"level":1},"content":{"text":"A"}},
          "p":{"type":"paragraph","content":{"text":"body"}},
          "h2":{"type":"heading","attrs":{"level":2},"content":{"text":" Second "}},
          "h9":{"type":"heading","attrs":{"level":9},"content":{"text":"deep"}},
          "hs":{"type":"heading","attrs":{"level":"2"},"content":{"text":"texty"}},
          "hx":{"type":"heading","attrs":{"level":3},"content":{"text":"  "}},
          "t1":{"type":"todo_item","attrs":{"checked":true,"indent":2},"content":{"text":"done"}},
          "t2":{"type":"todo_item","attrs":{"checked":"true"},"content":{"text":"open"}},
          "t3":{"type":"todo_item","attrs":{"checked":true},"content":{}}
        }}})");
    const DerivedOutline o = EditorPaneOutline::deriveOutlineFromDraftMap(draft);
    const QList<OutlineItem> headings{{1, QStringLiteral("A"), 0},
                                      {2, QStringLiteral("Second"), 4},
                                      {6, QStringLiteral("deep"), 14},
                                      {1, QStringLiteral("texty"), 26}};
    EXPECT_EQ(o.headings, headings);
    const QList<OutlineTaskItem> tasks{{QStringLiteral("done"), true, 2}, {QStringLiteral("open"), false, 0}};
    EXPECT_EQ(o.tasks, tasks);

    Json other = draft;
    other["payload_kind"] = "markdown";
    EXPECT_TRUE(EditorPaneOutline::deriveOutlineFromDraftMap(other).headings.isEmpty());
    EXPECT_TRUE(EditorPaneOutline::deriveOutlineFromDraftMap(parseJson(R"({"payload_kind":"blocks_v1_sub","doc":[]})")).tasks.isEmpty());
}

}  // namespace editor_pane_title_outline_test
