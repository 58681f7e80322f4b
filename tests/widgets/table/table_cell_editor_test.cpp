// The cell editor of a table in the editor surface: how an edit begins, the
// field's keys, commit and cancel, undo inside the field, focus loss, paste,
// and cells with inline formulas.
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "support/json_text.h"
#include "widgets/table/fill_handle_widget.h"
#include "widgets/table/table_view_fixture.h"
#include "widgets/table/qv_table_auto_fill.h"
#include "widgets/table/qv_table_menu_presenter.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_cell_editor.h"
#include "widgets/table/qv_table_commands.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace table_cell_editor_test {

using table_test::tableOf;
using table_view_fixture::TableView;
using State = QVTableComponentState;

class CellEditor : public TableView {
protected:
    void SetUp() override {
        auto memory = std::make_unique<MemoryClipboard>();
        clipboard = memory.get();
        Clipboard::setInstance(std::move(memory));
    }
    void TearDown() override {
        TableView::TearDown();
        Clipboard::setInstance(nullptr);
        FileOpenDialog::setInstance(nullptr);
    }
    void click(int r, int c) {
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, cellCenter(r, c));
        settle();
    }
    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(window.get(), c.toLatin1());
        settle();
    }
    QString cell(int r, int c) const { return table::cellPlainText(node()->cellAt(r, c)); }
    std::pair<int, int> active() const { return {state().selection().activeRow_, state().selection().activeCol_}; }
    std::pair<int, int> selection() const { return {state().cellEditor().inlineSelectionBase(), state().cellEditor().inlineSelectionExtent()}; }
    MemoryClipboard* clipboard = nullptr;
};

TEST_F(CellEditor, ClickSelectsTheTextTypingReplacesItEnterWritesAndMovesDown) {
    open(tableOf({{"h1", "h2"}, {"abc", "b"}, {"c", "d"}}));
    click(1, 0);
    ASSERT_TRUE(state().cellEditor().inlineEditing());
    EXPECT_EQ(state().cellEditor().inlineEditText(), "abc");
    EXPECT_EQ(selection(), std::pair(0, 3)) << "a click selects the whole text";
    EXPECT_TRUE(item()->hasActiveFocus());
    EXPECT_TRUE(host->calls.contains("suspendIme"));
    type("x");
    EXPECT_EQ(state().cellEditor().inlineEditText(), "x");
    key(Qt::Key_Return);
    EXPECT_FALSE(state().cellEditor().inlineEditing());
    EXPECT_EQ(cell(1, 0), "x");
    EXPECT_EQ(active(), std::pair(2, 0));
    EXPECT_EQ(host->tags, QStringList{table::tabletag::kCell});
    EXPECT_EQ(host->dirtyMarks, 1);
    EXPECT_EQ(host->calls.last(), "resumeIme");
}

TEST_F(CellEditor, TypedKeyReplacesTheTextAndEscapeWritesNothing) {
    open(tableOf({{"h1", "h2"}, {"abc", "b"}}));
    selectTable();
    state().moveActiveCell(1, 0, false, false);
    settle();
    type("7");
    ASSERT_TRUE(state().cellEditor().inlineEditing());
    EXPECT_EQ(state().cellEditor().inlineEditText(), "7");
    EXPECT_EQ(selection(), std::pair(1, 1)) << "caret after the typed text";
    type("5");
    EXPECT_EQ(state().cellEditor().inlineEditText(), "75");
    key(Qt::Key_Escape);
    EXPECT_FALSE(state().cellEditor().inlineEditing());
    EXPECT_EQ(cell(1, 0), "abc");
    EXPECT_TRUE(host->tags.isEmpty());
    EXPECT_EQ(host->dirtyMarks, 0);
    EXPECT_TRUE(state().nodeSelected()) << "the table stays selected";
}

TEST_F(CellEditor, UnchangedCommitsWriteNothingWhateverTheKey) {
    open(tableOf({{"a", "b"}, {"c", "d"}}));
    selectTable();
    for (int k : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down}) {
        key(Qt::Key_F2);
        ASSERT_TRUE(state().cellEditor().inlineEditing()) << k;
        EXPECT_EQ(selection().second, 1) << "F2 puts the caret at the end";
        key(k);
        EXPECT_FALSE(state().cellEditor().inlineEditing()) << k;
    }
    EXPECT_TRUE(host->tags.isEmpty());
    EXPECT_EQ(host->dirtyMarks, 0);
    EXPECT_EQ(active(), std::pair(1, 1)) << "Enter down, Tab right; Down at the last row stays";
}

