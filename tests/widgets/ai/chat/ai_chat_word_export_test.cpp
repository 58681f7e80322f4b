// An answer saved as Word: its title and file name, the document as a
// browser's HTML5 parser and LibreOffice read it, the save dialog's path and
// the reminder title drawn from an answer.
#include "widgets/ai/chat/ai_chat_word_export.h"

#include "support/coro.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace ai_chat_word_export_test {

const QString kAnswer = QStringLiteral(
    "## Weekly plan\n\n"
    "| Task | Owner |\n|---|---|\n| Ship 计划 | Ann |\n\n"
    "```cpp\nint x = 1 < 2;\n```\n\n"
    "~~dropped~~ see https://example.org/x\n\n"
    "- [x] done\n- [ ] open\n\n"
    "<script>alert(1)</script>\n");

Json browserView(const QString& document) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {testSourcePath(QStringLiteral("widgets/ai/chat/word_doc_check.py"))});
    p.write(document.toUtf8());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << " (python3-html5lib)";
    return parseJson(std::string_view(out.constData(), size_t(out.size())));
}

TEST(WordExport, TitleAndFileNameComeFromTheFirstLine) {
    struct Row {
        QString answer;
        QString title;
        QString file;
    };
    const QString sixtyOne(61, QLatin1Char('t'));
    const QString longTitle = QStringLiteral("# ") + QString(90, QLatin1Char('h'));
    const Row rows[] = {
        {QStringLiteral("\n  \n## Weekly plan\nbody"), QStringLiteral("Weekly plan"), QStringLiteral("Weekly_plan.doc")},
        {QStringLiteral("Q3: review / next steps?\nmore"), QStringLiteral("Q3: review / next steps?"),
         QStringLiteral("Q3__review___next_steps_.doc")},
        {sixtyOne, QString(60, QLatin1Char('t')), QString(60, QLatin1Char('t')) + ".doc"},
        {longTitle, QString(90, QLatin1Char('h')), QString(80, QLatin1Char('h')) + ".doc"},
        {QString(), QStringLiteral("AI Response"), QStringLiteral("AI_Response.doc")},
        {QString(59, QLatin1Char('e')) + QString::fromUtf8("😀") + "x", QString(59, QLatin1Char('e')),
         QString(59, QLatin1Char('e')) + ".doc"},
    };
    for (const Row& row : rows) {
        const WordExport e = buildWordExport(row.answer);
        EXPECT_EQ(e.title, row.title) << qPrintable(row.answer);
        EXPECT_EQ(e.fileName, row.file) << qPrintable(row.answer);
    }
}

