// Malformed documents through the dispatcher with the readers the app uses:
// each gives its kind's reason in both languages, never a crash.
#include "import/document_parsers.h"
#include "import/import_dispatch.h"
#include "import/office_package_fixture.h"

#include "support/qt_printers.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace tessik::detail_reader_reasons_test {

using namespace office_package_fixture;

struct Case {
    const char* name;
    QString fileName;
    QByteArray bytes;
    QString en;
    QString zh;
};

QString reasonOf(const Case& c) {
    import_dispatch::FileRead read;
    read.state = import_dispatch::FileRead::State::read;
    read.bytes = c.bytes;
    const ImportParseOutcome o = import_dispatch::dispatch(c.fileName, read, ImportReaders::standard());
    EXPECT_FALSE(o.content.has_value()) << c.name;
    return o.failure.value_or(QString());
}

TEST(ReaderReasons, MalformedDocumentsGiveTheirKindsReasonInBothLanguages) {
    const QString word = QStringLiteral("Word content is empty or could not be parsed");
    const QString wordZh = QStringLiteral("Word 内容为空或无法解析");
    const QString slides = QStringLiteral("PowerPoint content could not be parsed");
    const QString slidesZh = QStringLiteral("PowerPoint 内容无法解析");
    const QString empty = QStringLiteral("File has no readable content");
    const QString emptyZh = QStringLiteral("文件没有可读取的内容");
    const QByteArray good = docx(para(run("text")));
    const QByteArray bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;\">]><p:sld><a:t>&g;</a:t></p:sld>";
    QByteArray binary(8192, '\0');
    for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 131 + 7) % 251);
    QByteArray deepHtml;
    for (int i = 0; i < 100000; ++i) deepHtml += "<div>";
    const QByteArray big(document_parsers::kMaxPackageEntryBytes + 1, 'a');
    const QList<Case> cases{
        {"cut Word file", "a.docx", good.left(good.size() * 2 / 3), word, wordZh},
        {"Word file without its document", "a.docx", zip({{QStringLiteral("word/styles.xml"), "<w:styles/>"}}), word, wordZh},
        {"Word entity bomb", "a.docx", zip({{QStringLiteral("word/document.xml"), QByteArray(bomb).replace("p:sld", "w:body")}}), word, wordZh},
        {"Word part past 64 MiB", "a.docx", zip({{QStringLiteral("word/document.xml"), docxBody(para(run("x"))) + big}}), word, wordZh},
        {"cut deck", "a.pptx", zip({{QStringLiteral("ppt/slides/slide1.xml"), slideXml(shape("title", {arun("t")}))}}).left(40), slides, slidesZh},
        {"deck without slides", "a.pptx", zip({{QStringLiteral("ppt/presentation.xml"), "<p:presentation/>"}}), slides, slidesZh},
        {"deck slide past 64 MiB", "a.pptx", zip({{QStringLiteral("ppt/slides/slide1.xml"), big}}), slides, slidesZh},
        {"binary page", "a.html", binary, empty, emptyZh},
        {"page nested 100,000 deep without words", "a.html", deepHtml, empty, emptyZh},
        {"PDF that is none", "a.pdf", QByteArray("%PDF-1.7 nothing"), QStringLiteral("PDF could not be parsed: the file is not a PDF or is damaged"),
         QStringLiteral("PDF 无法解析：文件不是 PDF 或已损坏")},
        {"blank LaTeX", "a.tex", QByteArray("\\documentclass{article}\n% only a comment\n"), empty, emptyZh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setInterfaceChinese(false);
        EXPECT_EQ(reasonOf(c), c.en);
        setInterfaceChinese(true);
        EXPECT_EQ(reasonOf(c), c.zh);
    }
    setInterfaceChinese(false);
    // The deck's entity bomb only costs its slide: the slide falls back to
    // its raw texts, the entity unexpanded.
    import_dispatch::FileRead read{import_dispatch::FileRead::State::read, zip({{QStringLiteral("ppt/slides/slide1.xml"), bomb}})};
    const ImportParseOutcome o = import_dispatch::dispatch(QStringLiteral("bomb.pptx"), read, ImportReaders::standard());
    ASSERT_TRUE(o.content.has_value());
    EXPECT_EQ(*o.content, QStringLiteral("## Slide 1\n&g;\n\n---\n\n"));
}

TEST(ReaderReasons, LockedPdfNamesThePasswordInBothLanguages) {
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    ASSERT_FALSE(qpdf.isEmpty()) << "scripts/install-deps.sh installs qpdf";
    QTemporaryDir dir;
    QProcess p;
    // qpdf's own empty document, locked.
    p.start(qpdf, {QStringLiteral("--empty"), QStringLiteral("--encrypt"), QStringLiteral("u"), QStringLiteral("o"), QStringLiteral("256"),
                   QStringLiteral("--"), dir.filePath(QStringLiteral("locked.pdf"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    QFile f(dir.filePath(QStringLiteral("locked.pdf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
    const Case c{"locked", "locked.pdf", f.readAll(), {}, {}};
    setInterfaceChinese(false);
    EXPECT_EQ(reasonOf(c), QStringLiteral("PDF could not be parsed: the PDF is protected by a password"));
    setInterfaceChinese(true);
    EXPECT_EQ(reasonOf(c), QStringLiteral("PDF 无法解析：PDF 受密码保护"));
    setInterfaceChinese(false);
}

}  // namespace tessik::detail_reader_reasons_test
