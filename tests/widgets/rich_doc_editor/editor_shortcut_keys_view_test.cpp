// The editor and the window's shortcuts on the offscreen platform: a key the
// focused editor uses stays with it, any other key reaches the shortcut, and
// a key the editor takes early is not run a second time.
#include "editor_window_fixture.h"

#include "core/doc_codec/draft_envelope.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"

#include <QtGui/QShortcut>

#include <map>
#include <memory>

namespace editor_shortcut_keys_view_test {

using namespace editor_window_fixture;

class EditorShortcutKeysTest : public EditorWindowTest {
protected:
    void SetUp() override { openEditor(QSize(800, 500), RichDocEditorParams()); }

    // A shortcut of the whole application on `keys`, counted in `runs`.
    void shortcut(const char* keys) {
        auto* s = new QShortcut(QKeySequence(QString::fromLatin1(keys)), &window);
        s->setContext(Qt::ApplicationShortcut);
        const std::string name = keys;
        QObject::connect(s, &QShortcut::activated, [this, name] { ++runs[name]; });
        QObject::connect(s, &QShortcut::activatedAmbiguously, [this, name] { ++runs[name + " (ambiguous)"]; });
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&window, Qt::Key(key), modifiers);
        frames();
    }
    void type(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(&window, c.toLatin1());
            frames();
        }
    }
    QString markdown() const { return editor->state()->markdown().exportMarkdown().trimmed(); }

    std::map<std::string, int> runs;
};

TEST_F(EditorShortcutKeysTest, KeysTheEditorUsesStayWithItAndOthersReachTheWindow) {
    for (const char* keys : {"Ctrl+Q", "F2", "Shift+Tab", "Tab", "Ctrl+Alt+2"}) shortcut(keys);

    type(QStringLiteral("quote me"));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(markdown(), QStringLiteral("> quote me"));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(markdown(), QStringLiteral("quote me")) << "the second press takes the quote off";
    press(Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(markdown(), QStringLiteral("## quote me"));

    // Not the editor's: the window's shortcut runs and the text stays.
    press(Qt::Key_F2);
    // Shift+Tab in a paragraph is nothing to the editor; Qt reports it as Backtab.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(markdown(), QStringLiteral("## quote me"));

    // Tab in a list item indents it; Qt may report Ctrl+Shift+8 by its symbol.
    press(Qt::Key_Return);
    press(Qt::Key_Asterisk, Qt::ControlModifier | Qt::ShiftModifier);
    type(QStringLiteral("item"));
    press(Qt::Key_Tab);
    EXPECT_TRUE(markdown().endsWith(QStringLiteral("\n  - item"))) << markdown().toStdString();

    // With Ctrl the Tab keys are the window's (next and previous tab), also
    // in a list item.
    shortcut("Ctrl+Tab");
    shortcut("Ctrl+Shift+Tab");
    press(Qt::Key_Tab, Qt::ControlModifier);
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(markdown().endsWith(QStringLiteral("\n  - item"))) << markdown().toStdString();

    EXPECT_EQ(runs, (std::map<std::string, int>{
                        {"F2", 1}, {"Shift+Tab", 1}, {"Ctrl+Tab", 1}, {"Ctrl+Shift+Tab", 1}}));
}

TEST_F(EditorShortcutKeysTest, AKeyTheEditorTookEarlyRunsOnce) {
    type(QStringLiteral("bold me"));
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(markdown(), QStringLiteral("**bold me**")) << "run twice it would toggle back";
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(markdown(), QStringLiteral("bold me"));

    // Without the focus the editor takes no keys at all.
    shortcut("Ctrl+B");
    editor->surface()->setFocus(false);
    frames();
    ASSERT_FALSE(editor->surface()->hasActiveFocus());
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(markdown(), QStringLiteral("bold me"));
    EXPECT_EQ(runs, (std::map<std::string, int>{{"Ctrl+B", 1}}));
}

// A large note shows its top while the whole note waits on the editor's
// timers. Select all there reaches the editor the whole note came with, so a
// delete leaves nothing of the note to come back at the swap.
TEST_F(EditorWindowTest, SelectAllInALargeNotesTopSelectsTheWholeNote) {
    RichDocEditorParams p;
    p.initialDraftJson = QString::fromUtf8(doc_codec::writeDraftJson(editor_state_fixture::paragraphs(1000), 1));
    openEditor(QSize(800, 500), std::move(p));
    RichDocEditorState& s = *editor->state();
    ASSERT_TRUE(s.loading().isLoading_) << "the top stands";
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(s.loading().isLoading_);
    EXPECT_EQ(editor->surface()->editor(), s.editor()) << "the surface holds the whole note's editor";
    QTest::keyClick(&window, Qt::Key_Delete);
    frames();
    timers->advance(std::chrono::milliseconds(50));
    frames();
    // The caret's empty paragraph holds a zero-width space.
    EXPECT_EQ(s.markdown().exportMarkdown().remove(QChar(0x200B)).trimmed(), QString());
}

}  // namespace editor_shortcut_keys_view_test
