// Printing the open note: its text laid out on A4 and written as a PDF that
// outside readers (pdfinfo, pdftotext) read back, with formulas numbered from
// 1 and the preview's own forms printed as their source.
#include "editor_pane_view_fixture.h"
#include "widgets/editor_pane/editor_pane_print.h"

#include "models/decoration.h"
#include "widgets/editor_pane/editor_pane_decorations.h"
#include "support/program_output.h"
#include "widgets/print_preview/print_preview_dialog.h"

#include <QtCore/QTemporaryDir>

namespace editor_pane_print_test {

using namespace editor_pane_test;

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
    const PrintContent content = runSync(pane.part<EditorPanePrint>()->buildPrintContent(text, setup.contentSizePx()));
    EXPECT_EQ(content.images.size(), 4) << "one picture per formula";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    ASSERT_TRUE(print_document::writePdf(content, setup, pdf, QStringLiteral("Plan")));

    const QString info = programOutput(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
        << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << qPrintable(info);
    const QString words = programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* expected : {"Plan", "Energy", "==marked==", "[[Target]]", "(1)", "(A)", "(2)"})
        EXPECT_TRUE(words.contains(QLatin1String(expected))) << expected << " in " << qPrintable(words);
    EXPECT_FALSE(words.contains(QStringLiteral("(3)")));
}

TEST_F(EditorPanePrintTest, LongTextFillsEveryPageAndAnEmptyNoteSaysSo) {
    EditorPaneState& pane = sourcePane();
    QString text;
    for (int i = 1; i <= 160; ++i) text += QStringLiteral("Line %1 of the long note\n\n").arg(i);
    const PrintPageSetup setup;
    const PrintContent content = runSync(pane.part<EditorPanePrint>()->buildPrintContent(text, setup.contentSizePx()));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(print_document::writePdf(content, setup, pdf, QStringLiteral("Long")));
    const int pages = print_document::pageCount(content, setup);
    EXPECT_GT(pages, 2);
    EXPECT_TRUE(programOutput(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))));
    const QString words = programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (int i : {1, 80, 160}) EXPECT_TRUE(words.contains(QStringLiteral("Line %1 of").arg(i))) << i;

    const PrintContent empty = runSync(pane.part<EditorPanePrint>()->buildPrintContent(QStringLiteral("  \n"), setup.contentSizePx()));
    EXPECT_TRUE(empty.html.contains(QStringLiteral("No content")));
}

TEST_F(EditorPanePrintTest, TheDialogOpensOverThePaneAndSavesThePdf) {
    EditorPaneState& pane = sourcePane();
    pane.source()->load(QStringLiteral("Hello paper"));
    settle();
    pane.part<EditorPanePrint>()->handlePrint();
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
    EXPECT_TRUE(programOutput(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("hello.pdf")), QStringLiteral("-")})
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
    pane.part<EditorPanePrint>()->handlePrint();
    PrintPreviewDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        dialog = qobject_cast<PrintPreviewDialog*>(DialogController::topDialog());
        return dialog && dialog->ready();
    }));
    QTemporaryDir dir;
    ASSERT_TRUE(runSync(dialog->saveTo(dir.filePath(QStringLiteral("rich.pdf")))));
    const QString words = programOutput(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("rich.pdf")), QStringLiteral("-")});
    EXPECT_TRUE(words.contains(QStringLiteral("Typed words"))) << qPrintable(words);
    EXPECT_TRUE(words.contains(QStringLiteral("Stored words"))) << qPrintable(words);
    EXPECT_TRUE(snacks.isEmpty()) << qPrintable(snacks.join(u'|'));
    dialog->close();
    settle();
}