TEST_F(CellEditor, TabAfterTypingInTheLastCellKeepsTheTextAndGoesToTheNewRow) {
    open(tableOf({{"a", "b"}, {"c", "d"}}));
    // As in the editor, a structural edit may retire the table's view while it is applied.
    host->afterMutation = [this](const QString& tag) {
        if (tag == table::tabletag::kRowInsert) view->invalidateComponents();
    };
    click(1, 1);
    type("y");
    key(Qt::Key_Tab);
    EXPECT_EQ(node()->rowCount(), 3);
    EXPECT_EQ(cell(1, 1), "y");
    EXPECT_EQ(active(), std::pair(2, 0));
    type("z");
    key(Qt::Key_Return);
    EXPECT_EQ(cell(2, 0), "z");
    EXPECT_EQ(cell(1, 1), "y") << "the next typing must not land in the cell just left";
}

TEST_F(CellEditor, ModZRestoresThenClosesAndUndoesInTheEditor) {
    open(tableOf({{"h"}, {"abc"}}));
    click(1, 0);
    key(Qt::Key_End);
    type("de");
    EXPECT_EQ(state().cellEditor().inlineEditText(), "abcde");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(state().cellEditor().inlineEditing());
    EXPECT_EQ(state().cellEditor().inlineEditText(), "abc");
    EXPECT_EQ(selection(), std::pair(3, 3));
    EXPECT_FALSE(host->calls.contains("undo"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(state().cellEditor().inlineEditing());
    EXPECT_EQ(host->calls.last(), "undo");
    EXPECT_TRUE(host->tags.isEmpty()) << "the restored text wrote nothing";

    // Redo commits first: the typed text is written, then the editor redoes.
    click(1, 0);
    type("q");
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cell(1, 0), "q");
    EXPECT_EQ(host->calls.last(), "redo");
}

TEST_F(CellEditor, ArrowsLeaveAtTheEdgesOfPlainTextButNotInAFormula) {
    struct Case {
        const char* text;
        int caret;
        int key;
        Qt::KeyboardModifiers mods;
        bool editing;          // after the key
        std::pair<int, int> active;
        std::pair<int, int> sel;  // when still editing
    };
    const QList<Case> cases = {
        {"12", 2, Qt::Key_Right, Qt::NoModifier, false, {1, 2}, {}},
        {"12", 1, Qt::Key_Right, Qt::NoModifier, true, {1, 1}, {2, 2}},
        {"12", 0, Qt::Key_Left, Qt::NoModifier, false, {1, 0}, {}},
        {"12", 2, Qt::Key_Right, Qt::ShiftModifier, true, {1, 1}, {2, 2}},
        {"12", 2, Qt::Key_Left, Qt::ShiftModifier, true, {1, 1}, {2, 1}},
        {"=A1", 1, Qt::Key_Right, Qt::NoModifier, true, {1, 1}, {2, 2}},
        {"=A1", 3, Qt::Key_Right, Qt::NoModifier, true, {1, 1}, {3, 3}},
        {"=A1", 0, Qt::Key_Left, Qt::NoModifier, true, {1, 1}, {0, 0}},
        {"=A1", 3, Qt::Key_Up, Qt::NoModifier, true, {1, 1}, {3, 3}},
        {"12", 1, Qt::Key_Up, Qt::NoModifier, false, {0, 1}, {}},
    };
    open(tableOf({{"h", "h", "h"}, {"a", "b", "c"}, {"d", "e", "f"}}));
    for (const Case& c : cases) {
        state().cellEditor().beginInlineCellEdit(1, 1, false);
        settle();
        state().cellEditor().setInlineEditText(QString::fromLatin1(c.text));
        state().cellEditor().setInlineSelection(c.caret, c.caret);
        key(c.key, c.mods);
        EXPECT_EQ(state().cellEditor().inlineEditing(), c.editing) << c.text << " " << c.key;
        EXPECT_EQ(active(), c.active) << c.text << " " << c.key;
        if (c.editing) {
            EXPECT_EQ(selection(), c.sel) << c.text << " " << c.key;
            state().cellEditor().cancelInlineCellEdit();
        }
        state().moveActiveCell(1 - state().selection().activeRow_, 1 - state().selection().activeCol_, false, false);
        settle();
    }
}

TEST_F(CellEditor, ShortcutMapOfTheField) {
    using K = QVTableCellEditor::InlineIntent::Kind;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<QVTableCellEditor::InlineIntent> intent;
    };
    const QList<Case> cases = {
        {Qt::Key_Escape, Qt::NoModifier, QVTableCellEditor::InlineIntent{K::Cancel}},
        {Qt::Key_Return, Qt::NoModifier, QVTableCellEditor::InlineIntent{K::Commit, 1, 0, false}},
        {Qt::Key_Enter, Qt::KeypadModifier, QVTableCellEditor::InlineIntent{K::Commit, 1, 0, false}},
        {Qt::Key_Return, Qt::ShiftModifier, QVTableCellEditor::InlineIntent{K::Newline}},
        {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, QVTableCellEditor::InlineIntent{K::Newline}},
        {Qt::Key_Tab, Qt::NoModifier, QVTableCellEditor::InlineIntent{K::Commit, 0, 1, true}},
        {Qt::Key_Backtab, Qt::ShiftModifier, QVTableCellEditor::InlineIntent{K::Commit, 0, -1, true}},
        {Qt::Key_Up, Qt::NoModifier, QVTableCellEditor::InlineIntent{K::Swallow}},
        {Qt::Key_Return, Qt::ControlModifier, std::nullopt},
        {Qt::Key_Up, Qt::ShiftModifier, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(QVTableCellEditor::inlineShortcutIntentFor(c.key, c.mods), c.intent) << c.key;

    // Shift+Enter breaks the line at the caret; the field grows, nothing commits.
    open(tableOf({{"ab", "c"}}));
    state().cellEditor().beginInlineCellEdit(0, 0, false);
    settle();
    state().cellEditor().setInlineSelection(1, 1);
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "a\nb");
    EXPECT_EQ(selection(), std::pair(2, 2));
    key(Qt::Key_Backspace);
    key(Qt::Key_Delete);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "a");
    state().cellEditor().setInlineSelection(-1, -1);
    state().cellEditor().insertTextAtCursor("zz");
    EXPECT_EQ(state().cellEditor().inlineEditText(), "a") << "no valid selection: nothing goes in";
}

