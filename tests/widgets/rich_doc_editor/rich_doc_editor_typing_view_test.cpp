// Typing into the editor item in a window on the offscreen platform: real key
// and input-method events through the item, the state's frame steps run as
// the window would run them.
#include "editor_state_fixture.h"

#include "core/doc_codec/codec_chars.h"
#include "support/qt_printers.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"

#include <QtGui/QInputMethodEvent>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace rich_doc_editor_typing_view_test {

using namespace editor_state_fixture;

class RichDocEditorTypingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 500);
        item = new RichDocEditor(window.contentItem());
        item->setSize(QSizeF(800, 500));
        item->setTimerSource(timers, timers->clock());
        RichDocEditorParams p;
        p.noteId = QStringLiteral("note-typing");
        p.onDraftPayloadChanged = [this](const doc_codec::DraftPayload&) { ++drafts; };
        item->setParams(std::move(p));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        item->surface()->forceActiveFocus();
        frames();
        ASSERT_TRUE(item->surface()->hasActiveFocus());
    }
    void frames() {
        for (int i = 0; i < 5 && item->state()->frames().hasPendingFrameCallbacks(); ++i) item->state()->frames().runPostFrameCallbacks();
        timers->advance(0ms);
    }
    void typeKeys(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(&window, c.toLatin1());
            frames();
        }
    }
    const docedit::ParagraphNode* firstParagraph() const {
        for (const auto& n : item->state()->document()->nodes()) {
            if (auto* p = docedit::nodeAs<docedit::ParagraphNode>(n)) return p;
        }
        return nullptr;
    }

    QQuickWindow window;
    RichDocEditor* item = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    int drafts = 0;
};

TEST_F(RichDocEditorTypingViewTest, HashSpaceTitleBecomesAHeadingAndUndoTakesItBack) {
    typeKeys(QStringLiteral("# Title"));
    const auto* p = firstParagraph();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text().text(), QStringLiteral("Title"));
    EXPECT_EQ(p->meta(QStringLiteral("qvHeadingLevel")).toInt(), 1);
    EXPECT_TRUE(p->text().hasAttributionIdAt(4, QStringLiteral("h1_body")));
    const auto sel = item->state()->composer()->selection();
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->extent.nodeId, p->id());
    EXPECT_EQ(sel->extent.position.offset, 5) << "the caret follows the typed text";

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    frames();
    const auto* after = firstParagraph();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->metadata().contains(QStringLiteral("qvHeadingLevel")));
    EXPECT_FALSE(after->text().text().contains(QStringLiteral("Title")));
}

TEST_F(RichDocEditorTypingViewTest, TheWindowsOwnFramesRunTheShortcuts) {
    // The item was made inside the window: its frames must still reach the
    // state's after-frame steps without anyone running them by hand.
    QTest::keyClick(&window, '#');
    QTest::keyClick(&window, ' ');
    EXPECT_TRUE(QTest::qWaitFor([this] { return firstParagraph()->metadata().contains(QStringLiteral("qvHeadingLevel")); },
                                5000));
}

// Keys that come faster than frames: each shortcut still sees the line as it
// was when its key was typed, so the words after a rule go below it, and the
// result does not hang on the typist's speed.
TEST_F(RichDocEditorTypingViewTest, ShortcutsTypedFasterThanFramesEndAsTypedSlowly) {
    for (const char* line : {"---Below", "***x", "## Fast"}) {
        if (QLatin1String(line) != QLatin1String("---Below")) QTest::keyClick(&window, Qt::Key_Return);
        for (const char* k = line; *k; ++k) QTest::keyClick(&window, *k);  // no frame between the keys
    }
    frames();
    const QString rule(7, QChar(0x2015));
    QStringList texts;
    for (const auto& n : item->state()->document()->nodes()) {
        if (const auto* t = docedit::nodeAs<docedit::ParagraphNode>(n)) texts << QString(t->text().text()).remove(doc_codec::kZwsp);
    }
    texts.removeAll(QString());
    EXPECT_EQ(texts, (QStringList{rule, QStringLiteral("Below"), rule, QStringLiteral("x"), QStringLiteral("Fast")}));
    const auto sel = item->state()->composer()->selection();
    ASSERT_TRUE(sel);
    const auto* at = docedit::nodeAs<docedit::ParagraphNode>(item->state()->document()->nodeById(sel->extent.nodeId));
    ASSERT_TRUE(at);
    EXPECT_EQ(at->text().text(), QStringLiteral("Fast"));
    EXPECT_EQ(at->meta(QStringLiteral("qvHeadingLevel")).toInt(), 2);
    EXPECT_EQ(sel->extent.position.offset, 4);
}

TEST_F(RichDocEditorTypingViewTest, CompositionHoldsTheDraftUntilCommitted) {
    typeKeys(QStringLiteral("a"));
    QInputMethodEvent preedit(QStringLiteral("zhong"), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 5, 1)});
    QCoreApplication::sendEvent(item->surface(), &preedit);
    EXPECT_TRUE(item->state()->ime().isMacOSImeComposingActive());
    EXPECT_EQ(firstParagraph()->text().text(), QStringLiteral("azhong"));
    drafts = 0;
    item->state()->drafts().emitDraftNowFromDoc(QStringLiteral("typing"));
    EXPECT_EQ(drafts, 0) << "no draft of a half-composed word";

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u4E2D"));
    QCoreApplication::sendEvent(item->surface(), &commit);
    frames();
    EXPECT_FALSE(item->state()->ime().isMacOSImeComposingActive());
    EXPECT_EQ(firstParagraph()->text().text(), QStringLiteral("a\u4E2D"));
    item->state()->drafts().emitDraftNowFromDoc(QStringLiteral("typing"));
    EXPECT_EQ(drafts, 1);
}

