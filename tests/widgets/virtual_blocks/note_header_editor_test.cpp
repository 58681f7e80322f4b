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

#include <QtQuick/QQuickRenderControl>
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

// A frame lays the document out, then polishes the window's items, then draws.
// The header's own layout grows it only in that polish, once it is in the
// window: the text below must move down before the drawing, not at some later
// frame. The window is driven by hand, so that no frame lays out again.
class NoteHeaderFirstFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(700, 600);
        QQmlComponent component(&engine);
        component.setData("import Tessik\nDocumentEditorItem { width: 700; height: 600 }", QUrl());
        view.reset(qobject_cast<DocumentEditorItem*>(component.create()));
        ASSERT_TRUE(view) << qPrintable(component.errorString());
        view->setParentItem(window.contentItem());
        header = std::make_shared<NoteHeaderComponentBuilder>();
        header->paperColorHex = QStringLiteral("#FFFFFF");
        QList<BuilderPtr> builders{header};
        builders << defaultComponentBuilders();
        view->setComponentBuilders(builders);
        blocks::NoteHeaderFields f;
        f.title = QStringLiteral("Diary");
        doc = std::make_unique<Document>(QList<NodePtr>{
            std::make_shared<blocks::NoteHeaderNode>(f),
            std::make_shared<ParagraphNode>(QStringLiteral("p1"), AttributedText(QStringLiteral("Morning notes")))});
        editor = std::make_unique<Editor>(doc.get(), &composer);
        view->setEditor(editor.get());
    }
    void TearDown() override {
        if (view) view->setEditor(nullptr);
        view.reset();
    }

    // Where the title's box ends, in the document's coordinates.
    qreal titleBottom() const {
        QQuickItem* title = header->getTitleRenderBox();
        return view->itemToDocument(title->mapToItem(view.get(), QPointF(0, title->height()))).y();
    }

    QQmlEngine engine;
    QQuickRenderControl control;
    QQuickWindow window{&control};
    std::unique_ptr<DocumentEditorItem> view;
    std::shared_ptr<NoteHeaderComponentBuilder> header;
    DocumentComposer composer;
    std::unique_ptr<Document> doc;
    std::unique_ptr<Editor> editor;
};

TEST_F(NoteHeaderFirstFrameTest, TheTextBelowTheHeaderMovesDownBeforeTheFrameIsDrawn) {
    view->updateLayout();  // the frame's layout: the header item is new
    const qreal first = view->componentRect(QStringLiteral("p1"))->top();
    {
        // The frame's polish alone; the next frame's layout is not run.
        const QSignalBlocker noNextFrame(&window);
        control.polishItems();
    }
    const std::optional<QRectF> body = view->componentRect(QStringLiteral("p1"));
    ASSERT_TRUE(header->getTitleRenderBox());
    ASSERT_TRUE(body);
    EXPECT_GT(body->top(), first) << "the header grew in the polish";
    EXPECT_GE(body->top(), titleBottom()) << "the body lies under the title";
}

}  // namespace note_header_editor_test