TEST_F(CellEditor, CopyCutAndPasteInTheField) {
    open(tableOf({{"hello", "x"}, {"y", "z"}}));
    state().cellEditor().beginInlineCellEdit(0, 0, false);
    settle();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "hello") << "nothing selected: the whole text";
    state().cellEditor().setInlineSelection(1, 3);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "el");
    EXPECT_EQ(state().cellEditor().inlineEditText(), "hlo");
    clipboard->setText("PA");
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "hPAlo");
    EXPECT_EQ(selection(), std::pair(3, 3));
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selection(), std::pair(0, 5));

    // A range copied from this table goes in as cells, closing the edit.
    state().cellEditor().cancelInlineCellEdit();
    state().moveActiveCell(0, 0, false, false);
    state().moveActiveCell(0, 1, true, false);
    settle();
    state().commands().copySelectionToClipboard();
    ASSERT_EQ(clipboard->text(), "hello\tx");
    state().cellEditor().beginInlineCellEdit(1, 0, false);
    settle();
    key(Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(state().cellEditor().inlineEditing());
    EXPECT_EQ(cell(1, 0), "hello");
    EXPECT_EQ(cell(1, 1), "x");
}

TEST_F(CellEditor, FocusLossCommitsUnlessTheEditsOwnMenuOrADialogIsOpen) {
    open(tableOf({{"h"}, {"abc"}}));
    click(1, 0);
    type("new");
    caretIntoParagraph();
    view->forceActiveFocus();
    settle();
    EXPECT_FALSE(state().cellEditor().inlineEditing());
    EXPECT_EQ(cell(1, 0), "new");
    EXPECT_FALSE(item()->hasActiveFocus()) << "the commit does not pull the focus back";

    // The edit's menu keeps it open; the chosen action then works on the field.
    std::function<void(std::optional<QString>)> finish;
    QList<QVTableMenuItem> shown;
    state().menus().setShow([&](const QList<QVTableMenuItem>& items, double, QPointF,
                                std::function<void(std::optional<QString>)> done) {
        shown = items;
        finish = std::move(done);
    });
    click(1, 0);
    type("kept");
    QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, cellCenter(1, 0));
    settle();
    ASSERT_TRUE(finish);
    ASSERT_EQ(shown.size(), 6) << "no file dialog, no Insert Image";
    EXPECT_EQ(shown[4].id, "formula");
    view->forceActiveFocus();
    settle();
    EXPECT_TRUE(state().cellEditor().inlineEditing()) << "focus went to the menu";
    state().cellEditor().setInlineSelection(0, 2);
    finish(QStringLiteral("copy"));
    EXPECT_EQ(clipboard->text(), "ke");
    EXPECT_TRUE(state().cellEditor().inlineEditing());
    EXPECT_TRUE(item()->hasActiveFocus()) << "the field takes the keys back";

    // The math dialog, opened with Control+M, keeps the edit too and its formula goes in at the caret.
    bool dialogShown = false;
    state().cellEditor().cellDialogs().showMath = [&](MathEditDialogOptions) -> QCoro::Task<std::optional<MathEditDialogResult>> {
        dialogShown = true;
        co_return MathEditDialogResult{false, QStringLiteral("x^2")};
    };
    state().cellEditor().setInlineSelection(4, 4);
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "kept$x^2$");
    key(Qt::Key_M, Qt::MetaModifier);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "kept$x^2$") << "Meta+M is not bound";
}