TEST_F(EditorPanePrintTest, TheRichDocumentCarriesTheHeaderStyleAndDecorationsTheNoteAsksFor) {
    auto note = newNote(QStringLiteral(""), {QStringLiteral("First words"), QStringLiteral("Second words")});
    note->meta().subtitle = QStringLiteral("Sub");
    note->meta().authorLine = QStringLiteral("Mira");
    note->meta().coverImageId = QStringLiteral("cover.png");
    note->meta().updatedMs = QDateTime(QDate(2026, 3, 4), QTime(9, 30)).toMSecsSinceEpoch();
    note->meta().setTags({QStringLiteral("garden")});
    Decoration floating;
    floating.id = QStringLiteral("d1");
    floating.anchor.dx = 40;
    floating.anchor.dy = 100;
    Decoration lost;
    lost.id = QStringLiteral("d2");
    lost.anchor = DecorationAnchor{QStringLiteral("no-such-block"), AnchorRelation::after, 0, 0};
    note->meta().decorations = QList<Decoration>{floating};
    EditorPaneState& pane = create(note, [this](EditorPaneArgs& a) {
        a.settings.editorFontSize = 20;
        a.settings.editorLineHeight = 1.5;
        a.settings.editorFirstLineIndent = false;
        a.settings.kindThemes.insert(NoteKind::note, NoteStyleOverride{});
        a.settings.kindThemes.find(NoteKind::note)->firstLineIndent = true;
        a.showSnack = [this](const QString& m) { snacks << m; };
    });
    loadAndShow(pane, {900, 700});
    ASSERT_TRUE(pane.isWysiwyg());
    // Set after loading: the repair pass would free an anchor whose block is
    // gone from the stored note.
    pane.part<EditorPaneDecorations>()->applyExternalDecorations({floating, lost});

    std::optional<RichPrintDocument> doc = pane.part<EditorPanePrint>()->richPrintDocument();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->subtitle, QStringLiteral("Sub"));
    EXPECT_EQ(doc->authorLine, QStringLiteral("Mira"));
    EXPECT_EQ(doc->coverImageId, QStringLiteral("cover.png"));
    EXPECT_EQ(doc->tags, QStringList{QStringLiteral("garden")});
    EXPECT_EQ(doc->updatedAt, QDateTime(QDate(2026, 3, 4), QTime(9, 30)));
    EXPECT_EQ(doc->baseTextStyle.fontSize, 20);
    EXPECT_EQ(doc->baseTextStyle.lineHeight, 1.5);
    EXPECT_TRUE(doc->firstLineIndentEnabled) << "the kind's indent over the settings'";
    EXPECT_TRUE(doc->showDecorations);
    EXPECT_EQ(doc->decorations.size(), 2);
    // The floating one where it is on the document; the one whose block is gone is left out.
    EXPECT_EQ(doc->decorationDocPositions.value(QStringLiteral("d1")),
              QPointF(40, 100 + pane.controller()->scrollOffset()));
    EXPECT_FALSE(doc->decorationDocPositions.contains(QStringLiteral("d2")));
    QStringList texts;
    for (const auto& n : doc->nodes)
        if (const auto* t = docedit::asText(n)) texts << t->text().text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("First words"), QStringLiteral("Second words")}));

    // Hidden by the note's style: no positions, but the list still goes along.
    NoteStyleOverride hide;
    hide.showDecorations = false;
    hide.firstLineIndent = false;
    note->meta().styleOverride = hide;
    doc = pane.part<EditorPanePrint>()->richPrintDocument();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->showDecorations);
    EXPECT_TRUE(doc->decorationDocPositions.isEmpty());
    EXPECT_EQ(doc->decorations.size(), 2);
    EXPECT_FALSE(doc->firstLineIndentEnabled) << "the note's own choice first";

    // Untitled, it prints under the untitled name; its two paragraphs stay two lines.
    pane.part<EditorPanePrint>()->handlePrint();
    PrintPreviewDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        dialog = qobject_cast<PrintPreviewDialog*>(DialogController::topDialog());
        return dialog && dialog->ready();
    }));
    EXPECT_TRUE(dialog->title() == u"Untitled Note" || dialog->title() == u"未命名笔记") << qPrintable(dialog->title());
    QTemporaryDir dir;
    ASSERT_TRUE(runSync(dialog->saveTo(dir.filePath(QStringLiteral("rich.pdf")))));
    const QStringList lines = programOutput(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("rich.pdf")), QStringLiteral("-")})
                                  .split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("First words"))) << qPrintable(lines.join(u'|'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Second words"))) << qPrintable(lines.join(u'|'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Sub")));
    EXPECT_TRUE(snacks.isEmpty());
    dialog->close();
    settle();
}

TEST_F(EditorPanePrintTest, OnlyTheNotesOwnPicturesResolveForPrint) {
    QStringList asked;
    EditorPaneState& pane = create(newNote(QStringLiteral("Pics")), [&asked](EditorPaneArgs& a) {
        a.onLoadAttachment = [&asked](QString id) -> QCoro::Task<QByteArray> {
            asked << id;
            if (id == u"locked.png") throw std::runtime_error("the note is locked");
            co_return QByteArray("bytes of ") + id.toUtf8();
        };
    });
    runSync(pane.load());
    struct Case {
        const char* url;
        std::optional<QByteArray> bytes;
    };
    for (const Case& c : {Case{"attachment://a%20b.png", QByteArray("bytes of a b.png")},
                          Case{"att://x%40%40y.png", QByteArray("bytes of x@@y.png")},
                          Case{"att://locked.png", std::nullopt}, Case{"https://example.com/a.png", std::nullopt},
                          Case{"file:///etc/passwd", std::nullopt}}) {
        EXPECT_EQ(runSync(pane.part<EditorPanePrint>()->resolveImageForPrint(QString::fromLatin1(c.url))), c.bytes) << c.url;
    }
    EXPECT_EQ(asked, (QStringList{QStringLiteral("a b.png"), QStringLiteral("x@@y.png"), QStringLiteral("locked.png")}));
}

}  // namespace editor_pane_print_test
