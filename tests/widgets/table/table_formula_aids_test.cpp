// Typing a formula in a cell: the referenced cells and their tint numbers,
// the function popup after a pause on the driven clock, picking a function
// with the keys, and references written by clicking or dragging over cells.
#include "widgets/table/qv_formula_popup_item.h"
#include "widgets/table/table_view_fixture.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_cell_editor.h"

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace table_formula_aids_test {

using table_test::tableOf;
using table_view_fixture::grid;
using table_view_fixture::TableView;
using Cells = QList<std::pair<int, int>>;

TEST(FormulaAidsTest, ReferencesAndTheirTints) {
    struct Case {
        const char* text;
        QList<QVFormulaReference> refs;
    };
    const QList<Case> cases = {
        {"=A1+B2", {{Cells{{0, 0}}, 0}, {Cells{{1, 1}}, 1}}},
        {"=a1", {}},
        {"A1", {}},
        {"=A0+B1", {{Cells{{0, 1}}, 0}}},  // row 0 is no reference: no colour used
        {"=Z99", {{Cells{{98, 25}}, 0}}},  // outside the table, kept, paints nothing
        {"=A1:Z99", {{Cells{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}, 0}}},
        {"=SUM(C2:B1)", {{Cells{{0, 1}, {0, 2}, {1, 1}, {1, 2}}, 0}}},
        {"=X10:Z20+A1", {{Cells{{0, 0}}, 0}}},  // a range wholly outside gives nothing
        {"=A1+A1+A1+A1+A1+A1+A1", {}},
    };
    for (const Case& c : cases) {
        const auto refs = formula_aids::parseFormulaReferences(QString::fromLatin1(c.text), 3, 3);
        if (QByteArray(c.text).count('+') == 6) {
            ASSERT_EQ(refs.size(), 7);
            EXPECT_EQ(refs[6].colorIndex, 0) << "the seventh wraps to the first colour";
            continue;
        }
        EXPECT_EQ(refs, c.refs) << c.text;
    }
    QList<QVFormulaReference> a{{Cells{{0, 0}}, 0}}, b{{Cells{{0, 0}}, 3}}, c{{Cells{{0, 1}}, 0}};
    EXPECT_TRUE(formula_aids::refsEqual(a, b)) << "colours are not compared";
    EXPECT_FALSE(formula_aids::refsEqual(a, c));
}

TEST(FormulaAidsTest, PrefixWalkAndMatches) {
    struct Case {
        const char* text;
        int caret;
        int start;
    };
    for (const Case& c : {Case{"=su", 3, 1}, Case{"=1+", 3, -1}, Case{"=ROUND(A", 8, 7}, Case{"SUM", 3, 0},
                          Case{"=A1", 3, -1}, Case{"=SUM(", 5, -1}, Case{"=su", 0, -1}, Case{"=su", 4, -1},
                          Case{"=a b", 4, -1}, Case{"=x,ab", 5, 3}, Case{"=x:y", 4, -1}}) {
        EXPECT_EQ(formula_aids::findFunctionPrefixStart(QString::fromLatin1(c.text), c.caret), c.start)
            << c.text << " @" << c.caret;
    }
    auto names = [](const QString& prefix) {
        QStringList out;
        for (const auto& f : formula_aids::functionsStartingWith(prefix)) out << f.name;
        return out;
    };
    EXPECT_EQ(formula_aids::functionDefs().size(), 27);
    EXPECT_EQ(names("SU"), (QStringList{"SUM", "SUMROW", "SUMCOL"}));
    EXPECT_EQ(names("A"), (QStringList{"AVG", "AVERAGE", "ABS"}));
    EXPECT_EQ(names("ROUNDU"), (QStringList{"ROUNDUP"}));
    EXPECT_TRUE(names("Q").isEmpty());
    EXPECT_EQ(formula_aids::functionDefs()[13].signature, "ROUND(value, digits)");
}

class FormulaAids : public TableView {
protected:
    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(window.get(), c.toLatin1());
        settle();
    }
    void pause(int ms = 80) {
        timers->advance(std::chrono::milliseconds(ms));
        settle();
    }
    QStringList popupNames() const {
        QStringList out;
        for (const auto& f : state().formulas().autocompleteItems()) out << f.name;
        return out;
    }
    void editFormula(int r, int c, const QString& text) {
        state().cellEditor().beginInlineCellEdit(r, c, false);
        settle();
        state().cellEditor().setInlineEditText(text);
        settle();
    }
};

