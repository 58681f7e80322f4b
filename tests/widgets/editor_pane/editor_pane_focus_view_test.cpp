// Where the keyboard goes in the pane's real view, clicked and typed as a
// user does: the note header's title, the body, a table's cell editor.
#include "editor_pane_view_fixture.h"
#include "widgets/editor_pane/editor_pane_header.h"

#include "support/json_text.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/table/qv_table_cell_editor.h"
#include "widgets/table/qv_table_grid_item.h"
#include "widgets/virtual_blocks/note_header_builder.h"

namespace editor_pane_focus_view_test {

using namespace editor_pane_test;

class EditorPaneFocusViewTest : public EditorPaneViewTest {
protected:
    docedit::DocumentEditorItem* surface(EditorPaneState& pane) { return pane.editorItem()->surface(); }
    QQuickItem* title(EditorPaneState& pane) { return pane.part<EditorPaneHeader>()->headerBuilder()->getTitleRenderBox(); }

    // Aimed where the last frame drew the item; what it changed laid out after.
    void clickAt(QQuickItem* item, QPointF local) {
        nextFrame();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene(local).toPoint());
        settle();
        nextFrame();
    }
    // A click just after the last character of a body block.
    void clickAtEndOf(EditorPaneState& pane, const QString& nodeId) {
        docedit::DocumentEditorItem* s = surface(pane);
        const auto* t = docedit::asText(editorOf(pane).document()->nodeById(nodeId));
        ASSERT_NE(t, nullptr);
        const auto r = s->rectForPosition(docedit::DocumentPosition::text(nodeId, t->text().length()));
        ASSERT_TRUE(r);
        clickAt(s, s->documentToItem(r->center() + QPointF(2, 0)));
    }
    void type(EditorPaneState& pane, const QString& text) {
        for (const QChar c : text) QTest::keyClick(window.get(), c.toLatin1());
        frame(pane);
        settle();
    }
    void key(EditorPaneState& pane, Qt::Key k) {
        QTest::keyClick(window.get(), k);
        frame(pane);
        settle();
    }
    QString firstBodyText(EditorPaneState& pane) {
        const QStringList p = pane.paragraphs();
        return p.isEmpty() ? QString() : p.first();
    }
    docedit::DocumentPosition caret(EditorPaneState& pane) {
        const auto selection = editorOf(pane).getCurrentSelection();
        if (!selection) {
            ADD_FAILURE() << "the editor holds no caret";
            return {};
        }
        return selection->extent;
    }
};

