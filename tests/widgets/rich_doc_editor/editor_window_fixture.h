#pragma once
// A rich editor filling a shown window on the offscreen platform, on driven
// timers: tests open it with their parameters, run frames with frames() and
// find overlay parts by object name.
#include "editor_state_fixture.h"

#include "support/quick_items.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace editor_window_fixture {

class EditorWindowTest : public ::testing::Test {
protected:
    // The editor (and its overlay) goes before the window: a frosted panel
    // whose window is destroyed under it crashes on OpenGL.
    void TearDown() override {
        delete editor;
        editor = nullptr;
    }

    // `p.noteId` defaults to "note"; `focus` gives the text the keys.
    void openEditor(QSize size, RichDocEditorParams p, bool focus = true) {
        window.resize(size);
        editor = new RichDocEditor(window.contentItem());
        editor->setSize(QSizeF(size));
        editor->setTimerSource(timers, timers->clock());
        if (p.noteId.isEmpty()) p.noteId = QStringLiteral("note");
        editor->setParams(std::move(p));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (focus) editor->surface()->forceActiveFocus();
        frames();
    }

    void frames() {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 5 && editor->state()->frames().hasPendingFrameCallbacks(); ++i)
                editor->state()->frames().runPostFrameCallbacks();
            timers->advance(std::chrono::milliseconds(0));
            QCoreApplication::processEvents();
        }
    }

    QQuickItem* overlayPart(const QString& name) const { return quick_items::find(window.contentItem(), name); }
    QQuickItem* menuPart(const QString& name) const { return quick_items::find(editor->menusOverlay(), name); }

    QQuickWindow window;
    RichDocEditor* editor = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
};

}  // namespace editor_window_fixture