TEST(WordExport, ABrowserReadsTheTitleAsTextAndRunsNothing) {
    const WordExport e = buildWordExport(QStringLiteral("# Plan </title><script>alert(1)</script> & more\n\n") + kAnswer);
    EXPECT_TRUE(e.document.startsWith("<html xmlns:o=\"urn:schemas-microsoft-com:office:office\""));
    EXPECT_TRUE(e.document.contains("<w:View>Print</w:View><w:Zoom>100</w:Zoom>"));
    EXPECT_TRUE(e.document.contains("@page { size: A4; margin: 2cm; }\n"));
    EXPECT_TRUE(e.document.endsWith("\n</body></html>"));
    const Json view = browserView(e.document);
    ASSERT_EQ(view["titles"].size(), 1u);
    EXPECT_EQ(view["titles"][0], "Plan </title><script>alert(1)</script> & more") << "the title stays text";
    EXPECT_EQ(view["scripts"], 0) << "neither the title nor the answer's own HTML runs";
    EXPECT_TRUE(e.document.contains("<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>")) << "a block of HTML shows as text";
    EXPECT_EQ(view["headings"], parseJson(R"(["Plan </title><script>alert(1)</script> & more","Weekly plan"])"));
    EXPECT_EQ(view["cells"], parseJson(R"(["Task","Owner","Ship 计划","Ann"])"));
    EXPECT_EQ(view["code"], parseJson(R"(["int x = 1 < 2;\n"])"));
    EXPECT_EQ(view["struck"], parseJson(R"(["dropped"])"));
    EXPECT_EQ(view["links"], parseJson(R"(["https://example.org/x"])"));
    EXPECT_EQ(view["checkboxes"], 2);
}

TEST(WordExport, LibreOfficeOpensTheSavedFile) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "scripts/install-deps.sh installs libreoffice-writer-nogui";
    QTemporaryDir dir;
    MemoryFileOpenDialog dialog;
    dialog.answer(dir.filePath(QStringLiteral("Weekly_plan.doc")));
    const std::optional<QString> said = coro::waitFor(exportAnswerToWord(kAnswer, dialog));
    EXPECT_EQ(said, bilingual("Saved as Word document", "已保存为 Word 文档"));
    EXPECT_EQ(dialog.suggestedNames(), QStringList{"Weekly_plan.doc"});
    ASSERT_EQ(dialog.saveKindsAsked().size(), 1);
    EXPECT_EQ(dialog.saveKindsAsked()[0].extensions, QStringList{"doc"});

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                      QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.filePath("out"),
                      dir.filePath(QStringLiteral("Weekly_plan.doc"))});
    ASSERT_TRUE(p.waitForFinished(280000)) << "LibreOffice did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile text(dir.filePath(QStringLiteral("out/Weekly_plan.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString read = QString::fromUtf8(text.readAll());
    qsizetype at = 0;
    for (const char* words : {"Weekly plan", "Task", "Owner", "Ship 计划", "Ann", "int x = 1 < 2;", "dropped", "done", "open"}) {
        const qsizetype found = read.indexOf(QString::fromUtf8(words), at);
        EXPECT_GE(found, 0) << words << " after " << at << " in " << read.toStdString();
        if (found >= 0) at = found;
    }
    EXPECT_TRUE(read.contains("<script>alert(1)</script>")) << "the answer's own HTML is kept as text";
}

TEST(WordExport, ACancelledDialogWritesNothingAndAFailureSaysWhy) {
    MemoryFileOpenDialog dialog;
    dialog.answer(std::nullopt);
    EXPECT_FALSE(coro::waitFor(exportAnswerToWord(kAnswer, dialog)).has_value());
    dialog.failNext();
    const std::optional<QString> failed = coro::waitFor(exportAnswerToWord(kAnswer, dialog));
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->startsWith(bilingual("Export failed: ", "导出失败："))) << qPrintable(*failed);
    dialog.answer(QStringLiteral("/proc/no/such/folder/x.doc"));
    const std::optional<QString> unwritable = coro::waitFor(exportAnswerToWord(kAnswer, dialog));
    ASSERT_TRUE(unwritable.has_value());
    EXPECT_TRUE(unwritable->startsWith(bilingual("Export failed: ", "导出失败："))) << qPrintable(*unwritable);
}

TEST(ReminderTitle, TakesTheFirstLineWithoutItsMarks) {
    struct Row {
        QString answer;
        QString title;
    };
    const QString longLine = QString(30, QLatin1Char('a')) + "." + QString(89, QLatin1Char('b'));
    const QString noEnd = QString(120, QLatin1Char('c'));
    const QString dashes = QStringLiteral("---\n\n---");
    const Row rows[] = {
        {QStringLiteral("## 1. **Call the bank** about the card\nrest"), QStringLiteral("Call the bank about the card")},
        {QStringLiteral("- buy milk"), QStringLiteral("- buy milk")},
        {QStringLiteral("\n---\n* **Pay rent**"), QStringLiteral("Pay rent")},
        {longLine, longLine.left(31)},
        {noEnd, noEnd.left(77) + QChar(0x2026)},
        {dashes, dashes},
        {QStringLiteral("---\n") + QString(60, QLatin1Char('-')), QStringLiteral("---\n") + QString(46, QLatin1Char('-')) + QChar(0x2026)},
        {QString(100, QLatin1Char('d')) + QStringLiteral("。") , QString(77, QLatin1Char('d')) + QChar(0x2026)},
    };
    for (const Row& row : rows) EXPECT_EQ(extractReminderTitle(row.answer), row.title) << qPrintable(row.answer);
}

}  // namespace ai_chat_word_export_test
