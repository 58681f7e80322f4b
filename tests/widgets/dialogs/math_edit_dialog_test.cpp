// The math editor in a real window: what the user types, switches and
// confirms comes back as the result; cancelling gives nothing.
#include "dialog_view_fixture.h"

#include "widgets/dialogs/math_edit_dialog.h"

namespace math_edit_dialog_test {

using Result = std::optional<MathEditDialogResult>;

class MathEditDialogTest : public DialogViewTest {
protected:
    QCoro::Task<Result> open(const QString& latex, bool block) {
        MathEditDialogOptions o;
        o.initialLatex = latex;
        o.isBlock = block;
        o.surfaceColor = QColor(0xFF, 0xFA, 0xF0);
        o.inkColor = QColor(0x22, 0x22, 0x22);
        return showMathEditDialog(page(), o);
    }
};

TEST_F(MathEditDialogTest, TheFormulaTypedComesBackWithTheChosenKind) {
    openWindow(900, 700);
    struct Case {
        const char* what;
        QString initial;
        bool block;
        std::function<void()> act;
        Result expected;
    };
    const QList<Case> cases = {
        // The initial text is selected, so typing replaces it; the caret after
        // "^" opens braces whose slot the next key fills; Enter confirms inline.
        {"inline enter", QStringLiteral("\u200B a "), false,
         [this] {
             type(QStringLiteral("x^2"));
             key(Qt::Key_Return);
         },
         MathEditDialogResult{false, QStringLiteral("x^{2}")}},
        // In a block Enter breaks the line and Control+Enter confirms.
        {"block control enter", QString(), true,
         [this] {
             type(QStringLiteral("a"));
             key(Qt::Key_Return);
             type(QStringLiteral("b"));
             key(Qt::Key_Return, Qt::ControlModifier);
         },
         MathEditDialogResult{true, QStringLiteral("a\nb")}},
        // Switching the kind keeps the text.
        {"switch to block", QStringLiteral("y"), false,
         [this] {
             click(find(QStringLiteral("blockSegment")));
             click(find(QStringLiteral("okButton")));
         },
         MathEditDialogResult{true, QStringLiteral("y")}},
        {"escape", QStringLiteral("z"), false, [this] { key(Qt::Key_Escape); }, std::nullopt},
        {"cancel", QStringLiteral("z"), true,
         [this] { click(find(QStringLiteral("cancelButton"))); }, std::nullopt},
    };
    for (const Case& c : cases) {
        auto task = open(c.initial, c.block);
        shown();
        auto* dialog = top<MathEditDialogState>();
        ASSERT_TRUE(dialog) << c.what;
        EXPECT_EQ(dialog->latex(), MathEditDialogState::cleanedLatex(c.initial)) << c.what;
        c.act();
        const Result got = runSync(std::move(task));
        EXPECT_EQ(got, c.expected) << c.what << ": " << (got ? got->latex.toStdString() : std::string("none"));
        ASSERT_TRUE(goneSoon(QStringLiteral("mathEditDialog"))) << c.what;
    }
}

// The dialog tells its caller the input system's time of the key or click
// that closed it, so that the caller can judge later clicks by the same times.
TEST_F(MathEditDialogTest, ClosingTellsTheTimeOfTheInputThatClosedIt) {
    openWindow(900, 700);
    const auto stampedClick = [this](const QString& name, ulong timestamp) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item);
        waitStill(item);
        const QPoint at = itemPoint(item, item->width() / 2, item->height() / 2);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, window()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            e.setTimestamp(timestamp);
            QCoreApplication::sendEvent(window(), &e);
        }
    };
    const auto stampedKey = [this](Qt::Key k, ulong timestamp) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        e.setTimestamp(timestamp);
        QCoreApplication::sendEvent(window(), &e);
    };
    struct Case {
        const char* what;
        std::function<void()> close;
        qint64 told;
        bool confirmed;
    };
    const QList<Case> cases = {
        {"escape", [&] { stampedKey(Qt::Key_Escape, 70'000); }, 70'000, false},
        {"enter", [&] { stampedKey(Qt::Key_Return, 71'000); }, 71'000, true},
        {"ok button", [&] { stampedClick(QStringLiteral("okButton"), 72'000); }, 72'000, true},
        {"cancel button", [&] { stampedClick(QStringLiteral("cancelButton"), 73'000); }, 73'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<qint64> told;
        MathEditDialogOptions o;
        o.initialLatex = QStringLiteral("y");
        o.closedByInput = [&told](qint64 inputMs) { told = inputMs; };
        auto task = showMathEditDialog(page(), o);
        shown();
        ASSERT_TRUE(top<MathEditDialogState>());
        c.close();
        const Result got = runSync(std::move(task));
        EXPECT_EQ(got.has_value(), c.confirmed);
        EXPECT_EQ(told, std::optional<qint64>(c.told));
        ASSERT_TRUE(goneSoon(QStringLiteral("mathEditDialog")));
    }
}

TEST_F(MathEditDialogTest, OkWaitsForAFormulaAndTheTitleFollowsTheKind) {
    openWindow(900, 700);
    auto task = open(QString(), false);
    shown();
    auto* dialog = top<MathEditDialogState>();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(find(QStringLiteral("okButton"))->isEnabled());
    EXPECT_EQ(dialog->title(), QStringLiteral("Inline Math"));
    EXPECT_EQ(dialog->keyHint(), QStringLiteral("Enter ✓  Esc ✗"));
    type(QStringLiteral("\\frac{a}{b}"));
    EXPECT_TRUE(find(QStringLiteral("okButton"))->isEnabled());
    // The preview typesets what was typed.
    QQuickItem* preview = find(QStringLiteral("mathPreviewFormula"));
    ASSERT_TRUE(preview);
    QElapsedTimer waited;
    waited.start();
    while (!preview->property("ready").toBool() && waited.elapsed() < 5000) settle(20);
    EXPECT_TRUE(preview->property("ready").toBool());
    EXPECT_FALSE(preview->property("hasError").toBool());
    EXPECT_GT(preview->implicitWidth(), 0);
    keep(grab(), QStringLiteral("math_edit_dialog_inline"));
    dialog->setBlock(true);
    EXPECT_EQ(dialog->title(), QStringLiteral("Block Math"));
    EXPECT_EQ(dialog->keyHint(), QStringLiteral("Ctrl+Enter ✓  Esc ✗"));
    EXPECT_TRUE(dialog->theme()->ink());
    key(Qt::Key_Escape);
    EXPECT_EQ(runSync(std::move(task)), std::nullopt);
}

TEST_F(MathEditDialogTest, CompletionSymbolsAndTheMatrixWorkWithMouseAndKeys) {
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        openWindow(1100, 760);
        auto task = open(QString(), false);
        shown();
        auto* dialog = top<MathEditDialogState>();
        ASSERT_TRUE(dialog);
        type(QStringLiteral("\\fr"));
        QQuickItem* popup = find(QStringLiteral("mathSuggestions"));
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(find(QStringLiteral("mathSuggestion0")));
        keep(grab(), chinese ? QStringLiteral("math_edit_dialog_completion_zh") : QStringLiteral("math_edit_dialog_completion_en"));
        key(Qt::Key_Return);
        EXPECT_EQ(dialog->latex(), QStringLiteral("\\frac{·}{·}"));
        EXPECT_TRUE(dialog->isOpen());
        // The first slot is selected: typing fills it.
        type(QStringLiteral("1"));
        EXPECT_EQ(dialog->latex(), QStringLiteral("\\frac{1}{·}"));
        // A chip goes in at the caret.
        click(find(QStringLiteral("mathCategory_greek")));
        click(find(QStringLiteral("mathSymbol_alpha")));
        EXPECT_EQ(dialog->latex(), QStringLiteral("\\frac{1\\alpha}{·}"));
        // The m×n chip opens the generator, whose Insert writes the matrix.
        click(find(QStringLiteral("mathSymbolSearch")));
        type(QStringLiteral("mxn"));
        click(find(QStringLiteral("mathSymbol_mxn")));
        ASSERT_TRUE(shownItem(find(QStringLiteral("mathMatrixGenerator"))));
        click(find(QStringLiteral("matrix_rows_minus")));
        click(find(QStringLiteral("matrixKind_bmatrix")));
        EXPECT_EQ(dialog->matrixRows(), 2);
        keep(grab(), chinese ? QStringLiteral("math_edit_dialog_matrix_zh") : QStringLiteral("math_edit_dialog_matrix_en"));
        click(find(QStringLiteral("matrixInsertButton")));
        EXPECT_FALSE(shownItem(find(QStringLiteral("mathMatrixGenerator"))));
        EXPECT_TRUE(dialog->latex().contains(QStringLiteral("\\begin{bmatrix}\n· & · & · \\\\\n· & · & ·\n\\end{bmatrix}")))
            << dialog->latex().toStdString();
        // Opened near the right edge: the panel's centre lies right of the window's.
        QQuickItem* panel = find(QStringLiteral("dialogPanel"));
        ASSERT_TRUE(panel);
        const QRectF r = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        EXPECT_NEAR(r.right(), 1100 - 24, 2);
        click(find(QStringLiteral("okButton")));
        const Result got = runSync(std::move(task));
        ASSERT_TRUE(got);
        EXPECT_FALSE(got->isBlock);
        ASSERT_TRUE(goneSoon(QStringLiteral("mathEditDialog")));
    }
}

TEST_F(MathEditDialogTest, ANarrowWindowShowsThePlainFormThatDoesNotMove) {
    openWindow(520, 700);
    auto task = open(QStringLiteral("a"), true);
    shown();
    auto* dialog = top<MathEditDialogState>();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(shownItem(find(QStringLiteral("dialogFrost"))));
    EXPECT_TRUE(shownItem(find(QStringLiteral("dialogPlain"))));
    QQuickItem* panel = find(QStringLiteral("dialogPanel"));
    EXPECT_NEAR(panel->width(), 520, 1);
    keep(grab(), QStringLiteral("math_edit_dialog_narrow"));
    dialog->cancel();
    EXPECT_EQ(runSync(std::move(task)), std::nullopt);
}

}  // namespace math_edit_dialog_test