TEST_F(FormulaAids, PopupAfterAPauseAndEnterWritesTheCall) {
    open(tableOf(grid(3, 3)));
    selectTable();
    type("=su");
    EXPECT_TRUE(state().formulas().autocompleteItems().isEmpty());
    pause(79);
    EXPECT_TRUE(state().formulas().autocompleteItems().isEmpty()) << "each key restarts the pause";
    pause(1);
    EXPECT_EQ(popupNames(), (QStringList{"SUM", "SUMROW", "SUMCOL"}));
    ASSERT_TRUE(item()->formulaPopup());
    EXPECT_DOUBLE_EQ(item()->formulaPopup()->height(), 3 * 44 + 8);
    key(Qt::Key_Down);
    EXPECT_EQ(state().formulas().autocompleteIndex(), 1);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(state().formulas().autocompleteIndex(), 0) << "clamped to the list";
    key(Qt::Key_Return);
    EXPECT_TRUE(state().cellEditor().inlineEditing()) << "Enter picks; it does not commit";
    EXPECT_EQ(state().cellEditor().inlineEditText(), "=SUM()");
    EXPECT_EQ(state().cellEditor().inlineSelectionExtent(), 5);
    EXPECT_FALSE(item()->formulaPopup());

    // With ")" already after the caret only "(" is added.
    state().cellEditor().setInlineEditText("=ro)");
    state().cellEditor().setInlineSelection(3, 3);
    pause();
    EXPECT_EQ(popupNames(), (QStringList{"ROUND", "ROUNDUP", "ROUNDDOWN", "ROW", "ROWS"}));
    key(Qt::Key_Tab);
    EXPECT_EQ(state().cellEditor().inlineEditText(), "=ROUND()");
    EXPECT_EQ(state().cellEditor().inlineSelectionExtent(), 7);
    key(Qt::Key_Escape);
    EXPECT_FALSE(state().cellEditor().inlineEditing());
}

TEST_F(FormulaAids, WhatThePopupOffersAndItsKeys) {
    open(tableOf(grid(3, 3)));
    struct Case {
        const char* text;
        QStringList names;
    };
    for (const Case& c : {Case{"=A", {"AVG", "AVERAGE", "ABS"}}, Case{"=1+", {}}, Case{"=ROUND(A", {"AVG", "AVERAGE", "ABS"}},
                          Case{"=SUMC", {"SUMCOL"}}, Case{"plain", {}}}) {
        editFormula(1, 1, QString::fromLatin1(c.text));
        pause();
        EXPECT_EQ(popupNames(), c.names) << c.text;
        state().cellEditor().cancelInlineCellEdit();
    }
    // One suggestion: Arrow Down is swallowed and the item stays highlighted.
    editFormula(1, 1, "=SUMC");
    pause();
    ASSERT_EQ(popupNames().size(), 1);
    key(Qt::Key_Down);
    EXPECT_TRUE(state().cellEditor().inlineEditing());
    EXPECT_EQ(state().formulas().autocompleteIndex(), 0);
    EXPECT_EQ(state().selection().activeRow_, 1);
    key(Qt::Key_Escape);
    EXPECT_TRUE(state().cellEditor().inlineEditing()) << "Escape closes the popup first";
    EXPECT_TRUE(popupNames().isEmpty());
    // A click on an item picks it.
    type("o");
    pause();
    ASSERT_TRUE(item()->formulaPopup());
    const QPointF inPopup = item()->formulaPopup()->mapToScene(QPointF(100, 4 + 22));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, inPopup.toPoint());
    settle();
    EXPECT_EQ(state().cellEditor().inlineEditText(), "=SUMCOL()");
    EXPECT_TRUE(state().cellEditor().inlineEditing()) << "a press on the popup keeps the edit";
}

