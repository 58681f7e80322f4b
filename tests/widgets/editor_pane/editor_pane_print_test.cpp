// Printing the open note: its text laid out on A4 and written as a PDF that
// outside readers (pdfinfo, pdftotext) read back, with formulas numbered from
// 1 and the preview's own forms printed as their source.
#include "editor_pane_view_fixture.h"

#include "widgets/print_preview/print_preview_dialog.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace editor_pane_print_test {

using namespace editor_pane_test;

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class EditorPanePrintTest : public EditorPaneViewTest {
protected:
    EditorPaneState& sourcePane() {
        EditorPaneState& pane = create(newNote(QStringLiteral("Plan")), [this](EditorPaneArgs& a) {
            a.settings.previewMode = QStringLiteral("markdown");
            a.showSnack = [this](const QString& m) { snacks << m; };
        });
        loadAndShow(pane, {900, 700});
        return pane;
    }
    QStringList snacks;
};

TEST_F(EditorPanePrintTest, TheSourcePrintsToAnA4PdfWithItsTextAndEquationNumbersFromOne) {
    EditorPaneState& pane = sourcePane();
    const QString text = QStringLiteral(
        "# Plan\n\nEnergy $E=mc^2$ is ==marked== see [[Target]]\n\n$$\na+b\n$$\n\n$$\nc \\tag{A}\n$$\n\n$$\nd\n$$\n");
    const PrintPageSetup setup;
    const PrintContent content = runSync(pane.buildPrintContent(text, setup.contentSizePx()));
    EXPECT_EQ(content.images.size(), 4) << "one picture per formula";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    ASSERT_TRUE(print_document::writePdf(content, setup, pdf, QStringLiteral("Plan")));

    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
        << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << qPrintable(info);
    const QString words = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* expected : {"Plan", "Energy", "==marked==", "[[Target]]", "(1)", "(A)", "(2)"})
        EXPECT_TRUE(words.contains(QLatin1String(expected))) << expected << " in " << qPrintable(words);
    EXPECT_FALSE(words.contains(QStringLiteral("(3)")));
}

TEST_F(EditorPanePrintTest, LongTextFillsEveryPageAndAnEmptyNoteSaysSo) {
    EditorPaneState& pane = sourcePane();
    QString text;
    for (int i = 1; i <= 160; ++i) text += QStringLiteral("Line %1 of the long note\n\n").arg(i);
    const PrintPageSetup setup;
    const PrintContent content = runSync(pane.buildPrintContent(text, setup.contentSizePx()));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(print_document::writePdf(content, setup, pdf, QStringLiteral("Long")));
    const int pages = print_document::pageCount(content, setup);
    EXPECT_GT(pages, 2);
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))));
    const QString words = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (int i : {1, 80, 160}) EXPECT_TRUE(words.contains(QStringLiteral("Line %1 of").arg(i))) << i;

    const PrintContent empty = runSync(pane.buildPrintContent(QStringLiteral("  \n"), setup.contentSizePx()));
    EXPECT_TRUE(empty.html.contains(QStringLiteral("No content")));
}

TEST_F(EditorPanePrintTest, TheDialogOpensOverThePaneAndSavesThePdf) {
    EditorPaneState& pane = sourcePane();
    pane.source()->load(QStringLiteral("Hello paper"));
    settle();
    pane.handlePrint();
    DialogController* top = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        top = DialogController::topDialog();
        auto* d = qobject_cast<PrintPreviewDialog*>(top);
        return d && d->ready();
    }));
    auto* dialog = qobject_cast<PrintPreviewDialog*>(top);
    EXPECT_EQ(dialog->title(), QStringLiteral("Plan"));
    EXPECT_EQ(dialog->pageCount(), 1);
    EXPECT_FALSE(dialog->pageImage().isNull());
    QTemporaryDir dir;
    ASSERT_TRUE(runSync(dialog->saveTo(dir.filePath(QStringLiteral("hello")))));
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("hello.pdf")), QStringLiteral("-")})
                    .contains(QStringLiteral("Hello paper")));
    dialog->close();
    settle();
}

TEST_F(EditorPanePrintTest, TheRichEditorPrintsWhatItShowsNotTheLastStoredBody) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Rich"), {QStringLiteral("Stored words")}),
                                   [this](EditorPaneArgs& a) { a.showSnack = [this](const QString& m) { snacks << m; }; });
    loadAndShow(pane, {900, 700});
    ASSERT_TRUE(pane.isWysiwyg());
    ASSERT_NE(pane.controller(), nullptr);
    // Typed since the last export: the stored body does not have it yet.
    pane.controller()->insertMarkdownAtCursor(QStringLiteral("Typed words"));
    settle();
    pane.handlePrint();
    PrintPreviewDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        dialog = qobject_cast<PrintPreviewDialog*>(DialogController::topDialog());
        return dialog && dialog->ready();
    }));
    QTemporaryDir dir;
    ASSERT_TRUE(runSync(dialog->saveTo(dir.filePath(QStringLiteral("rich.pdf")))));
    const QString words = run(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("rich.pdf")), QStringLiteral("-")});
    EXPECT_TRUE(words.contains(QStringLiteral("Typed words"))) << qPrintable(words);
    EXPECT_TRUE(words.contains(QStringLiteral("Stored words"))) << qPrintable(words);
    EXPECT_TRUE(snacks.isEmpty()) << qPrintable(snacks.join(u'|'));
    dialog->close();
    settle();
}

}  // namespace editor_pane_print_test
