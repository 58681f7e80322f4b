#pragma once
// The pane's editor in a window on the offscreen platform, with keys typed
// as the user would and frames run until the editor has nothing left for
// their end.
#include "editor_pane_fixture.h"

#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace editor_pane_test {

class EditorPaneWindowTest : public EditorPaneTest {
protected:
    void show(EditorPaneState& pane) {
        window.resize(800, 600);
        RichDocEditor* item = pane.editorItem();
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(800, 600));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        giveWindowAnEngine();
        frames(pane);
        pane.focusEditor();
        ASSERT_TRUE(item->surface()->hasActiveFocus());
    }
    void frames(EditorPaneState& pane) {
        for (int round = 0; round < 4; ++round) {
            RichDocEditorState* s = pane.editorItem() ? pane.editorItem()->state() : nullptr;
            for (int i = 0; s && i < 5 && s->frames().hasPendingFrameCallbacks(); ++i) s->frames().runPostFrameCallbacks();
            advance(0ms);
        }
    }
    void type(EditorPaneState& pane, const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(&window, c.toLatin1());
            frames(pane);
        }
    }
    void key(EditorPaneState& pane, Qt::Key k) {
        QTest::keyClick(&window, k);
        frames(pane);
    }
    static QQuickItem* findItem(QQuickItem* root, const QString& name) {
        if (!root) return nullptr;
        if (root->objectName() == name) return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = findItem(child, name)) return found;
        }
        return nullptr;
    }
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }

    // Dialogs are made with the engine of the window's QML, as in the app.
    void giveWindowAnEngine() {
        if (qmlHost) return;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem {}", QUrl());
        qmlHost.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(qmlHost);
        qmlHost->setParentItem(window.contentItem());
    }

    QQuickWindow window;
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> qmlHost;
};

}  // namespace editor_pane_test
