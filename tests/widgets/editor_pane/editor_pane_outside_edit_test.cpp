// Actions change the note open in the editor while the user types: the
// editor hands over its typing first, shows the changed note afterwards, and
// its next save keeps both.
#include "editor_pane_fixture.h"

#include "core/actions/action_executor.h"
#include "core/actions/action_sets.h"
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "support/json_text.h"
#include "widgets/editor_pane/editor_pane_title.h"

namespace editor_pane_outside_edit_test {

using namespace editor_pane_test;

class EditorPaneOutsideEditTest : public EditorPaneTest {
protected:
    void SetUp() override {
        EditorPaneTest::SetUp();
        TagServiceV2::setInstance(&tags);
        runSync(tags.loadWithFiles(tagFiles.functions()));
        registerChatActions(*registry);
    }
    void TearDown() override {
        EditorPaneTest::TearDown();
        TagServiceV2::setInstance(nullptr);
    }
    ActionResult run(const QString& name, const char* params, const WorkspaceContext& context) {
        ActionResult r = runSync(executor.execute(name, parseJson(params), context));
        settle();
        return r;
    }

    MemoryTagFiles tagFiles;
    TagServiceV2 tags;
    std::shared_ptr<ActionRegistry> registry = std::make_shared<ActionRegistry>();
    ActionExecutor executor{registry};
};

TEST_F(EditorPaneOutsideEditTest, TypingTagAndTitleAllSurviveTheEditorsNextSave) {
    auto note = newNote(QStringLiteral("Walk"), {QStringLiteral("first line")});
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral(" typed"));  // still only in the editor

    QStringList shownTags;
    WorkspaceCallbacks callbacks;
    callbacks.setNoteTags = [&shownTags](QStringList ids) { shownTags = ids; };
    callbacks.setNoteTitle = [&pane](QString title) {
        pane.part<EditorPaneTitle>()->setTitleText(title);
        pane.part<EditorPaneTitle>()->commitTitle(false);
    };
    const WorkspaceContext ctx = buildWorkspaceContext(callbacks, note->id(), QStringLiteral("Walk"), QStringLiteral("en"));

    const ActionResult tagged = run("add_tag_to_note", R"({"noteId":"current","tag":"outdoors"})", ctx);
    ASSERT_TRUE(tagged.success) << qPrintable(tagged.message.value_or(QString()));
    EXPECT_EQ(stored(note->id()), QStringList{QStringLiteral("first line typed")}) << "the typing was written before the tag";
    frame(pane);
    advance(300ms);
    frame(pane);
    const ActionResult titled = run("set_note_title", R"({"title":"Long walk"})", ctx);
    ASSERT_TRUE(titled.success) << qPrintable(titled.message.value_or(QString()));
    EXPECT_EQ(shownTags, QStringList{QStringLiteral("outdoors")});

    // The editor's next save, after more typing.
    typeAtEnd(pane, QStringLiteral("!"));
    advance(1s);
    advance(3s);
    ASSERT_TRUE(pumpUntil([&] { return stored(note->id()) == QStringList{QStringLiteral("first line typed!")}; }))
        << qPrintable(stored(note->id()).join('|'));
    runSync(store->flushAllPrimaryJson());
    const Json doc = *runSync(repo->readPrimaryJson(note->id()));
    EXPECT_EQ(doc["meta"]["title"], "Long walk");
    ASSERT_EQ(doc["tags"]["assignments"].size(), 1u) << jsonText(doc["tags"]);
    EXPECT_EQ(doc["tags"]["assignments"][0]["tag_id"], "outdoors");
    EXPECT_EQ(repo->recordCopy(note->id())->title, "Long walk");
}

}  // namespace editor_pane_outside_edit_test
