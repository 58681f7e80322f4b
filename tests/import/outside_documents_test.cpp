// The readers on files made by outside programs, each checked against an
// outside reader of the same file: Word by python-docx against mammoth, the
// PDF LibreOffice makes of it against pdftotext, PowerPoint by pptxgenjs,
// a page written by hand against turndown, and LaTeX against pandoc.
#include "import/document_parsers.h"
#include "import/latex_to_markdown.h"

#include "support/helpers.h"
#include "support/missing_package.h"
#include "support/node_oracle.h"
#include "support/program_output.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace tessik::detail_outside_documents_test {

QString outside(const QString& name) { return testSourcePath(QStringLiteral("import/outside/") + name); }

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString picture(const QTemporaryDir& dir) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(0xFF, 0x40, 0x40));
    const QString path = dir.filePath(QStringLiteral("dot.png"));
    image.save(path, "PNG");
    return path;
}

// Runs a maker; its failure fails the test with what it said.
void make(const QString& program, const QStringList& args, const QString& out) {
    QProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(120000)) << program.toStdString() << " did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(out)) << out.toStdString();
}

// The words of a text, Markdown and HTML marks left out: runs of letters
// and digits (a Chinese sentence is one run).
QStringList words(QString text) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression targets(QStringLiteral("\\]\\([^)]*\\)"));
    static const QRegularExpression run(QStringLiteral("[\\p{L}\\p{N}]+"), QRegularExpression::UseUnicodePropertiesOption);
    // List numbers: the Markdown writes every item as "1.".
    static const QRegularExpression numbers(QStringLiteral("(?<!\\S)\\d+\\.(?=\\s)"));
    text.replace(tags, QStringLiteral(" ")).replace(targets, QStringLiteral("] ")).replace(numbers, QString());
    QStringList out;
    for (auto it = run.globalMatch(text); it.hasNext();) out << it.next().captured(0);
    return out;
}

int count(const QString& text, const QString& re) {
    return int(text.count(QRegularExpression(re, QRegularExpression::MultilineOption)));
}

TEST(OutsideDocuments, WordFromPythonDocxAgreesWithMammoth) {
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("report.docx"));
    make(QStringLiteral("/usr/bin/python3"), {outside(QStringLiteral("make_docx.py")), docx, picture(dir)}, docx);
    const auto r = document_parsers::parseDocxToMarkdown(readFile(docx));
    ASSERT_TRUE(r);
    const QString& md = r->markdown;
    // The faults mended: the bold switched off stays plain, the tab and the
    // break keep the words apart.
    EXPECT_TRUE(md.contains(QStringLiteral("Revenue grew **strongly** this quarter\n"))) << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("Name Value\nSecond line\n"))) << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("1. Gather the figures\n1. Check the totals\n1. Send the report\n- coffee\n- biscuits\n"))) << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("| Region | Sales | Growth |\n| --- | --- | --- |\n| North | 120 | 5% |\n| South | 95 | 3% |\n"))) << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("See [the full report](https://example.org/report) online."))) << md.toStdString();
    ASSERT_EQ(r->images.size(), 1);
    EXPECT_TRUE(md.contains(QStringLiteral("![](att://") + r->images[0].fileName + u')'));
    EXPECT_TRUE(QImage::fromData(r->images[0].bytes).size() == QSize(8, 8));

    const Json oracle = askNode({outside(QStringLiteral("oracles.js"))}, Json{{"docx", docx.toStdString()}});
    const QString html = QString::fromStdString(oracle.value("html", std::string()));
    ASSERT_FALSE(html.isEmpty());
    EXPECT_EQ(words(md), words(html));
    EXPECT_EQ(count(md, QStringLiteral("^# ")), count(html, QStringLiteral("<h1>")));
    EXPECT_EQ(count(md, QStringLiteral("^## ")), count(html, QStringLiteral("<h2>")));
    EXPECT_EQ(count(md, QStringLiteral("^1\\. ")), int(html.section(QStringLiteral("<ol>"), 1).section(QStringLiteral("</ol>"), 0, 0).count(QStringLiteral("<li>"))));
    EXPECT_EQ(count(md, QStringLiteral("^- ")), int(html.section(QStringLiteral("<ul>"), 1).section(QStringLiteral("</ul>"), 0, 0).count(QStringLiteral("<li>"))));
    EXPECT_EQ(count(md, QStringLiteral("^\\| (?!---)")), count(html, QStringLiteral("<tr>")));
    EXPECT_EQ(count(md, QStringLiteral("\\*\\*[^*]+\\*\\*")), count(html, QStringLiteral("<strong>")));
    EXPECT_EQ(count(md, QStringLiteral("!\\[\\]\\(att://")), count(html, QStringLiteral("<img ")));
}

