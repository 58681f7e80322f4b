// The header and footer builders inside the document view: the header is a
// live item at node 0 whose state outlives a new header node, and the footer
// keeps its open tab across rebuilds.
#include "../quick_fixture.h"
#include "core/doc_editor/composer.h"
#include "core/doc_editor/editor.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/virtual_blocks/note_footer_builder.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/virtual_blocks/note_header_controller.h"

#include <QtTest/QTest>

namespace note_header_editor_test {

using namespace docedit;

class NoteHeaderEditorTest : public QuickFixture {
protected:
    void SetUp() override {
        QuickFixture::SetUp();
        load("import QtQuick\nimport Tessik\nWindow { width: 700; height: 600\n"
             "  DocumentEditorItem { objectName: 'editor'; anchors.fill: parent } }");
        view = find<DocumentEditorItem>(QStringLiteral("editor"));
        ASSERT_TRUE(view);
        header = std::make_shared<NoteHeaderComponentBuilder>();
        header->paperColorHex = QStringLiteral("#FFFFFF");
        header->callbacks.onTitleChanged = [this](const QString& t) { log << "title:" + t; };
        footer = std::make_shared<NoteFooterComponentBuilder>();
        footer->paperColorHex = QStringLiteral("#FFFFFF");
        QList<BuilderPtr> builders{header, footer};
        builders << defaultComponentBuilders();
        view->setComponentBuilders(builders);
        blocks::NoteHeaderFields f;
        f.title = QStringLiteral("Plan");
        QList<blocks::BacklinkEntry> out{{"b", "Beta", std::nullopt, true}};
        doc = std::make_unique<Document>(QList<NodePtr>{
            std::make_shared<blocks::NoteHeaderNode>(f),
            std::make_shared<ParagraphNode>(QStringLiteral("p1"), AttributedText(QStringLiteral("Body text"))),
            std::make_shared<blocks::NoteFooterNode>(QStringLiteral("n1"), QList<blocks::BacklinkEntry>{}, out)});
        editor = std::make_unique<Editor>(doc.get(), &composer);
        view->setEditor(editor.get());
        view->updateLayout();
        settle();
    }
    void TearDown() override {
        view->setEditor(nullptr);
        settle();
        root_.reset();
        settle();
    }

    DocumentEditorItem* view = nullptr;
    std::shared_ptr<NoteHeaderComponentBuilder> header;
    std::shared_ptr<NoteFooterComponentBuilder> footer;
    DocumentComposer composer;
    std::unique_ptr<Document> doc;
    std::unique_ptr<Editor> editor;
    QStringList log;
};

TEST_F(NoteHeaderEditorTest, HeaderIsALiveItemWhoseStateOutlivesANewNode) {
    auto* component = dynamic_cast<NoteHeaderComponent*>(view->componentForNode(blocks::kVirtualHeaderId));
    ASSERT_TRUE(component);
    ASSERT_TRUE(component->item());
    NoteHeaderController* state = header->state();
    ASSERT_TRUE(state);
    EXPECT_GT(view->componentRect(blocks::kVirtualHeaderId).value_or(QRectF()).height(), 20);
    ASSERT_TRUE(header->getTitleRenderBox());

    // The user types in the title while the note changes elsewhere.
    QQuickItem* title = header->getTitleRenderBox();
    title->forceActiveFocus();
    title->setProperty("text", QStringLiteral("Typing"));
    blocks::NoteHeaderFields f;
    f.title = QStringLiteral("Plan");
    f.pinned = true;
    doc->replaceNode(blocks::kVirtualHeaderId, std::make_shared<blocks::NoteHeaderNode>(f));
    view->updateLayout();
    settle();
    EXPECT_EQ(header->state(), state);
    EXPECT_TRUE(state->viewModel().fields.pinned);
    EXPECT_EQ(header->getActiveFieldController(), title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Typing"));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(NoteHeaderEditorTest, FooterKeepsItsTabAcrossRebuilds) {
    NoteFooterController* state = footer->state();
    ASSERT_TRUE(state);
    state->tabTapped(true);
    EXPECT_GT(view->componentRect(blocks::kVirtualFooterId).value_or(QRectF()).height(), 0);
    view->invalidateComponents();
    view->updateLayout();
    EXPECT_EQ(footer->state(), state);
    EXPECT_TRUE(state->expanded());
    EXPECT_TRUE(state->outgoingSelected());
}

}  // namespace note_header_editor_test
