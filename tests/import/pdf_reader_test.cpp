// The PDF reader: the line path on lines given here, the flat-text fallback,
// and the reader on files: one written by hand, one locked by a password
// (qpdf), and bytes that are no PDF.
#include "import/document_parsers.h"

#include "support/missing_package.h"
#include "utils/errors.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace tessik::detail_pdf_reader_test {

using document_parsers::PdfLine;
using document_parsers::PdfWord;

// A line of plain words at `top` on `page`; words in "*...*" are bold.
PdfLine line(const QString& text, double size, double top, int page = 0) {
    PdfLine l;
    l.text = text;
    l.fontSize = size;
    l.top = top;
    l.height = size;
    l.pageIndex = page;
    const QStringList words = text.split(u' ');
    for (int i = 0; i < words.size(); ++i) {
        if (i > 0) l.words.append({QStringLiteral(" "), false, false});
        QString w = words[i];
        const bool bold = w.size() > 2 && w.startsWith(u'*') && w.endsWith(u'*');
        if (bold) w = w.mid(1, w.size() - 2);
        l.words.append({w, bold, false});
    }
    l.text.remove(u'*');
    return l;
}

TEST(PdfReader, LinePathFindsHeadingsListsTablesAndParagraphs) {
    struct Case {
        const char* name;
        QList<PdfLine> lines;
        QString markdown;
    };
    const QString body80(200, u'x');
    const QList<Case> cases{
        {"heading levels against a 10.2-point body",
         {line("Big", 16, 0), line("Mid", 13, 20), line("Small", 11.5, 40), line("Same", 11, 60), line(body80, 10.2, 72)},
         "# Big\n\n## Mid\n\n### Small\n\nSame " + body80},
        {"a long large line is no heading", {line(QString(81, u'y'), 20, 0), line(body80, 10, 22)}, QString(81, u'y') + u' ' + body80},
        {"on a tie the first size is the body", {line("aaaa", 10, 0), line("bbbb", 12, 20)}, "aaaa\n\n### bbbb"},
        {"page numbers dropped", {line("12", 10, 0), line("- 12 -", 10, 10), line("Page 3 of 10", 10, 20), line("page 3", 10, 30),
                                  line("第 3 / 10 页", 10, 40), line("Page 3 continued", 10, 50)},
         "Page 3 continued"},
        {"gaps make paragraphs", {line("one", 10, 0), line("two", 10, 15), line("three", 10, 32), line("four", 10, 0, 1)},
         "one two\n\nthree\n\nfour"},
        {"Chinese lines join without a space", {line("第一行中文", 10, 0), line("第二行", 10, 12)}, "第一行中文第二行"},
        {"list items", {line("1) First", 10, 0), line("2. Second", 10, 12), line("• Point", 10, 24), line("3、条目", 10, 36), line("3、 条目", 10, 48)},
         "1. First\n1. Second\n- Point\n3、条目\n\n1. 条目"},
        {"bold items and words", {line("*•* *all* *bold*", 10, 0), line("one *bold* word", 10, 30)}, "- **all bold**\none **bold** word"},
        {"a table across a page number, a single row as a line",
         {line("Name   Size", 10, 0), line("7", 10, 12), line("a|b   2", 10, 24), line("intro", 10, 60), line("Only   one", 10, 72)},
         "| Name | Size |\n| --- | --- |\n| a\\|b | 2 |\n\nintro\n\nOnly  one"},
        {"a numbered heading stays a heading", {line("1. Introduction", 13, 0), line(body80, 10, 30)}, "## 1. Introduction\n\n" + body80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(document_parsers::pdfLinesToMarkdown(c.lines), c.markdown);
    }
}

TEST(PdfReader, FlatTextFallbackDropsNoiseAndJoinsWrappedLines) {
    struct Case {
        const char* name;
        QString text;
        QString markdown;
    };
    const QList<Case> cases{
        {"page numbers, dates and copyright", "Intro\n12\n- 3 -\nPage 3 continued\n2023-01-01\n第 2 / 9 页\n© 2021 All rights reserved\nCopyright notice\n7\nEnd.",
         "Intro Copyright notice End."},
        {"bullets of three levels and numbers", "• one\no two\n▪ three\n2. four", "- one\n\n  - two\n\n    - three\n\n2. four"},
        {"wrapped lines", "A sentence that\nwraps here.\n中文的句子\n续行。\nNext", "A sentence that wraps here.\n中文的句子续行。\nNext"},
        {"a table of aligned columns", "Name   Size\nalpha   1\nplain text", "| Name | Size |\n| --- | --- |\n| alpha | 1 |\n\nplain text"},
        {"nothing left", "1\n\n  \n页", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(document_parsers::cleanPdfText(c.text), c.markdown);
    }
    // The page-number test is linear: a long line of digits and dashes.
    EXPECT_EQ(document_parsers::cleanPdfText(QString(200000, u'-') + QStringLiteral("1 x")), QString(200000, u'-') + QStringLiteral("1 x"));
}

// A one-page PDF with a heading and a line of text, offsets left for the
// reader to find.
QByteArray handWrittenPdf() {
    const QByteArray content = "BT /F1 24 Tf 72 720 Td (Quarterly notes) Tj ET\nBT /F1 12 Tf 72 680 Td (The body of the page.) Tj ET\n";
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 4 0 R>>>>/Contents 5 0 R>>endobj\n"
           "4 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n5 0 obj<</Length " +
           QByteArray::number(content.size()) + ">>stream\n" + content + "endstream endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
}

TEST(PdfReader, ReadsAFileAndRefusesLockedOrBrokenOnesWithBothTexts) {
    const DocumentParseResult r = document_parsers::convertPdfToMarkdown(handWrittenPdf());
    EXPECT_EQ(r.markdown, QStringLiteral("# Quarterly notes\n\nThe body of the page."));
    EXPECT_TRUE(r.images.isEmpty());

    auto refusal = [](const QByteArray& bytes) -> AppError {
        try {
            (void)document_parsers::convertPdfToMarkdown(bytes);
        } catch (const AppError& e) {
            return e;
        }
        ADD_FAILURE() << "no error";
        return AppError(QString());
    };
    for (const QByteArray& bytes : {QByteArray(), QByteArray("<html>not a pdf</html>"), handWrittenPdf().left(9)}) {
        const AppError e = refusal(bytes);
        EXPECT_EQ(e.en(), QStringLiteral("the file is not a PDF or is damaged"));
        EXPECT_EQ(e.zh(), QStringLiteral("文件不是 PDF 或已损坏"));
    }

    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty()) GTEST_SKIP() << missingPackage("qpdf", QStringLiteral("qpdf locks the PDF with a password"));
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(handWrittenPdf());
    f.close();
    QProcess p;
    p.start(qpdf, {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"), QStringLiteral("256"), QStringLiteral("--"), plain, locked});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(locked)) << p.readAllStandardError().toStdString();
    QFile l(locked);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    const AppError e = refusal(l.readAll());
    EXPECT_EQ(e.en(), QStringLiteral("the PDF is protected by a password"));
    EXPECT_EQ(e.zh(), QStringLiteral("PDF 受密码保护"));
}

}  // namespace tessik::detail_pdf_reader_test