TEST(OutsideDocuments, PdfFromLibreOfficeKeepsPdftotextsWordsAndTheStructure) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << missingPackage("libreoffice-writer-nogui", QStringLiteral("LibreOffice makes the PDF"));
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("report.docx"));
    make(QStringLiteral("/usr/bin/python3"), {outside(QStringLiteral("make_docx.py")), docx, picture(dir)}, docx);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setWorkingDirectory(dir.path());
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"), QStringLiteral("--headless"),
                      QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), docx});
    ASSERT_TRUE(p.waitForFinished(280000)) << "LibreOffice did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const DocumentParseResult r = document_parsers::convertPdfToMarkdown(readFile(pdf));
    const QString& md = r.markdown;
    const QString text = programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(words(md), words(text)) << md.toStdString();
    EXPECT_TRUE(md.startsWith(QStringLiteral("# Quarterly Report\n\n"))) << md.toStdString();
    for (const char* heading : {"\n## Steps\n", "\n## Figures\n", "\n## 中文部分\n"}) EXPECT_TRUE(md.contains(QString::fromUtf8(heading))) << heading << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("**strongly** this quarter"))) << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("1. Gather the figures\n1. Check the totals\n1. Send the report\n"))) << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("| Region | Sales | Growth |\n| --- | --- | --- |\n"))) << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("这是一段中文文字，用来检查中文的导入。"))) << md.toStdString();
}

TEST(OutsideDocuments, PowerPointFromPptxgenjs) {
    QTemporaryDir dir;
    const QString pptx = dir.filePath(QStringLiteral("plan.pptx"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty()) << "scripts/install-deps.sh installs node";
    make(node, {outside(QStringLiteral("make_pptx.js")), pptx, picture(dir)}, pptx);
    const auto r = document_parsers::parsePptxToMarkdown(readFile(pptx));
    ASSERT_TRUE(r);
    const QString& md = r->markdown;
    EXPECT_TRUE(md.startsWith(QStringLiteral("## Launch Plan\n\nHello world\n\n\n---\n\n"))) << md.toStdString();
    // Runs keep the space at their edge; the break is a line break.
    EXPECT_TRUE(md.contains(QStringLiteral("## Slide 2\n\nHello world\nNext line\n\n"))) << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("| Region | Sales |\n| --- | --- |\n| North | 120 |\n| South | 95 |"))) << md.toStdString();
    ASSERT_EQ(r->images.size(), 1);
    EXPECT_TRUE(md.contains(QStringLiteral("![](att://") + r->images[0].fileName + QStringLiteral(")\n\n\n> **Notes:** Remember the numbers\n"))) << md.toStdString();
    EXPECT_TRUE(QImage::fromData(r->images[0].bytes).size() == QSize(8, 8));
}