TEST_F(EditorPaneFocusViewTest, TheTitleGivesTheKeyboardBackOnAClickIntoTheBodyAndOnReturnDownAndTab) {
    // A new note's automatic title, as the note service makes it.
    EditorPaneState& pane = create(newNote(QStringLiteral("Dec 19, 2026 10:01"), {QStringLiteral("first")}));
    loadAndShow(pane, {900, 640});
    QQuickItem* field = title(pane);
    ASSERT_NE(field, nullptr);
    const QString bodyId = caret(pane).nodeId;

    // The first click selects the whole default title: typing replaces it.
    clickAt(field, QPointF(field->width() * 0.2, field->height() / 2));
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("Dec 19, 2026 10:01"));
    type(pane, QStringLiteral("Garden"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Garden"));

    // A click into the body takes the keyboard there, at the click.
    clickAtEndOf(pane, bodyId);
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_TRUE(surface(pane)->hasKeyboardFocus());
    type(pane, QStringLiteral("x"));
    EXPECT_EQ(firstBodyText(pane), QStringLiteral("firstx"));
    // The committed title rebuilds the header, its field with it.
    frame(pane);
    ASSERT_TRUE(pumpUntil([&] { return title(pane) != nullptr; }));
    field = title(pane);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Garden"));
    EXPECT_EQ(pane.title(), QStringLiteral("Garden")) << "leaving the title commits it";

    // Return, Down at the title's end, and Tab each move into the body's
    // first block, at its start.
    for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Tab}) {
        SCOPED_TRACE(k);
        clickAt(field, QPointF(field->width() - 2, field->height() / 2));
        key(pane, Qt::Key_End);
        ASSERT_TRUE(field->hasActiveFocus());
        key(pane, k);
        EXPECT_FALSE(field->hasActiveFocus());
        EXPECT_TRUE(surface(pane)->hasKeyboardFocus());
        EXPECT_EQ(caret(pane), docedit::DocumentPosition::text(bodyId, 0));
    }
    type(pane, QStringLiteral("y"));
    EXPECT_EQ(firstBodyText(pane), QStringLiteral("yfirstx"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Garden")) << "no line break or tab in the title";

    // Focusing the editor from outside (a tab switch) gives the body the
    // keyboard, not the field that had it last.
    clickAt(field, QPointF(2, field->height() / 2));
    ASSERT_TRUE(field->hasActiveFocus());
    pane.focusEditor();
    settle();
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_TRUE(surface(pane)->hasKeyboardFocus());
}

class EditorPaneTableFocusViewTest : public EditorPaneFocusViewTest {
protected:
    // A paragraph, a 2 x 2 table and a paragraph after it.
    std::shared_ptr<NoteEntry> tableNote() {
        auto note = newNote(QStringLiteral("Cells"));
        const Json doc = parseJson(R"({"root":["p1","tb","p2"],"blocks":{
            "p1":{"id":"p1","type":"paragraph","content":{"text":"before"}},
            "tb":{"id":"tb","type":"table","content":{"rows":2,"cols":2,"cells":[
                [{"text":"a","spans":[]},{"text":"b","spans":[]}],[{"text":"c","spans":[]},{"text":"d","spans":[]}]]},"attrs":{}},
            "p2":{"id":"p2","type":"paragraph","content":{"text":"after"}}}})");
        store->savePrimaryJsonDebounced(doc, note, note->id());
        runSync(store->flushPrimaryJson(note->id()));
        store->clearAllPrimaryJsonCache();
        return note;
    }
    QQuickItem* grid() { return part("QVTableComponent"); }
    // The centre of a cell of the 2 x 2 grid, wherever its headers sit.
    void clickCell(EditorPaneState& pane, int row, int col) {
        QQuickItem* g = grid();
        ASSERT_NE(g, nullptr);
        clickAt(g, QPointF(g->width() * (col == 0 ? 0.3 : 0.75), g->height() * (row == 0 ? 0.35 : 0.8)));
        frame(pane);
        settle();
    }
    QStringList cells(const QString& id) {
        const std::optional<Json> doc = runSync(repo->readPrimaryJson(id));
        QStringList out;
        if (!doc) return out;
        for (const Json& row : (*doc)["doc"]["blocks"]["tb"]["content"]["cells"]) {
            for (const Json& cell : row) out << json::toQ(cell.value("text", std::string()));
        }
        return out;
    }
};

