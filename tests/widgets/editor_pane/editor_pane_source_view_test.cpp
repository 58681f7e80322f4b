// The pane in Markdown source mode, in its real view, typed and clicked as a
// user does: smart Enter, the body's shortcuts, the find bar, the program's
// context menu, the formula card, the painter; and the text reaching the
// note's stored document.
#include "editor_pane_view_fixture.h"
#include "widgets/editor_pane/editor_pane_formatting.h"

#include "platform/clipboard.h"
#include "widgets/frosted_menu.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_title.h"

#include <QtGui/QTextDocument>
#include <QtQuick/QQuickTextDocument>
#include <QtTest/QSignalSpy>

namespace editor_pane_source_view_test {

using namespace editor_pane_test;

class EditorPaneSourceViewTest : public EditorPaneViewTest {
protected:
    void SetUp() override {
        EditorPaneViewTest::SetUp();
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    }
    void TearDown() override {
        if (FrostedMenuController* open = FrostedMenuController::openMenu()) open->dismiss();
        EditorPaneViewTest::TearDown();
        Clipboard::setInstance(nullptr);
    }

    EditorPaneState& sourcePane(const QStringList& texts = {}) {
        EditorPaneState& pane = create(newNote(QStringLiteral("Plan"), texts), [](EditorPaneArgs& a) {
            a.settings.previewMode = QStringLiteral("markdown");
            a.settings.editorLined = true;
        });
        loadAndShow(pane, {900, 700});
        return pane;
    }
    QQuickItem* field() { return part("sourceField"); }
    // The card and the toolbar live in the window's overlay.
    QQuickItem* overlayPart(const char* name) { return quick_items::find(window->contentItem(), QString::fromLatin1(name)); }
    QString text(EditorPaneState& pane) { return pane.source()->text(); }
    void focusField() {
        ASSERT_NE(field(), nullptr);
        clickOn(field());
        ASSERT_TRUE(field()->hasActiveFocus());
    }
    void type(const QString& s) {
        for (const QChar c : s) QTest::keyClick(window.get(), c.toLatin1());
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(window.get(), k, m);
        settle();
    }
    QPoint sceneOf(int offset) {
        QRectF r;
        QMetaObject::invokeMethod(field(), "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, offset));
        return field()->mapToScene(r.center()).toPoint();
    }
};

TEST_F(EditorPaneSourceViewTest, EnterAfterATaskAndCtrlBAreTypedIntoTheSource) {
    EditorPaneState& pane = sourcePane();
    ASSERT_TRUE(shows("markdownSourceView"));
    EXPECT_FALSE(shows("paneEditorHost"));
    focusField();
    type(QStringLiteral("- [ ] a"));
    key(Qt::Key_Return);
    EXPECT_EQ(text(pane), QStringLiteral("- [ ] a\n- [ ] "));
    type(QStringLiteral("b"));
    key(Qt::Key_Return);
    key(Qt::Key_Return);  // an empty item continues too
    EXPECT_EQ(text(pane), QStringLiteral("- [ ] a\n- [ ] b\n- [ ] \n- [ ] "));

    // Ctrl+B on the word at the caret, and again to take it back.
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);  // the field's own select all
    type(QStringLiteral("plain word"));
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(text(pane), QStringLiteral("plain **word**"));
    EXPECT_EQ(field()->property("selectedText").toString(), QStringLiteral("word"));
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(text(pane), QStringLiteral("plain word"));
    // Tab indents the line and keeps the keyboard in the field.
    key(Qt::Key_Tab);
    EXPECT_EQ(text(pane), QStringLiteral("  plain word"));
    EXPECT_TRUE(field()->hasActiveFocus());
    EXPECT_EQ(pane.note()->text(), text(pane));
    EXPECT_GT(contentChanges, 0);