TEST_F(FormulaAids, ReferencesByClickAndByDrag) {
    open(tableOf(grid(4, 4)));
    editFormula(3, 3, "=SUM(");
    state().cellEditor().setInlineSelection(5, 5);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, cellCenter(1, 1));
    settle();
    EXPECT_TRUE(state().cellEditor().inlineEditing());
    EXPECT_EQ(state().cellEditor().inlineEditText(), "=SUM(B2");
    EXPECT_EQ(state().cellEditor().editingRow(), 3) << "the edited cell stays";
    // Not after an operator: the press commits the formula.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, cellCenter(0, 0));
    settle();
    EXPECT_EQ(table::cellPlainText(node()->cellAt(3, 3)), "=SUM(B2");

    editFormula(3, 3, "=SUM(");
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, cellCenter(0, 0));
    QTest::mouseMove(window.get(), cellCenter(1, 1));
    QTest::mouseMove(window.get(), cellCenter(2, 2));
    EXPECT_EQ(state().cellEditor().inlineEditText(), "=SUM(A1:C3");
    EXPECT_EQ(state().formulas().references().size(), 1);
    EXPECT_EQ(state().formulas().references()[0].cells.size(), 9);
    QTest::mouseMove(window.get(), cellCenter(0, 0));
    EXPECT_EQ(state().cellEditor().inlineEditText(), "=SUM(A1");
    QTest::mouseMove(window.get(), cellCenter(2, 0));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, cellCenter(2, 0));
    settle();
    EXPECT_EQ(state().cellEditor().inlineEditText(), "=SUM(A1:A3");
    EXPECT_FALSE(state().formulas().referenceDragging());
    EXPECT_TRUE(item()->hasActiveFocus());
    type(")");
    key(Qt::Key_Return);
    EXPECT_EQ(table::cellPlainText(node()->cellAt(3, 3)), "=SUM(A1:A3)");
    EXPECT_TRUE(state().formulas().references().isEmpty());
}

TEST_F(FormulaAids, HighlightsFollowTheText) {
    open(tableOf(grid(3, 3)));
    editFormula(2, 2, "=A1+B2");
    ASSERT_EQ(state().formulas().references().size(), 2);
    EXPECT_EQ(state().formulas().references()[1].colorIndex, 1);
    // The tint shows in the painted grid, once the cells' fills have eased into it (200 ms).
    QImage image(item()->size().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (int frame = 0; frame < 16; ++frame) {
        image.fill(Qt::white);
        QPainter painter(&image);
        item()->paint(&painter);
        painter.end();
        QCoreApplication::processEvents();
        timers->advance(std::chrono::milliseconds(16));
    }
    EXPECT_FALSE(item()->fadesRunning());
    const QColor a1 = image.pixelColor(item()->cellRect(0, 0).topLeft().toPoint() + QPoint(4, 4));
    const QColor b2 = image.pixelColor(item()->cellRect(1, 1).topLeft().toPoint() + QPoint(4, 4));
    EXPECT_GT(a1.blue(), a1.red()) << "first reference in blue";
    EXPECT_GT(b2.red(), b2.blue()) << "second in red";
    state().cellEditor().setInlineEditText("=a1");
    EXPECT_TRUE(state().formulas().references().isEmpty());
    state().cellEditor().setInlineEditText("=C3");
    state().cellEditor().cancelInlineCellEdit();
    EXPECT_TRUE(state().formulas().references().isEmpty());
}

}  // namespace table_formula_aids_test