// The edit's menu picks an image file into the edited cell: the typed text is
// written and kept, and an image cell's editor has the picture above the field.
TEST_F(CellEditor, InsertImagePutsAPickedFileAboveTheField) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("dot.png"));
    QImage(4, 4, QImage::Format_RGB32).save(png);
    auto* dialog = new MemoryFileOpenDialog;
    FileOpenDialog::setInstance(std::unique_ptr<FileOpenDialog>(dialog));
    open(tableOf({{"h"}, {"abc"}}));
    std::function<void(std::optional<QString>)> finish;
    QList<QVTableMenuItem> shown;
    state().menus().setShow([&](const QList<QVTableMenuItem>& items, double, QPointF,
                                std::function<void(std::optional<QString>)> done) {
        shown = items;
        finish = std::move(done);
    });
    click(1, 0);
    QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, cellCenter(1, 0));
    settle();
    ASSERT_TRUE(finish);
    ASSERT_EQ(shown.size(), 7);
    EXPECT_EQ(shown[4].id, "insert_image");

    dialog->answer(std::nullopt);  // dismissed: nothing changes
    finish(QStringLiteral("insert_image"));
    settle();
    EXPECT_FALSE(node()->cellImageAt(1, 0));
    EXPECT_TRUE(dialog->imagesOnlyAsked().value(0));

    ASSERT_TRUE(state().cellEditor().inlineEditing()) << "a dismissed dialog leaves the edit open";
    type("new");
    QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, cellCenter(1, 0));
    settle();
    dialog->answer(png);
    finish(QStringLiteral("insert_image"));
    settle();
    EXPECT_EQ(node()->cellImageAt(1, 0), QStringLiteral("att://img1"));
    EXPECT_EQ(cell(1, 0), "new") << "what was typed is written, not lost";

    click(1, 0);
    ASSERT_TRUE(state().cellEditor().inlineEditing());

    const QRectF box = item()->editedCellBox();
    QQuickItem* picture = item()->findChild<QQuickItem*>(QStringLiteral("QVTableCellImage"));
    ASSERT_TRUE(picture);
    const QRectF pictureBox(picture->position(), picture->size());
    EXPECT_GT(pictureBox.height(), box.height() / 2) << "three shares of the box";
    EXPECT_LT(pictureBox.bottom(), box.bottom() - 20) << "the field keeps a line below it";
}