    // The source reaches the stored document once typing pauses.
    advance(700ms);
    runSync(store->flushPrimaryJson(pane.noteId()));
    EXPECT_EQ(stored(pane.noteId()), QStringList({QStringLiteral("  plain word")}));
}

TEST_F(EditorPaneSourceViewTest, TheStatusLineCountsTheSourcesWordsAndFollowsItsScroll) {
    QStringList lines;
    for (int i = 0; i < 80; ++i) lines << QStringLiteral("- item alpha beta");
    EditorPaneState& pane = sourcePane(lines);
    EXPECT_EQ(pane.part<EditorPaneOutline>()->wordCount(), 240) << "the list marks are not words";
    QQuickItem* scroll = part("sourceScroll");
    ASSERT_NE(scroll, nullptr);
    scroll->setProperty("contentY", 0);
    EXPECT_EQ(pane.scrollPercent(), 0);
    // The field is taller than the window: the keyboard, not a click, takes the caret to the end.
    pane.source()->focusField();
    ASSERT_TRUE(pumpUntil([&] { return field()->hasActiveFocus(); }));
    QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier);
    type(QStringLiteral(" gamma"));
    advance(600ms);
    EXPECT_EQ(pane.part<EditorPaneOutline>()->wordCount(), 241);
    ASSERT_TRUE(pumpUntil([&] { return pane.scrollPercent() == 100; })) << "the caret at the end scrolled the page down";
    const double bottom = scroll->property("contentY").toDouble();
    scroll->setProperty("contentY", bottom / 2);
    EXPECT_EQ(pane.scrollPercent(), 50);
}

TEST_F(EditorPaneSourceViewTest, CtrlFAndCtrlGOpenTheFindBarWhoseEnterAndShiftEnterStep) {
    EditorPaneState& pane = sourcePane();
    focusField();
    type(QStringLiteral("aa x aa y aa"));
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(shows("sourceSearchToolbar"));
    EXPECT_FALSE(shows("searchReplaceField"));
    QQuickItem* find = part("searchFindField");
    ASSERT_TRUE(pumpUntil([&] { return find->hasActiveFocus(); }));
    type(QStringLiteral("aa"));
    EXPECT_EQ(pane.source()->matchCount(), 3);
    EXPECT_EQ(part("searchCounter")->property("text").toString(), QStringLiteral("1/3"));
    EXPECT_EQ(field()->property("selectedText").toString(), QStringLiteral("aa"));
    key(Qt::Key_Return);
    EXPECT_EQ(pane.source()->matchIndex(), 1);
    EXPECT_EQ(field()->property("selectionStart").toInt(), 5);
    key(Qt::Key_Return, Qt::ShiftModifier);
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(pane.source()->matchIndex(), 2) << "previous wraps to the last";
    // Enter stays in the find field: the selected match is never typed over.
    EXPECT_TRUE(find->hasActiveFocus());
    EXPECT_EQ(text(pane), QStringLiteral("aa x aa y aa"));

    key(Qt::Key_Escape);
    EXPECT_FALSE(shows("sourceSearchToolbar"));
    EXPECT_TRUE(field()->hasActiveFocus());
    key(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(shows("searchReplaceField"));
    EXPECT_EQ(find->property("text").toString(), QString()) << "closing cleared the find text";
}

TEST_F(EditorPaneSourceViewTest, ARightClickShowsTheProgramsMenuWhoseRowsAct) {
    EditorPaneState& pane = sourcePane();
    focusField();
    type(QStringLiteral("one two"));
    QSignalSpy shown(pane.source(), &MarkdownSourceMode::contextMenuShown);
    QTest::mouseClick(window.get(), Qt::RightButton, {}, sceneOf(2));
    settle();
    ASSERT_EQ(shown.size(), 1);
    FrostedMenuController* menu = FrostedMenuController::openMenu();
    ASSERT_NE(menu, nullptr) << "the program's own menu";
    ASSERT_EQ(menu->entries().size(), 20);  // 17 rows and 3 dividers
    EXPECT_FALSE(menu->entries().at(0)->enabled) << "copy without a selection";
    menu->select(QStringLiteral("selectAll"));
    settle();
    EXPECT_EQ(field()->property("selectedText").toString(), QStringLiteral("one two"));
    // A selection shows the toolbar; its Bold keeps it in place.
    ASSERT_TRUE(pumpUntil([&] { return pane.source()->selectionToolbarShown(); }));
    const QRectF before = pane.source()->selectionToolbarRect();
    pane.source()->selectionToolbarAction(QStringLiteral("bold"));
    settle();
    EXPECT_EQ(text(pane), QStringLiteral("**one two**"));
    EXPECT_TRUE(pane.source()->selectionToolbarShown());
    EXPECT_EQ(pane.source()->selectionToolbarRect(), before);
    const QVariantList buttons = pane.source()->selectionToolbarButtons();
    EXPECT_EQ(buttons.at(4).toMap().value(QStringLiteral("tooltip")).toString(), QStringLiteral("Bold"));
}

TEST_F(EditorPaneSourceViewTest, ATapInAFormulaShowsItsCardAndAPinnedCardSurvivesTaps) {
    EditorPaneState& pane = sourcePane();
    focusField();
    type(QStringLiteral("intro $$a+b$$ and more"));
    // Near the top of the window there is no room above: the card opens below.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneOf(9));
    advance(0ms);
    ASSERT_TRUE(pane.source()->cardShown());
    EXPECT_EQ(pane.source()->cardTex(), QStringLiteral("a+b"));
    EXPECT_TRUE(pane.source()->cardDisplay());
    EXPECT_GT(pane.source()->cardPosition().y(), double(sceneOf(9).y())) << "below the line";
    ASSERT_TRUE(overlayPart("latexCard")->isVisible());

    QQuickItem* pin = overlayPart("latexCardPin");
    clickOn(pin);
    ASSERT_TRUE(pane.source()->cardPinned());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneOf(18));
    advance(50ms);
    EXPECT_TRUE(pane.source()->cardShown()) << "pinned: a tap elsewhere keeps it";
    const QPointF pinned = pane.source()->cardPosition();
    pane.source()->cardDrag(30, 20);
    EXPECT_EQ(pane.source()->cardPosition(), pinned + QPointF(30, 20));
    clickOn(overlayPart("latexCardClose"));
    EXPECT_FALSE(pane.source()->cardShown());

    // Unpinned, a tap outside any formula closes it.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneOf(9));
    advance(0ms);
    ASSERT_TRUE(pane.source()->cardShown());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneOf(18));
    advance(50ms);
    EXPECT_FALSE(pane.source()->cardShown());
}

