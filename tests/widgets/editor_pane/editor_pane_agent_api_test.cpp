// An outside client appends to the note open in the editor while the user
// has typing the editor has not saved: the editor hands its typing to the
// store first, shows the appended text afterwards, and its next save keeps both.
#include "editor_pane_fixture.h"

#include "core/agent_api/agent_api_controller.h"
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "support/json_text.h"

namespace editor_pane_agent_api_test {

using namespace editor_pane_test;

class EditorPaneAgentApiTest : public EditorPaneTest {
protected:
    void SetUp() override {
        EditorPaneTest::SetUp();
        TagServiceV2::setInstance(&tags);
        runSync(tags.loadWithFiles(tagFiles.functions()));
    }
    void TearDown() override {
        EditorPaneTest::TearDown();
        TagServiceV2::setInstance(nullptr);
    }
    MemoryTagFiles tagFiles;
    TagServiceV2 tags;
};

TEST_F(EditorPaneAgentApiTest, AnAppendToTheOpenNoteKeepsTheUsersTyping) {
    auto note = newNote(QStringLiteral("Diary"), {QStringLiteral("morning")});
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral(" walk"));  // only in the editor so far

    AgentApiCallbacks callbacks;
    callbacks.getNotes = [note] { return QList<std::shared_ptr<NoteEntry>>{note}; };
    callbacks.isNoteEditing = [id = note->id()](const QString& n) { return n == id; };
    AgentApiController controller(callbacks);
    const Json out = runSync(controller.updateNoteCore(note->id(), parseJson(R"({"append":"from the assistant"})")));
    ASSERT_FALSE(out.contains("error")) << jsonText(out);
    EXPECT_EQ(out["updatedFields"], parseJson(R"(["append"])"));
    EXPECT_EQ(stored(note->id()), (QStringList{QStringLiteral("morning walk"), QStringLiteral("from the assistant")}))
        << "the typing was written before the append";

    // The editor showed both before the append was answered: typing at once,
    // where the caret stayed, and the next save keeps both.
    typeAtEnd(pane, QStringLiteral("!"));
    advance(1s);
    advance(3s);
    ASSERT_TRUE(pumpUntil([&] {
        return stored(note->id()) == QStringList{QStringLiteral("morning walk!"), QStringLiteral("from the assistant")};
    })) << qPrintable(stored(note->id()).join('|'));

    // Replacing the content while the note is open is refused, and nothing changes.
    const Json refused = runSync(controller.updateNoteCore(note->id(), parseJson(R"({"content":"gone"})")));
    EXPECT_EQ(refused, Json({{"error", "note_is_editing"}, {"status", 409}, {"noteId", json::toStd(note->id())}}));
    EXPECT_EQ(stored(note->id()).size(), 2);
}

}  // namespace editor_pane_agent_api_test