TEST_F(EditorPaneTableFocusViewTest, ACellEditorLetsTheKeyboardGoOnAClickIntoTheTextAndOnEscape) {
    EditorPaneState& pane = create(tableNote());
    loadAndShow(pane, {900, 640});
    ASSERT_NE(grid(), nullptr);
    clickCell(pane, 0, 0);
    ASSERT_TRUE(grid()->hasActiveFocus());
    EXPECT_FALSE(surface(pane)->hasKeyboardFocus()) << "the cell's caret is the only one";
    type(pane, QStringLiteral("apple"));

    clickAtEndOf(pane, QStringLiteral("p2"));
    EXPECT_FALSE(grid()->hasActiveFocus());
    EXPECT_TRUE(surface(pane)->hasKeyboardFocus());
    type(pane, QStringLiteral("!"));
    EXPECT_EQ(pane.paragraphs().last(), QStringLiteral("after!"));

    // Escape closes the editor without writing; a click in the text still works.
    clickCell(pane, 1, 1);
    type(pane, QStringLiteral("zz"));
    key(pane, Qt::Key_Escape);
    clickAtEndOf(pane, QStringLiteral("p1"));
    EXPECT_TRUE(surface(pane)->hasKeyboardFocus());
    type(pane, QStringLiteral("?"));
    EXPECT_EQ(pane.paragraphs().first(), QStringLiteral("before?"));
    runSync(pane.flushSaveChainAsync());
    EXPECT_EQ(cells(pane.noteId()), (QStringList{QStringLiteral("apple"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

// The grid leaves presses in the table's margin to the text view: the caret
// lands on the table block itself there, and the next keys went nowhere.
TEST_F(EditorPaneTableFocusViewTest, AClickInTheTablesMarginClosesTheCellAndTypingGoesToTheTextBeside) {
    struct Case {
        const char* name;
        bool below;
        const char* cell;
        QStringList paragraphs;
    };
    const Case cases[] = {
        {"just below the table", true, "apple", {QStringLiteral("before"), QStringLiteral("xafter")}},
        {"just above the table", false, "plum", {QStringLiteral("beforex"), QStringLiteral("after")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorPaneState& pane = create(tableNote());
        loadAndShow(pane, {900, 640});
        ASSERT_NE(grid(), nullptr);
        clickCell(pane, 0, 0);
        type(pane, QString::fromLatin1(c.cell));
        ASSERT_TRUE(grid()->hasActiveFocus());

        docedit::DocumentEditorItem* s = surface(pane);
        const std::optional<QRectF> table = s->componentRect(QStringLiteral("tb"));
        ASSERT_TRUE(table);
        const qreal y = c.below ? table->bottom() - 3 : table->top() + 3;
        clickAt(s, s->documentToItem(QPointF(table->left() + table->width() * 0.3, y)));
        EXPECT_FALSE(grid()->hasActiveFocus());
        EXPECT_TRUE(s->hasKeyboardFocus());
        EXPECT_TRUE(caret(pane).position.isText()) << "the caret is in the text, not on the table";
        type(pane, QStringLiteral("x"));
        EXPECT_EQ(pane.paragraphs(), c.paragraphs);
        runSync(pane.flushSaveChainAsync());
        EXPECT_EQ(cells(pane.noteId()).value(0), QString::fromLatin1(c.cell));
        delete view;
        view = nullptr;
        window.reset();
        panes.clear();
    }
}

TEST_F(EditorPaneTableFocusViewTest, TextTypedIntoAnOpenCellIsSavedWithTheNoteAndWhenThePaneGoes) {
    auto note = tableNote();
    {
        EditorPaneState& pane = create(note);
        loadAndShow(pane, {900, 640});
        clickCell(pane, 0, 1);
        type(pane, QStringLiteral("plum"));
        runSync(pane.flushSaveChainAsync());
        EXPECT_EQ(cells(note->id()).value(1), QStringLiteral("plum")) << "a save takes the open cell's text";
        clickCell(pane, 1, 0);
        type(pane, QStringLiteral("pear"));
        ASSERT_TRUE(grid()->hasActiveFocus());
    }
    // The pane goes with the cell still open, as when the app quits.
    panes.clear();
    delete view;
    view = nullptr;
    window.reset();
    // The pane's last write finishes on its own.
    EXPECT_TRUE(pumpUntil([&] { return cells(note->id()).value(2) == QStringLiteral("pear"); }));
    EXPECT_EQ(cells(note->id()), (QStringList{QStringLiteral("a"), QStringLiteral("plum"), QStringLiteral("pear"), QStringLiteral("d")}));
}

// A cell's text reaches its own note, once, however soon the note is left:
// written by Enter and not drafted yet (the editor waits for a pause in the
// typing), or still open. The editor builds its blocks again when a formula
// has been typeset; a cell whose own menu holds the keyboard then has no
// focus to lose.
TEST_F(EditorPaneTableFocusViewTest, ACellsTextReachesItsOwnNoteHoweverSoonTheNoteIsLeft) {
    auto committed = [this](EditorPaneState& pane) { key(pane, Qt::Key_Return); };
    auto heldByItsMenuThroughARebuild = [this](EditorPaneState& pane) {
        auto* grid = qobject_cast<QVTableGridItem*>(this->grid());
        ASSERT_NE(grid, nullptr);
        grid->state()->cellEditor().setCellMenuOpen(true);
        surface(pane)->forceActiveFocus();
        settle();
        ASSERT_TRUE(grid->state()->cellEditor().inlineEditing()) << "the menu keeps the edit open";
        surface(pane)->invalidateComponents();
        frame(pane);
        settle();
    };
    struct Case {
        const char* name;
        std::function<void(EditorPaneState&)> leaveTheCell;
        bool paneGoes;
    };
    const Case cases[] = {
        {"written, another note opened at once", committed, false},
        {"written, the pane closed at once", committed, true},
        {"held open through a rebuild, another note opened at once", heldByItsMenuThroughARebuild, false},
        {"held open through a rebuild, the pane closed at once", heldByItsMenuThroughARebuild, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto note = tableNote();
        auto other = newNote(QStringLiteral("Other"), {QStringLiteral("elsewhere")});
        EditorPaneState& pane = create(note);
        loadAndShow(pane, {900, 640});
        clickCell(pane, 1, 1);
        type(pane, QStringLiteral("fig"));
        c.leaveTheCell(pane);
        if (c.paneGoes) {
            panes.clear();
            delete view;
            view = nullptr;
            window.reset();
        } else {
            pane.updateArgs(argsFor(other));
            runSync(pane.load());
            frame(pane);
        }
        EXPECT_TRUE(pumpUntil([&] { return cells(note->id()).value(3) == QStringLiteral("fig"); }));
        EXPECT_EQ(cells(note->id()), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("fig")}));
        EXPECT_EQ(stored(other->id()), QStringList{QStringLiteral("elsewhere")}) << "nothing went into the other note";
        delete view;
        view = nullptr;
        window.reset();
        panes.clear();
    }
}

}  // namespace editor_pane_focus_view_test