// The handle on the edited cell's corner: a drag tints what it covers and
// fills down the source column in one change; a quick second press fills the
// column as far as the rows below reach and selects the filled cells.
TEST_F(CellEditor, TheFillHandleOnTheEditedCellFillsByDragAndByDoublePress) {
    open(tableOf({{"h", "n"}, {"1", ""}, {"", ""}, {"", ""}, {"", ""}}));
    click(1, 0);
    ASSERT_TRUE(state().cellEditor().inlineEditing());
    FillHandleWidget* handle = item()->fillHandle();
    ASSERT_TRUE(handle);
    ASSERT_TRUE(handle->isVisible());
    const QRectF box = item()->editedCellBox();
    const QPointF centre = handle->position() + QPointF(handle->width() / 2, handle->height() / 2);
    EXPECT_NEAR(centre.x(), box.right(), 2);
    EXPECT_NEAR(centre.y(), box.bottom(), 2);

    const QPoint grip = scenePoint(centre);
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(window.get(), cellCenter(3, 1));
    settle();
    EXPECT_TRUE(state().autoFill().active());
    EXPECT_TRUE(state().autoFill().inPreview(3, 1));
    EXPECT_FALSE(state().autoFill().inPreview(1, 0)) << "the source is not tinted";
    host->requestCounts.clear();
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, cellCenter(3, 1));
    settle();
    EXPECT_FALSE(state().autoFill().active());
    EXPECT_EQ(cell(2, 0), "2");
    EXPECT_EQ(cell(3, 0), "3");
    EXPECT_EQ(cell(2, 1), "") << "a drag into another row and column fills the source column only";
    EXPECT_EQ(host->requestCounts, QList<int>{1});
    EXPECT_TRUE(state().cellEditor().inlineEditing()) << "the edit stays open after a drag";
    EXPECT_TRUE(item()->fillHandle());

    // Two presses 100 ms apart by their own times, which the table gets to
    // most of a second apart: the second fills the column (ten rows, or to the last).
    timers->advance(std::chrono::milliseconds(300));
    const QPoint again = scenePoint(item()->fillHandle()->position() + QPointF(8, 8));
    const auto clickAt = [&](ulong timestamp) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, again, window->mapToGlobal(again), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            e.setTimestamp(timestamp);
            QCoreApplication::sendEvent(window.get(), &e);
        }
        settle();
    };
    const ulong t = QTest::lastMouseTimestamp + 10'000;
    clickAt(t);
    EXPECT_EQ(cell(4, 0), "") << "one press starts a drag";
    timers->advance(std::chrono::milliseconds(900));
    clickAt(t + 100);
    EXPECT_EQ(cell(4, 0), "4");
    EXPECT_FALSE(state().cellEditor().inlineEditing());
    EXPECT_EQ(state().selection().rangeAnchorRow_, std::optional(1));
    EXPECT_EQ(active(), std::pair(4, 0));
    EXPECT_FALSE(item()->fillHandle()) << "the handle goes with the edit";
}

TEST_F(CellEditor, ACellWithAnInlineFormulaIsEditedInItsDollarForm) {
    docedit::AttributedText withMath(QStringLiteral("a  b"));
    withMath.insertPlaceholder(2, std::make_shared<docedit::InlineMathPlaceholder>(QStringLiteral("x^2")));
    QList<table::CellRow> cells{{docedit::AttributedText(QStringLiteral("h"))}, {withMath}};
    open(std::make_shared<table::QVTableNode>(cells, QStringLiteral("t1")));
    click(1, 0);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "a $x^2$ b");
    EXPECT_FALSE(state().cellEditor().inlineEditText().contains(QChar(0xFFFC)));
    key(Qt::Key_Return);
    EXPECT_TRUE(host->tags.isEmpty()) << "unchanged: the formula object stays as it was";
    EXPECT_TRUE(node()->cellAt(1, 0).placeholderAt(2) != nullptr);

    state().cellEditor().beginInlineCellEdit(1, 0, false);
    settle();
    type("!");
    key(Qt::Key_Return);
    EXPECT_EQ(cell(1, 0), "a $x^2$ b!") << "the edited text keeps its formula";
    bool formula = false;
    const auto runs = State::richCellTextRuns(state().shownText(1, 0, &formula));
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [](const QVCellTextRun& r) {
        return r.kind == QVCellTextRun::Kind::Math && r.text == "x^2";
    }));
}

TEST_F(CellEditor, InputMethodTextGoesInAtTheCaret) {
    open(tableOf({{"ab"}}));
    state().cellEditor().beginInlineCellEdit(0, 0, false);
    settle();
    state().cellEditor().setInlineSelection(1, 1);
    EXPECT_TRUE(item()->flags() & QQuickItem::ItemAcceptsInputMethod);
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(item(), &preedit);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "ab") << "a composition is not text yet";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(item(), &commit);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "a你b");
    key(Qt::Key_Return);
    EXPECT_FALSE(item()->flags() & QQuickItem::ItemAcceptsInputMethod);
}

}  // namespace table_cell_editor_test

