// An outside client appends to the note open in the editor while the user
// has typing the editor has not saved: the editor hands its typing to the
// store first, shows the appended text afterwards, and its next save keeps both.
#include "editor_pane_fixture.h"
#include "widgets/editor_pane/editor_pane_header.h"

#include "core/agent_api/agent_api_controller.h"
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_service.h"
#include "support/json_text.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/virtual_blocks/note_header_builder.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickRenderControl>
#include <QtQuick/QQuickWindow>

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

// The reload builds a new editor with a new header, which grows as the window
// polishes it. A frame is its layout, that polish, then the drawing; driven
// by hand here, so that no later frame mends what the first one draws.
TEST_F(EditorPaneAgentApiTest, TheReloadedNoteDrawsItsTextBelowTheTitleInItsFirstFrame) {
    auto note = newNote(QStringLiteral("Diary"), {QStringLiteral("Morning notes")});
    EditorPaneState& pane = mount(note);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem { width: 800; height: 600 }", QUrl());
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(host);
    QQuickRenderControl control;
    QQuickWindow window(&control);
    window.resize(800, 600);
    host->setParentItem(window.contentItem());
    pane.editorItem()->setParentItem(host.get());
    pane.editorItem()->setSize(QSizeF(800, 600));

    AgentApiCallbacks callbacks;
    callbacks.getNotes = [note] { return QList<std::shared_ptr<NoteEntry>>{note}; };
    callbacks.isNoteEditing = [id = note->id()](const QString& n) { return n == id; };
    AgentApiController controller(callbacks);
    const Json out = runSync(controller.updateNoteCore(note->id(), parseJson(R"({"append":"Appended by the agent"})")));
    ASSERT_FALSE(out.contains("error")) << jsonText(out);

    docedit::DocumentEditorItem* view = pane.editorItem()->surface();
    ASSERT_EQ(pane.editorItem()->parentItem(), host.get()) << "the new editor takes the old one's place";
    view->updateLayout();
    {
        const QSignalBlocker noNextFrame(&window);
        control.polishItems();
    }
    QQuickItem* title = pane.part<EditorPaneHeader>()->headerBuilder() ? pane.part<EditorPaneHeader>()->headerBuilder()->getTitleRenderBox() : nullptr;
    ASSERT_TRUE(title);
    const qreal titleBottom = view->itemToDocument(title->mapToItem(view, QPointF(0, title->height()))).y();
    QStringList below;
    QStringList over;
    for (const docedit::NodePtr& n : editorOf(pane).document()->nodes()) {
        const docedit::TextNode* t = docedit::asText(n);
        const std::optional<QRectF> r = t ? view->componentRect(n->id()) : std::nullopt;
        if (r) (r->top() >= titleBottom ? below : over) << t->text().text();
    }
    EXPECT_EQ(below, (QStringList{QStringLiteral("Morning notes"), QStringLiteral("Appended by the agent")}));
    EXPECT_TRUE(over.isEmpty()) << qPrintable(over.join('|'));
    pane.editorItem()->setParentItem(nullptr);
}

}  // namespace editor_pane_agent_api_test