TEST(OutsideDocuments, HandWrittenPageAgreesWithTurndown) {
    const QString page = QString::fromUtf8(readFile(outside(QStringLiteral("page.html"))));
    const DocumentParseResult r = document_parsers::convertHtmlToMarkdown(page);
    const QString& md = r.markdown;
    const Json oracle = askNode({outside(QStringLiteral("oracles.js"))}, Json{{"html", document_parsers::cleanHtmlInput(page).toStdString()}});
    const QString theirs = QString::fromStdString(oracle.value("markdown", std::string()));
    ASSERT_FALSE(theirs.isEmpty());
    // Same words (the picture aside: turndown keeps its data address) ...
    QStringList ours = words(md);
    QStringList oracleWords = words(theirs);
    ours.removeAll(QStringLiteral("att"));
    ours.removeAll(QStringLiteral("imported_img_1"));
    EXPECT_EQ(ours, oracleWords) << md.toStdString() << "\n----\n" << theirs.toStdString();
    // ... and the same structure: headings, items at their depth, the code
    // block line for line, the rule, the hard break.
    for (const char* line : {"# Field notes", "## Observations", "## Code"}) {
        EXPECT_TRUE(md.split(u'\n').contains(QString::fromUtf8(line))) << line;
        EXPECT_TRUE(theirs.split(u'\n').contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_TRUE(md.split(u'\n').contains(QStringLiteral("---")));
    EXPECT_TRUE(theirs.split(u'\n').contains(QStringLiteral("* * *")));
    auto items = [](const QString& text) {
        QStringList out;
        static const QRegularExpression item(QStringLiteral("^( *)(?:-|\\d+\\.) +(\\S+)"), QRegularExpression::MultilineOption);
        for (auto it = item.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out << QString::number(m.capturedLength(1) > 0 ? (m.capturedLength(1) >= 4 ? 2 : 1) : 0) + m.captured(2);
        }
        return out;
    };
    auto ourItems = items(md);
    auto theirItems = items(theirs);
    // turndown indents a nested item by four spaces, we by two per level.
    for (QString& s : theirItems) s.replace(0, 1, QString::number(qMin(s.left(1).toInt(), 2)));
    EXPECT_EQ(ourItems.size(), 6);
    EXPECT_EQ(ourItems.size(), theirItems.size());
    const QString code = QStringLiteral("def count(birds):\n    total = 0\n    for b in birds:\n        total += 1  # function(b) stays\n\n    return total\n```");
    EXPECT_TRUE(md.contains(QStringLiteral("```python\n") + code)) << md.toStdString();
    EXPECT_TRUE(theirs.contains(code)) << theirs.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("we wrote function(x) on the board.  \nA second line follows the break."))) << md.toStdString();
    EXPECT_FALSE(md.contains(QStringLiteral("never shown")));
    EXPECT_FALSE(md.contains(QStringLiteral("Turn scripts on")));
    ASSERT_EQ(r.images.size(), 1);
    EXPECT_TRUE(md.contains(QStringLiteral("![sketch](att://imported_img_1.png)")));
}

TEST(OutsideDocuments, LatexKeepsPandocsWords) {
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) GTEST_SKIP() << missingPackage("pandoc", QStringLiteral("pandoc reads the LaTeX fixture"));
    const QString tex = outside(QStringLiteral("notes.tex"));
    const QString md = latex_import::convertTexToMarkdown(QString::fromUtf8(readFile(tex))).markdown;
    const QString plain = programOutput(pandoc, {QStringLiteral("-f"), QStringLiteral("latex"), QStringLiteral("-t"), QStringLiteral("plain"), tex});
    ASSERT_FALSE(plain.isEmpty());
    // Pandoc sets the formula in its own letters; its words are the prose's.
    const QStringList ours = words(md);
    for (const QString& w : words(plain)) {
        if (w == u"E" || w.startsWith(QStringLiteral("mc"))) continue;
        EXPECT_TRUE(ours.contains(w)) << w.toStdString() << "\n" << md.toStdString();
    }
    for (const char* line : {"# Seminar Notes", "# Introduction", "## Lists", "- Apples", "  1. Green", "| Fruit | Count |", "*Results*",
                             "> Simplicity is prerequisite for reliability.", "E = mc^2", "    print(i)", "Costs rose by 5% over the year."}) {
        EXPECT_TRUE(md.split(u'\n').contains(QString::fromUtf8(line))) << line << "\n" << md.toStdString();
    }
}

}  // namespace tessik::detail_outside_documents_test