TEST_F(RichDocEditorTypingViewTest, KeysTheHandlerUsesAreNotTyped) {
    typeKeys(QStringLiteral("x"));
    QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Tab);
    frames();
    EXPECT_EQ(firstParagraph()->text().text(), QStringLiteral("x    ")) << "Tab puts in four spaces, Ctrl+= types nothing";
    EXPECT_EQ(item->state()->styles().runtimeFontSize(), 17);
}

TEST_F(RichDocEditorTypingViewTest, FormattingShortcutsChangeTheDocument) {
    typeKeys(QStringLiteral("Title"));
    // Ctrl+Alt+2: a level-2 heading over the whole line.
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    frames();
    const auto* p = firstParagraph();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->meta(QStringLiteral("qvHeadingLevel")).toInt(), 2);
    EXPECT_TRUE(p->text().hasAttributionIdAt(0, QStringLiteral("h2_body")));
    EXPECT_TRUE(p->text().hasAttributionIdAt(4, QStringLiteral("h2_body")));
    // Shift+Home selects the word; Ctrl+` marks it as inline code.
    QTest::keyClick(&window, Qt::Key_Home, Qt::ShiftModifier);
    frames();
    QTest::keyClick(&window, Qt::Key_QuoteLeft, Qt::ControlModifier);
    frames();
    p = firstParagraph();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(p->text().hasAttributionIdAt(i, QStringLiteral("inline_code"))) << i;
    EXPECT_EQ(p->text().text(), QStringLiteral("Title"));
    // Ctrl+Shift+7: an ordered list item with the same text.
    QTest::keyClick(&window, Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier);
    frames();
    bool ordered = false;
    for (const auto& n : item->state()->document()->nodes()) {
        if (const auto* li = docedit::nodeAs<docedit::ListItemNode>(n)) {
            ordered = li->type() == docedit::ListItemType::Ordered && li->text().text() == QStringLiteral("Title");
        }
    }
    EXPECT_TRUE(ordered);
}

TEST_F(RichDocEditorTypingViewTest, ThePainterAppliesWhenThePointerIsReleased) {
    typeKeys(QStringLiteral("Head"));
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    frames();
    ASSERT_TRUE(item->state()->formatPainter().toggleFormatPainter(false));
    QTest::keyClick(&window, Qt::Key_End);
    QTest::keyClick(&window, Qt::Key_Return);
    frames();
    typeKeys(QStringLiteral("body"));
    const auto* body = item->state()->document()->nodeAfter(firstParagraph()->id()).get();
    ASSERT_TRUE(body);
    const QString id = body->id();
    // The press puts the caret somewhere; the release applies to the selection then.
    const QPoint inText = item->surface()->mapToScene(QPointF(60, 60)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, inText);
    item->state()->setSelection(docedit::DocumentSelection{docedit::DocumentPosition::text(id, 0),
                                                           docedit::DocumentPosition::text(id, 4)});
    QTest::mouseRelease(&window, Qt::LeftButton, {}, inText);
    frames();
    const auto* painted = docedit::nodeAs<docedit::ParagraphNode>(item->state()->document()->nodeById(id));
    ASSERT_TRUE(painted);
    EXPECT_EQ(painted->meta(QStringLiteral("qvHeadingLevel")).toInt(), 2);
    EXPECT_TRUE(painted->text().hasAttributionIdAt(3, QStringLiteral("h2_body")));
    EXPECT_FALSE(item->state()->layers().isFormatPainterArmed());
}

// A tab that is not shown builds its editor again (a sync round replaced its
// note): that editor asks for the keyboard after its first frame as any new
// one does, but keys given to it would go into a note nobody sees, and the
// shown note's typing went there.
TEST_F(RichDocEditorTypingViewTest, AnEditorBuiltInAHiddenTabLeavesTheKeysWithTheShownOne) {
    typeKeys(QStringLiteral("ab"));
    QQuickItem hiddenTab(window.contentItem());
    hiddenTab.setVisible(false);
    auto* other = new RichDocEditor(&hiddenTab);
    other->setSize(QSizeF(800, 500));
    other->setTimerSource(timers, timers->clock());
    RichDocEditorParams p;
    p.noteId = QStringLiteral("note-hidden");
    p.initialMarkdown = QStringLiteral("Hidden");
    other->setParams(std::move(p));
    for (int i = 0; i < 5 && other->state()->frames().hasPendingFrameCallbacks(); ++i) other->state()->frames().runPostFrameCallbacks();
    frames();
    EXPECT_TRUE(item->surface()->hasActiveFocus());
    EXPECT_FALSE(other->surface()->hasActiveFocus());
    typeKeys(QStringLiteral("cd"));
    ASSERT_TRUE(firstParagraph());
    EXPECT_EQ(firstParagraph()->text().text(), QStringLiteral("abcd"));
    delete other;
}

}  // namespace rich_doc_editor_typing_view_test