TEST_F(EditorPaneSourceViewTest, ReplaceAfterAnEditChangesNothingStaleAndTellsTheHost) {
    EditorPaneState& pane = sourcePane();
    focusField();
    type(QStringLiteral("x x x"));
    key(Qt::Key_G, Qt::ControlModifier);
    type(QStringLiteral("x"));
    pane.source()->replaceTextEdited(QStringLiteral("y"));
    pane.source()->findNext();
    // An edit at the start moves the stored matches off their text.
    field()->forceActiveFocus();
    key(Qt::Key_Home, Qt::ControlModifier);
    type(QStringLiteral("a"));
    // Match 1 stood at 2, where a space stands now.
    const int before = contentChanges;
    pane.source()->replaceOne();
    EXPECT_EQ(text(pane), QStringLiteral("ax x x")) << "the stale match changed nothing";
    EXPECT_EQ(contentChanges, before);
    EXPECT_EQ(pane.source()->findState().matches, QList<int>({1, 3, 5}));
    pane.source()->replaceOne();
    EXPECT_EQ(text(pane), QStringLiteral("ay x x"));
    EXPECT_GT(contentChanges, before) << "the host hears of the replacement";
    EXPECT_EQ(pane.note()->text(), QStringLiteral("ay x x"));
}

TEST_F(EditorPaneSourceViewTest, ALeadingHeadingNamesTheNoteOnceItStopsChanging) {
    EditorPaneState& pane = sourcePane();
    focusField();
    type(QStringLiteral("# Garden"));
    EXPECT_EQ(pane.part<EditorPaneTitle>()->titleText(), QStringLiteral("Garden"));
    EXPECT_TRUE(renames.isEmpty());
    advance(1600ms);
    EXPECT_EQ(renames, QStringList({QStringLiteral("Plan -> Garden")}));
    EXPECT_EQ(pane.note()->title(), QStringLiteral("Garden")) << pane.note().get() << renames.join(u',').toStdString();
}

