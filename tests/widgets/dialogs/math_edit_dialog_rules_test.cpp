// The math editor's text rules, driven as the view drives them: each edit
// reported with its selection, the frame after a replacement stepped by hand.
#include "widgets/dialogs/math_edit_dialog.h"

#include <gtest/gtest.h>

namespace math_edit_dialog_rules_test {

struct Field {
    QString text;
    int start;
    int end;
    bool operator==(const Field&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Field& f) {
    return os << '"' << f.text.toStdString() << "\" [" << f.start << ", " << f.end << ")";
}

class MathRules : public ::testing::Test {
protected:
    std::unique_ptr<MathEditDialogState> open(const QString& latex = {}, bool block = false) {
        MathEditDialogOptions o;
        o.initialLatex = latex;
        o.isBlock = block;
        return std::make_unique<MathEditDialogState>(o);
    }
    // Typing one character at the caret, as the field reports it.
    static void typeChars(MathEditDialogState& d, const QString& chars) {
        for (QChar c : chars) {
            const QString next = d.latex().left(d.selectionStart()) + c + d.latex().mid(d.selectionEnd());
            const int caret = d.selectionStart() + 1;
            d.edited(next, caret, caret);
            d.frameStep();
        }
    }
    static Field field(const MathEditDialogState& d) { return {d.latex(), d.selectionStart(), d.selectionEnd()}; }
    static QStringList commands(const MathEditDialogState& d) {
        QStringList out;
        for (const AutocompleteEntry& e : d.suggestions()) out << e.command;
        return out;
    }
};

TEST_F(MathRules, OpeningCleansTheFormulaAndSelectsIt) {
    auto d = open(QStringLiteral(" \u200B\\alpha\u200B  "));
    EXPECT_EQ(field(*d), (Field{"\\alpha", 0, 6}));
}

TEST_F(MathRules, ACaretAfterAScriptMarkOpensBracesWithTheSlotSelectedAfterTheFrame) {
    auto d = open();
    d->edited(QStringLiteral("a"), 1, 1);
    d->edited(QStringLiteral("a_"), 2, 2);
    EXPECT_EQ(field(*d), (Field{"a_{·}", 3, 3}));
    EXPECT_TRUE(d->hasPendingSelection());
    d->frameStep();
    EXPECT_EQ(field(*d), (Field{"a_{·}", 3, 4}));
    // A brace already there is left alone (pasted "a_{").
    auto pasted = open();
    pasted->edited(QStringLiteral("a_{"), 2, 2);
    EXPECT_EQ(field(*pasted), (Field{"a_{", 2, 2}));
    // Moving the caret behind a bare "^" inside the text opens braces there.
    auto moved = open(QStringLiteral("x^ + y"));
    moved->edited(QStringLiteral("x^ + y"), 2, 2);
    EXPECT_EQ(field(*moved), (Field{"x^{·} + y", 3, 3}));
    // A slot typed over before the frame is not selected afterwards.
    moved->edited(QStringLiteral("x^{2} + y"), 4, 4);
    moved->frameStep();
    EXPECT_EQ(field(*moved), (Field{"x^{2} + y", 4, 4}));
}

TEST_F(MathRules, ACommandAfterABackslashIsCompletedFromTheFirstEight) {
    auto d = open();
    typeChars(*d, QStringLiteral("\\fr"));
    EXPECT_EQ(commands(*d), QStringList{"\\frac"});
    EXPECT_TRUE(d->keyPressed(Qt::Key_Return, Qt::NoModifier));
    EXPECT_TRUE(d->isOpen());
    EXPECT_EQ(field(*d), (Field{"\\frac{·}{·}", 11, 11}));
    EXPECT_TRUE(d->suggestions().isEmpty());
    d->frameStep();
    EXPECT_EQ(field(*d), (Field{"\\frac{·}{·}", 6, 7}));

    auto many = open(QStringLiteral("x"));
    many->edited(QStringLiteral("x + \\d"), 6, 6);
    EXPECT_EQ(commands(*many), QStringList({"\\dfrac", "\\delta", "\\Delta", "\\downarrow", "\\det", "\\dim", "\\dot", "\\ddot"}));
    EXPECT_TRUE(many->keyPressed(Qt::Key_Up, Qt::NoModifier));
    EXPECT_EQ(many->selectedSuggestion(), 7);
    EXPECT_TRUE(many->keyPressed(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(many->selectedSuggestion(), 0);
    many->keyPressed(Qt::Key_Down, Qt::NoModifier);
    EXPECT_TRUE(many->keyPressed(Qt::Key_Tab, Qt::NoModifier));
    EXPECT_EQ(many->latex(), QStringLiteral("x + \\delta"));

    // At least one letter right after the backslash.
    for (const char* text : {"\\", "\\2", "a b"}) {
        auto none = open();
        const QString t = QString::fromLatin1(text);
        none->edited(t, int(t.size()), int(t.size()));
        EXPECT_TRUE(none->suggestions().isEmpty()) << text;
    }
    // A selection closes the popup.
    many->edited(QStringLiteral("x + \\de"), 7, 7);
    EXPECT_FALSE(many->suggestions().isEmpty());
    many->edited(QStringLiteral("x + \\de"), 5, 7);
    EXPECT_TRUE(many->suggestions().isEmpty());
}

TEST_F(MathRules, EscapeClosesTheCompletionFirstAndEnterFollowsTheMode) {
    auto d = open();
    typeChars(*d, QStringLiteral("\\al"));
    ASSERT_FALSE(d->suggestions().isEmpty());
    d->escapePressed();
    EXPECT_TRUE(d->suggestions().isEmpty());
    EXPECT_TRUE(d->isOpen());
    d->escapePressed();
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(d->result(), std::nullopt);

    struct Case {
        bool block;
        Qt::KeyboardModifiers mods;
        bool submits;
    };
    const std::vector<Case> cases = {
        {false, Qt::NoModifier, true},      {false, Qt::ShiftModifier, false}, {false, Qt::ControlModifier, false},
        {true, Qt::NoModifier, false},      {true, Qt::ControlModifier, true}, {true, Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        auto m = open(QStringLiteral("  a+b "), c.block);
        EXPECT_EQ(m->keyPressed(Qt::Key_Return, c.mods), c.submits) << c.block << " " << int(c.mods);
        EXPECT_EQ(m->isOpen(), !c.submits);
        if (c.submits) {
            EXPECT_EQ(m->result(), (MathEditDialogResult{c.block, "a+b"}));
        }
    }
    // Repeats count for nothing.
    auto r = open(QStringLiteral("a"));
    EXPECT_FALSE(r->keyPressed(Qt::Key_Return, Qt::NoModifier, true));
    EXPECT_TRUE(r->isOpen());
}

TEST_F(MathRules, SymbolsGoInForTheSelectionAndTheirSlotIsSelected) {
    auto d = open(QStringLiteral("a+b"));
    d->edited(QStringLiteral("a+b"), 2, 3);
    d->insertSymbol(QStringLiteral("frac"));
    EXPECT_EQ(field(*d), (Field{"a+\\frac{·}{·}", 13, 13}));
    d->frameStep();
    EXPECT_EQ(field(*d), (Field{"a+\\frac{·}{·}", 8, 9}));
    d->insertSymbol(QStringLiteral("alpha"));
    EXPECT_EQ(d->latex(), QStringLiteral("a+\\frac{\\alpha}{·}"));
    // What the dialog put in offers no completion of itself.
    EXPECT_TRUE(d->suggestions().isEmpty());

    // The grid: every LaTeX row, a category, or the search over both groups.
    auto g = open();
    EXPECT_EQ(g->symbolIds().size(), 202);
    EXPECT_EQ(g->categoryChips().size(), 13);
    EXPECT_EQ(g->categoryChips().last().toMap().value("id"), QStringLiteral("templates"));
    g->toggleCategory(QStringLiteral("delimiters"));
    EXPECT_EQ(g->symbolIds().size(), 8);
    g->toggleCategory(QStringLiteral("delimiters"));
    EXPECT_EQ(g->symbolIds().size(), 202);
    g->setSymbolQuery(QStringLiteral(" arrow "));
    const QStringList arrows = g->symbolIds();
    EXPECT_TRUE(arrows.contains("Rightarrow"));
    EXPECT_TRUE(arrows.contains("u_rarrow"));
    g->setSymbolQuery(QStringLiteral("xyz"));
    EXPECT_TRUE(g->symbolRows().isEmpty());
}

TEST_F(MathRules, TheMatrixGeneratorWritesAndPreviewsItsSize) {
    auto d = open();
    d->insertSymbol(QStringLiteral("mxn"));
    EXPECT_TRUE(d->showMatrixGenerator());
    EXPECT_EQ(d->latex(), QString());
    d->setMatrixRows(2);
    d->setMatrixCols(3);
    d->setMatrixKind(QStringLiteral("bmatrix"));
    d->insertMatrix();
    EXPECT_FALSE(d->showMatrixGenerator());
    EXPECT_EQ(d->latex(), QStringLiteral("\\begin{bmatrix}\n· & · & · \\\\\n· & · & ·\n\\end{bmatrix}"));
    EXPECT_FALSE(d->hasPendingSelection());
    EXPECT_EQ(MathEditDialogState::matrixText(2, 2, "pmatrix"), QStringLiteral("\\begin{pmatrix}\n· & · \\\\\n· & ·\n\\end{pmatrix}"));

    struct Case {
        int rows, cols;
        const char* preview;
    };
    const std::vector<Case> previews = {
        {5, 2, "\\begin{pmatrix} \\cdot & \\cdot \\\\ \\cdot & \\cdot \\\\ \\cdot & \\cdot \\\\ \\vdots \\end{pmatrix}"},
        {1, 1, "\\begin{pmatrix} \\cdot \\end{pmatrix}"},
        {3, 3, "\\begin{pmatrix} \\cdot & \\cdot & \\cdot \\\\ \\cdot & \\cdot & \\cdot \\\\ \\cdot & \\cdot & \\cdot \\end{pmatrix}"},
    };
    for (const Case& c : previews) EXPECT_EQ(MathEditDialogState::matrixPreview(c.rows, c.cols, "pmatrix"), QString::fromUtf8(c.preview));
    // The spinners stop at 1 and 12.
    d->setMatrixRows(0);
    EXPECT_EQ(d->matrixRows(), 1);
    d->setMatrixCols(13);
    EXPECT_EQ(d->matrixCols(), 12);
}

TEST_F(MathRules, TheDialogOpensNearTheRightAndDragsWithinItsBounds) {
    auto d = open();
    d->setWindowWidth(1200);
    d->setWindowHeight(800);
    EXPECT_EQ(d->offset(), QPointF(256, 0));  // (1200 - 640) / 2 - 24
    d->dragBy(-5000, 5000);
    EXPECT_EQ(d->offset(), QPointF(-540, 320));
    d->setWindowWidth(650);
    auto centred = open();
    centred->setWindowWidth(650);
    EXPECT_EQ(centred->offset(), QPointF(0, 0));
    // Narrow windows show a plain dialog that does not move.
    centred->setWindowWidth(500);
    centred->dragBy(50, 50);
    EXPECT_EQ(centred->offset(), QPointF(0, 0));
}

TEST_F(MathRules, TheContextMenuStaysOnTheScreen) {
    const QSizeF menu(150, 120);
    const QSizeF screen(800, 600);
    struct Case {
        QPointF anchor;
        QPointF at;
    };
    const std::vector<Case> cases = {
        {{100, 100}, {100, 100}},
        {{790, 100}, {642, 100}},  // ends 8 before the right edge
        {{2, 2}, {8, 8}},
        {{100, 550}, {100, 430}},  // above the anchor near the bottom
    };
    for (const Case& c : cases) EXPECT_EQ(MathEditDialogState::contextMenuPosition(c.anchor, menu, screen), c.at);
    EXPECT_EQ(MathEditDialogState::contextMenuPosition({100, 100}, {150, 700}, screen), QPointF(100, 8));
}

}  // namespace math_edit_dialog_rules_test
