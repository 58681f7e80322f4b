// The pane's rich editor in a window on the offscreen platform: what the
// user types with the keyboard (a heading, a list, bold) reaches the vault
// and comes back in a new pane, as after a restart.
#include "editor_pane_fixture.h"

#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace editor_pane_view_test {

using namespace editor_pane_test;

class EditorPaneViewTest : public EditorPaneTest {
protected:
    void show(EditorPaneState& pane) {
        window.resize(800, 600);
        RichDocEditor* item = pane.editorItem();
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(800, 600));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        frame(pane);
        pane.focusEditor();
        ASSERT_TRUE(item->surface()->hasActiveFocus());
    }
    void type(EditorPaneState& pane, const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(&window, c.toLatin1());
            frame(pane);
        }
    }
    void key(EditorPaneState& pane, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(&window, k, m);
        frame(pane);
    }

    QQuickWindow window;
};

TEST_F(EditorPaneViewTest, HeadingListAndBoldTypedInThePaneAreStoredAndShownAgain) {
    auto note = newNote(QStringLiteral("Typed"));
    {
        EditorPaneState& pane = mount(note);
        show(pane);
        type(pane, QStringLiteral("# Trip"));
        key(pane, Qt::Key_Return);
        type(pane, QStringLiteral("bread"));
        key(pane, Qt::Key_8, Qt::ControlModifier | Qt::ShiftModifier);
        key(pane, Qt::Key_Return);
        key(pane, Qt::Key_Return);  // an empty item ends the list
        type(pane, QStringLiteral("loud"));
        for (int i = 0; i < 4; ++i) key(pane, Qt::Key_Left, Qt::ShiftModifier);
        key(pane, Qt::Key_B, Qt::ControlModifier);
        runSync(pane.flushSaveChainAsync());
    }
    panes.clear();
    store->clearAllPrimaryJsonCache();

    const std::optional<Json> doc = runSync(repo->readPrimaryJson(note->id()));
    ASSERT_TRUE(doc.has_value());
    const Json& d = (*doc)["doc"];
    QStringList kinds;
    const Json* loud = nullptr;
    for (const Json& id : d["root"]) {
        const Json& b = d["blocks"][id.get<std::string>()];
        const QString text = json::toQ(b["content"].value("text", std::string()));
        kinds << json::toQ(b["type"].get<std::string>()) + QLatin1Char('|') + text;
        if (text == u"loud") loud = &b;
    }
    const QString seen = kinds.join(QLatin1Char(','));
    ASSERT_GE(kinds.size(), 3) << qPrintable(seen);
    EXPECT_EQ(kinds.at(0), QStringLiteral("heading|Trip")) << qPrintable(seen);
    EXPECT_TRUE(kinds.at(1).endsWith(QStringLiteral("|bread")) && !kinds.at(1).startsWith(QStringLiteral("paragraph|")))
        << qPrintable(seen);
    ASSERT_NE(loud, nullptr) << qPrintable(seen);
    EXPECT_NE(json::dumpString((*loud)["content"]).indexOf(QStringLiteral("bold")), -1) << qPrintable(json::dumpString(*loud));

    clock->advanceMs(60'000);  // a restart comes later
    EditorPaneState& again = mount(note);
    const QStringList shown = again.paragraphs();
    EXPECT_TRUE(shown.contains(QStringLiteral("Trip")) && shown.contains(QStringLiteral("bread")) &&
                shown.contains(QStringLiteral("loud")))
        << qPrintable(shown.join(QLatin1Char('|')));
}

}  // namespace editor_pane_view_test
