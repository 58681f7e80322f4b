#pragma once
// An editing surface in a window on the offscreen platform with the rich
// editor's stylesheet and builder order, for the app's block kinds.
#include "core/doc_editor/edit_requests.h"
#include "widgets/blocks/block_component_frame.h"
#include "widgets/rich_doc_editor/editor_block_builders.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include <QtGui/QMouseEvent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace block_view_fixture {

using namespace docedit;

inline NodePtr para(const QString& id, const QString& text, Metadata meta = {}) {
    return std::make_shared<ParagraphNode>(id, AttributedText(text), std::move(meta));
}
inline QVariant typeMeta(const QString& id) { return QVariant::fromValue(named(id)); }

class BlockView : public ::testing::Test {
protected:
    // Shows the nodes with the editor's builders; `adjust` may change the
    // parameters and the host (typography, callbacks) first.
    void show(QList<NodePtr> nodes, const std::function<void(RichDocEditorParams&, blocks::BlockBuilderHost&)>& adjust = {}) {
        window.resize(640, 600);
        if (!item) {
            item = new DocumentEditorItem(window.contentItem());
            item->setSize(QSizeF(640, 600));
            // Blocks with live items (collapsible) make them in the view's engine.
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
            QQmlEngine::setContextForObject(item, engine.rootContext());
        }
        RichDocEditorParams p;
        p.fontSize = 16;
        auto h = std::const_pointer_cast<blocks::BlockBuilderHost>(blockHostFromParams(p, 16));
        if (adjust) adjust(p, *h);
        host = h;
        params = p;
        RichDocStyleInputs in;
        in.runtimeFontSize = p.fontSize;
        in.fontColorHex = p.fontColorHex;
        in.paperColorHex = p.paperColorHex;
        const bool lined = p.lined;
        in.lined = [lined] { return lined; };
        docedit::Stylesheet sheet = RichDocStylesheet(in).toFramework();
        sheet.documentPadding = QMarginsF(0, 0, 0, 0);
        item->setStylesheet(sheet);
        QList<BuilderPtr> builders;
        for (const auto& named : editorComponentBuilders(params, host)) builders << named.builder;
        item->setComponentBuilders(builders);
        item->setEditor(nullptr);
        editor.reset();
        composer = std::make_unique<DocumentComposer>();
        doc = std::make_unique<Document>(std::move(nodes));
        editor = std::make_unique<Editor>(doc.get(), composer.get());
        item->setEditor(editor.get());
        if (!window.isVisible()) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        item->forceActiveFocus();
        item->updateLayout();
    }

    // Live block items let go of their controllers on the next turn of the loop.
    void TearDown() override {
        if (item) item->setEditor(nullptr);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the loop until the window has drawn a frame. Live items are laid
    // out when the frame polishes them, and the render loop draws only on its
    // next turn: a few passes of the loop may all come before it.
    void frame() {
        bool drawn = false;
        const QMetaObject::Connection c =
            QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&drawn] { drawn = true; });
        window.update();
        EXPECT_TRUE(QTest::qWaitFor([&drawn] { return drawn; }, 2000)) << "the window drew no frame";
        QObject::disconnect(c);
    }

    QRectF rectOf(const QString& id) { return item->componentRect(id).value_or(QRectF()); }
    template <class C>
    C* component(const QString& id) {
        return dynamic_cast<C*>(item->componentForNode(id));
    }
    // A point in a node's component, in window coordinates.
    QPoint at(const QString& id, const QPointF& local) {
        return item->documentToItem(rectOf(id).topLeft() + local).toPoint();
    }
    void press(const QPoint& p) { QTest::mousePress(&window, Qt::LeftButton, {}, p); }
    void release(const QPoint& p) { QTest::mouseRelease(&window, Qt::LeftButton, {}, p); }
    void click(const QPoint& p) {
        press(p);
        release(p);
    }
    void hover(const QPoint& p) { QTest::mouseMove(&window, p); }
    std::optional<DocumentPosition> caret() const {
        const auto& sel = composer->selection();
        return sel ? std::optional<DocumentPosition>(sel->extent) : std::nullopt;
    }

    QQmlEngine engine;
    QQuickWindow window;
    DocumentEditorItem* item = nullptr;
    RichDocEditorParams params;
    blocks::BlockHostPtr host;
    std::unique_ptr<Document> doc;
    std::unique_ptr<DocumentComposer> composer;
    std::unique_ptr<Editor> editor;
};

}  // namespace block_view_fixture