namespace table_cell_editor_test {

// A covered cell is not drawn, so typing into it would be blind.
TEST_F(CellEditor, ACoveredCellOpensItsRegionsTopLeftCell) {
    open(tableOf({{"a", "b", "c"}, {"d", "e", "f"}}, "t1",
                 parseJson(R"({"mergedCells": [{"startRow": 0, "startCol": 0, "endRow": 1, "endCol": 1}]})")));
    selectTable();
    state().moveActiveCell(1, 1, false, false);
    settle();
    key(Qt::Key_Return);
    EXPECT_EQ(state().cellEditor().editingRow(), 0);
    EXPECT_EQ(state().cellEditor().editingCol(), 0);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "a");
    key(Qt::Key_Escape);
    state().moveActiveCell(1, 0, false, false);
    settle();
    type("z");
    key(Qt::Key_Return);
    EXPECT_EQ(cell(0, 0), "z");
    EXPECT_EQ(cell(1, 1), "e");
}

// The table's view may go while a cell is open and no save follows: the
// editor rebuilds its blocks when a formula is typeset, a new look changes
// the view model, a reload lets go of the document. The focus may be in the
// edit's own menu or dialog then, so its loss commits nothing.
TEST_F(CellEditor, AnOpenEditIsWrittenOnceWhenTheTablesViewGoes) {
    struct Case {
        const char* name;
        bool focusInTheMenu;
        std::function<void()> retire;
        bool viewStays;
    };
    auto rebuilt = [this] { view->invalidateComponents(); };
    auto restyled = [this] {
        auto blockHost = std::make_shared<blocks::BlockBuilderHost>();
        blockHost->tableHost = host.get();
        blockHost->timers = timers;
        blockHost->baseFontSize = 20;
        view->setComponentBuilders({std::make_shared<QVTableComponentBuilder>(blockHost)});
    };
    auto letGo = [this] { view->setEditor(nullptr); };
    const Case cases[] = {
        {"rebuilt, the grid focused", false, rebuilt, true},
        {"rebuilt, the edit's menu focused", true, rebuilt, true},
        {"restyled, the grid focused", false, restyled, true},
        {"restyled, the edit's menu focused", true, restyled, true},
        {"the document let go, the edit's menu focused", true, letGo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(tableOf({{"h1", "h2"}, {"abc", "b"}}));
        click(1, 0);
        type("typed");
        if (c.focusInTheMenu) {
            state().cellEditor().setCellMenuOpen(true);
            view->forceActiveFocus();
            settle();
            ASSERT_TRUE(state().cellEditor().inlineEditing()) << "the menu keeps the edit open";
        }
        c.retire();
        settle();
        EXPECT_EQ(cell(1, 0), "typed");
        EXPECT_EQ(host->tags, QStringList{table::tabletag::kCell}) << "written once";
        if (!c.viewStays) continue;
        ASSERT_NE(item(), nullptr);
        EXPECT_FALSE(state().cellEditor().inlineEditing());
        EXPECT_EQ(table::cellPlainText(state().node()->cellAt(1, 0)), "typed") << "the new view shows the written text";
        EXPECT_EQ(active(), std::pair(1, 0));
    }

    // An editor being torn down takes nothing more; a table whose block went
    // has nowhere to write.
    open(tableOf({{"h1"}, {"abc"}}));
    click(1, 0);
    type("late");
    host->tornDown = true;
    view->setEditor(nullptr);
    settle();
    EXPECT_EQ(cell(1, 0), "abc");
    EXPECT_TRUE(host->tags.isEmpty());
    host->tornDown = false;
    view->setEditor(&host->editor());
    settle();
    click(1, 0);
    type("gone");
    state().cellEditor().setCellMenuOpen(true);
    view->forceActiveFocus();
    host->editor().execute(docedit::request<docedit::DeleteNodeRequest>(QStringLiteral("t1")));
    settle();
    EXPECT_EQ(host->document().nodeCount(), 1);
    EXPECT_EQ(item(), nullptr);
}

}  // namespace table_cell_editor_test