TEST_F(EditorPaneSourceViewTest, TheRuledPageFollowsTheTextLines) {
    EditorPaneState& pane = sourcePane();
    focusField();
    type(QStringLiteral("one"));
    key(Qt::Key_Return);
    type(QStringLiteral("two"));
    auto* paper = qobject_cast<QQuickPaintedItem*>(part("sourcePaper"));
    ASSERT_NE(paper, nullptr);
    QList<double> rules;
    QMetaObject::invokeMethod(paper, "ruleYs", Q_RETURN_ARG(QList<double>, rules));
    ASSERT_GE(rules.size(), 3);
    const double spacing = pane.source()->lineHeightPx();
    EXPECT_DOUBLE_EQ(spacing, pane.args().settings.editorFontSize * pane.args().settings.editorLineHeight);
    EXPECT_NEAR(rules[1] - rules[0], spacing, 0.01);
    // Each rule is a line's baseline: the field's lines stand one spacing apart.
    QRectF a;
    QRectF b;
    QMetaObject::invokeMethod(field(), "positionToRectangle", Q_RETURN_ARG(QRectF, a), Q_ARG(int, 0));
    QMetaObject::invokeMethod(field(), "positionToRectangle", Q_RETURN_ARG(QRectF, b), Q_ARG(int, 4));
    EXPECT_NEAR(b.top() - a.top(), spacing, 0.5);
    EXPECT_NEAR(rules[0], 36 + pane.source()->baselinePx(), 0.01);
}

TEST_F(EditorPaneSourceViewTest, TheRichPainterLocksOnASecondPressWithin400Ms) {
    for (const int gap : {399, 400}) {
        SCOPED_TRACE(gap);
        EditorPaneState& pane = create(newNote(QStringLiteral("Rich"), {QStringLiteral("text")}));
        loadAndShow(pane);
        pane.focusEditor();
        settle();
        pane.part<EditorPaneFormatting>()->formatPainterPress();
        ASSERT_TRUE(pane.source()->formatBrushOn());
        EXPECT_FALSE(pane.source()->formatBrushLocked());
        clock->advanceMs(gap);
        pane.part<EditorPaneFormatting>()->formatPainterPress();
        if (gap < 400) {
            EXPECT_TRUE(pane.source()->formatBrushOn());
            EXPECT_TRUE(pane.source()->formatBrushLocked());
        } else {
            EXPECT_FALSE(pane.source()->formatBrushOn()) << "armed once, then off";
        }
        delete view;
        view = nullptr;
        window.reset();
    }
}

TEST_F(EditorPaneSourceViewTest, TheSourcePainterCopiesThenApplies) {
    EditorPaneState& pane = sourcePane();
    focusField();
    type(QStringLiteral("**b** word"));
    QMetaObject::invokeMethod(field(), "select", Q_ARG(int, 2), Q_ARG(int, 3));
    pane.part<EditorPaneFormatting>()->formatPainterPress();
    EXPECT_TRUE(pane.source()->formatBrushOn());
    EXPECT_EQ(signals_->current()->message, QStringLiteral("Format copied"));
    QMetaObject::invokeMethod(field(), "select", Q_ARG(int, 6), Q_ARG(int, 10));
    pane.part<EditorPaneFormatting>()->formatPainterPress();
    EXPECT_EQ(text(pane), QStringLiteral("**b** **word**"));
    EXPECT_FALSE(pane.source()->formatBrushOn());
}

TEST_F(EditorPaneSourceViewTest, TheOutlineFollowsTheSourceHalfASecondAfterTyping) {
    EditorPaneState& pane = sourcePane({QStringLiteral("# Plan")});
    ASSERT_TRUE(pumpUntil([&] { return pane.part<EditorPaneOutline>()->outlineItems().size() == 1; })) << "the opened text's headings";
    focusField();
    QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier);
    key(Qt::Key_Return);
    type(QStringLiteral("## Next"));
    advance(499ms);
    EXPECT_EQ(pane.part<EditorPaneOutline>()->outlineItems().size(), 1) << "typing restarts the wait";
    advance(1ms);
    ASSERT_EQ(pane.part<EditorPaneOutline>()->outlineItems().size(), 2);
    EXPECT_EQ(pane.part<EditorPaneOutline>()->outlineItems()[1].text, QStringLiteral("Next"));
    EXPECT_EQ(pane.part<EditorPaneOutline>()->outlineItems()[1].level, 2);
    // A heading chosen in the outline puts the caret on its line.
    pane.part<EditorPaneOutline>()->jumpToOutlineItem(1);
    settle();
    EXPECT_EQ(field()->property("cursorPosition").toInt(), pane.part<EditorPaneOutline>()->outlineItems()[1].offset);
}

}  // namespace editor_pane_source_view_test
