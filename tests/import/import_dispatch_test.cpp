// One file to a note's Markdown or a reason: the reader the extension picks,
// the reasons in both languages, source files as fenced blocks, attachment
// names, and the size cap checked before anything is read.
#include "import/import_dispatch.h"
#include "import/import_reasons.h"
#include "import/plain_text_import.h"
#include "support/coro.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <stdexcept>

namespace tessik::detail_import_dispatch_test {

class ImportDispatchTest : public ::testing::Test {
protected:
    void TearDown() override { setInterfaceChinese(false); }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Readers that say which of them ran, so the choice is visible.
    ImportReaders tracing() {
        ImportReaders r;
        r.tex = [](const QString& t) { return DocumentParseResult{QStringLiteral("tex:") + t, {}}; };
        r.html = [](const QString& t) { return DocumentParseResult{QStringLiteral("html:") + t, {}}; };
        r.docx = [](const QByteArray& b) {
            return std::optional<DocumentParseResult>(DocumentParseResult{QStringLiteral("docx:") + QString::fromUtf8(b), {}});
        };
        r.pptx = [](const QByteArray& b) {
            return std::optional<DocumentParseResult>(
                DocumentParseResult{QStringLiteral("pptx:") + QString::fromUtf8(b), {ExtractedImage{QStringLiteral("s1.png"), "P"}}});
        };
        r.pdf = [](const QByteArray& b) { return DocumentParseResult{QStringLiteral("pdf:") + QString::fromUtf8(b), {}}; };
        return r;
    }
    ImportParseOutcome parse(const QString& path, const ImportReaders& readers) {
        return runSync(parseImportFile(path, readers));
    }

    QTemporaryDir dir;
};

TEST_F(ImportDispatchTest, ExtensionPicksTheReaderOrTheReason) {
    QDir(dir.path()).mkdir(QStringLiteral("archive.md"));  // a folder named like a file
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> content;  // or the failure below
        QString failure;
        QString title;
    };
    const QList<Case> cases = {
        {"REPORT.PDF", "x", QStringLiteral("pdf:x"), {}, QStringLiteral("REPORT")},
        {"Report.final.docx", "w", QStringLiteral("docx:w"), {}, QStringLiteral("Report.final")},
        {"deck.PPTX", "s", QStringLiteral("pptx:s"), {}, QStringLiteral("deck")},
        {"page.htm", "<p>", QStringLiteral("html:<p>"), {}, QStringLiteral("page")},
        {"paper.tex", "\\x", QStringLiteral("tex:\\x"), {}, QStringLiteral("paper")},
        {"a.b.c.JPG", "\xff\xd8", QStringLiteral("![](att://a_b_c.jpg)"), {}, QStringLiteral("a.b.c")},
        {"My Photo (1).PNG", "\x89PNG", QStringLiteral("![](att://My_Photo_1.png)"), {}, QStringLiteral("My Photo (1)")},
        {"照片.jpg", "j", QStringLiteral("![](att://imported_image.jpg)"), {}, QStringLiteral("照片")},
        {"t.csv", "a,b\n1,2\n", QStringLiteral("| a | b |\n| --- | --- |\n| 1 | 2 |\n"), {}, QStringLiteral("t")},
        {"t.TSV", "a,1\tb\n", QStringLiteral("| a,1 | b |\n| --- | --- |\n"), {}, QStringLiteral("t")},
        {"run.log", "line\r\n", QStringLiteral("```\nline\n```"), {}, QStringLiteral("run")},
        {"s.py", "a = '```'\n\n", QStringLiteral("````python\na = '```'\n\n````"), {}, QStringLiteral("s")},
        {"bad.json", "{a:", QStringLiteral("```json\n{a:\n```"), {}, QStringLiteral("bad")},
        {"good.json", "{\"b\":1,\"a\":[2]}", QStringLiteral("```json\n{\n  \"b\": 1,\n  \"a\": [\n    2\n  ]\n}\n```"), {},
         QStringLiteral("good")},
        {"legacy.txt", "caf\xe9!", QStringLiteral("caf\uFFFD!"), {}, QStringLiteral("legacy")},
        {".png", "x", std::nullopt, import_reasons::unsupportedType(), QStringLiteral(".png")},
        {".bashrc", "x", std::nullopt, import_reasons::unsupportedType(), QStringLiteral(".bashrc")},
        {"Makefile", "x", std::nullopt, import_reasons::unsupportedType(), QStringLiteral("Makefile")},
        {"sheet.xlsx", "x", std::nullopt, import_reasons::unsupportedType(), QStringLiteral("sheet")},
        {"doc.rtf", "x", std::nullopt, import_reasons::unsupportedType(), QStringLiteral("doc")},
        {"old.doc", "x", std::nullopt, import_reasons::legacyOfficeFormat(), QStringLiteral("old")},
        {"old.PPT", "x", std::nullopt, import_reasons::legacyOfficeFormat(), QStringLiteral("old")},
        {"blank.md", " \n\t\n", std::nullopt, import_reasons::noReadableContent(), QStringLiteral("blank")},
        {"empty.png", "", std::nullopt, import_reasons::noReadableContent(), QStringLiteral("empty")},
        {"rows.csv", ",,\n\n , \n", std::nullopt, import_reasons::noReadableContent(), QStringLiteral("rows")},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString path = write(name, c.bytes);
        const ImportParseOutcome o = parse(path, tracing());
        SCOPED_TRACE(c.name);
        EXPECT_EQ(o.content, c.content);
        EXPECT_EQ(o.failure.value_or(QString()), c.failure);
        EXPECT_EQ(o.title, c.title);
        if (!o.ok()) EXPECT_TRUE(o.images.isEmpty());
    }
    const ImportParseOutcome folder = parse(dir.filePath(QStringLiteral("archive.md")), tracing());
    EXPECT_EQ(folder.failure, import_reasons::couldNotRead());
    EXPECT_EQ(folder.title, QStringLiteral("archive"));
    EXPECT_EQ(parse(dir.filePath(QStringLiteral("gone.md")), tracing()).failure, import_reasons::couldNotRead());
}

TEST_F(ImportDispatchTest, PicturesAndReaderImagesComeBackAsFound) {
    const QByteArray png("\x89PNG\r\n\x1a\n\0\1", 10);
    const ImportParseOutcome pic = parse(write(QStringLiteral("My Photo (1).PNG"), png), tracing());
    ASSERT_EQ(pic.images.size(), 1);
    EXPECT_EQ(pic.images[0], (ExtractedImage{QStringLiteral("My_Photo_1.png"), png}));
    const ImportParseOutcome deck = parse(write(QStringLiteral("d.pptx"), "s"), tracing());
    ASSERT_EQ(deck.images.size(), 1);
    EXPECT_EQ(deck.images[0].fileName, QStringLiteral("s1.png"));
    // Text, CSV and code carry no pictures.
    EXPECT_TRUE(parse(write(QStringLiteral("a.md"), "![](att://x.png)"), tracing()).images.isEmpty());
}

TEST_F(ImportDispatchTest, ReadersThatFailGiveTheirKindsReason) {
    ImportReaders r = tracing();
    r.docx = [](const QByteArray&) { return std::optional<DocumentParseResult>(); };
    r.pptx = [](const QByteArray&) { return std::optional<DocumentParseResult>(DocumentParseResult{QStringLiteral(" \n"), {}}); };
    r.pdf = [](const QByteArray&) -> DocumentParseResult { throw std::runtime_error("no xref table"); };
    r.html = [](const QString&) { return DocumentParseResult{}; };
    r.tex = [](const QString&) -> DocumentParseResult { throw std::logic_error("unexpected"); };
    EXPECT_EQ(parse(write(QStringLiteral("a.docx"), "x"), r).failure, import_reasons::wordUnreadable());
    EXPECT_EQ(parse(write(QStringLiteral("a.pptx"), "x"), r).failure, import_reasons::powerPointUnreadable());
    EXPECT_EQ(parse(write(QStringLiteral("a.pdf"), "x"), r).failure, QStringLiteral("PDF could not be parsed: no xref table"));
    EXPECT_EQ(parse(write(QStringLiteral("a.html"), "x"), r).failure, import_reasons::noReadableContent());
    EXPECT_EQ(parse(write(QStringLiteral("a.tex"), "x"), r).failure, import_reasons::couldNotRead());
    // A build without a reader refuses its kind rather than guessing.
    for (const char* name : {"b.docx", "b.pptx", "b.pdf", "b.html", "b.tex"})
        EXPECT_EQ(parse(write(QString::fromUtf8(name), "x"), ImportReaders{}).failure, import_reasons::unsupportedType()) << name;
}

TEST_F(ImportDispatchTest, AFileOverTheCapIsRefusedUnread) {
    // Sparse: the size is there without the disk.
    const QString big = write(QStringLiteral("big.md"), {});
    ASSERT_TRUE(QFile::resize(big, import_reasons::kMaxFileBytes + 1));
    bool read = false;
    ImportReaders r;
    r.pdf = [&read](const QByteArray&) {
        read = true;
        return DocumentParseResult{QStringLiteral("x"), {}};
    };
    EXPECT_EQ(parse(big, r).failure, import_reasons::fileTooLarge());
    const QString bigPdf = dir.filePath(QStringLiteral("big.pdf"));
    ASSERT_TRUE(QFile::rename(big, bigPdf));
    EXPECT_EQ(parse(bigPdf, r).failure, import_reasons::fileTooLarge());
    EXPECT_FALSE(read);
    // The legacy reason wins: it tells the user what to do.
    const QString bigDoc = dir.filePath(QStringLiteral("big.doc"));
    ASSERT_TRUE(QFile::rename(bigPdf, bigDoc));
    EXPECT_EQ(parse(bigDoc, r).failure, import_reasons::legacyOfficeFormat());
}

TEST_F(ImportDispatchTest, HandWrittenMarkdownIsTheBodyByteForByte) {
    // After GFM examples: front matter, a table, fences (one unclosed), CJK,
    // a byte-order mark, trailing spaces, CRLF line ends.
    const QList<QByteArray> texts = {
        "---\ntitle: Own\ntags: [a]\n---\n\n# Heading\n",
        "| foo | bar |\n| --- | --- |\n| baz | bim |\n",
        "``` ruby\ndef foo(x)\n  return 3\nend\n```\n",
        "~~~~\naaa\n~~~\n~~~~\n\n```\nunclosed",
        "\xef\xbb\xbf# \xe4\xb8\xad\xe6\x96\x87\xe6\xa0\x87\xe9\xa2\x98\n\xe6\xae\xb5\xe8\x90\xbd\xe3\x80\x82  \n",
        "- [ ] foo\r\n- [x] bar\r\n\r\n> quote\r\n",
    };
    int i = 0;
    for (const QByteArray& t : texts) {
        const ImportParseOutcome o = parse(write(QStringLiteral("n%1.md").arg(i++), t), tracing());
        ASSERT_TRUE(o.ok()) << t.constData();
        EXPECT_EQ(o.content->toUtf8(), t);
    }
}

TEST_F(ImportDispatchTest, TheApplicationsReadersAreWiredIn) {
    const ImportParseOutcome page =
        parse(write(QStringLiteral("Page.HTML"), "<html><body><h1>Title</h1><p>Some <b>bold</b> text</p></body></html>"),
              ImportReaders::standard());
    ASSERT_TRUE(page.ok()) << page.failure.value_or(QString()).toStdString();
    EXPECT_TRUE(page.content->contains(QStringLiteral("# Title"))) << page.content->toStdString();
    EXPECT_TRUE(page.content->contains(QStringLiteral("**bold**"))) << page.content->toStdString();
    const ImportParseOutcome tex = parse(write(QStringLiteral("p.tex"), "\\section{Intro}\nHello."), ImportReaders::standard());
    ASSERT_TRUE(tex.ok()) << tex.failure.value_or(QString()).toStdString();
    EXPECT_TRUE(tex.content->contains(QStringLiteral("Intro"))) << tex.content->toStdString();
    // Not a package, not a PDF: each kind's own reason.
    EXPECT_EQ(parse(write(QStringLiteral("w.docx"), "not a zip"), ImportReaders::standard()).failure, import_reasons::wordUnreadable());
    EXPECT_EQ(parse(write(QStringLiteral("s.pptx"), "not a zip"), ImportReaders::standard()).failure,
              import_reasons::powerPointUnreadable());
    const ImportParseOutcome pdf = parse(write(QStringLiteral("REPORT.PDF"), "not a pdf"), ImportReaders::standard());
    ASSERT_TRUE(pdf.failure);
    EXPECT_TRUE(pdf.failure->startsWith(QStringLiteral("PDF could not be parsed: "))) << pdf.failure->toStdString();
    EXPECT_GT(pdf.failure->size(), QStringLiteral("PDF could not be parsed: ").size()) << "the reader's own words follow";
}

TEST(ImportReasons, ReadInBothLanguages) {
    struct Case {
        QString (*reason)();
        const char* en;
        const char* zh;
    };
    const Case cases[] = {
        {import_reasons::couldNotRead, "Could not read this file", "无法读取此文件"},
        {import_reasons::legacyOfficeFormat,
         "Legacy .doc/.ppt format is not supported. Please save as .docx/.pptx in Office and try again.",
         "不支持旧版 .doc/.ppt 格式，请先用 Office 另存为 .docx/.pptx 后重新导入"},
        {import_reasons::noReadableContent, "File has no readable content", "文件没有可读取的内容"},
        {import_reasons::wordUnreadable, "Word content is empty or could not be parsed", "Word 内容为空或无法解析"},
        {import_reasons::powerPointUnreadable, "PowerPoint content could not be parsed", "PowerPoint 内容无法解析"},
        {import_reasons::unsupportedType, "This file type is not supported", "不支持此文件类型"},
        {import_reasons::fileTooLarge, "File is larger than 256 MiB and was not imported", "文件超过 256 MiB，未导入"},
    };
    for (const Case& c : cases) {
        setInterfaceChinese(false);
        EXPECT_EQ(c.reason(), QString::fromUtf8(c.en));
        setInterfaceChinese(true);
        EXPECT_EQ(c.reason(), QString::fromUtf8(c.zh));
    }
    EXPECT_EQ(import_reasons::pdfUnreadable(QStringLiteral("e")), QStringLiteral("PDF 无法解析：e"));
    setInterfaceChinese(false);
    EXPECT_EQ(import_reasons::pdfUnreadable(QStringLiteral("e")), QStringLiteral("PDF could not be parsed: e"));
}

TEST(ImportAttachmentName, CleansStemAndExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"My Photo (1).PNG", "My_Photo_1.png"}, {"照片.jpg", "imported_image.jpg"}, {"a.b.c.JPG", "a_b_c.jpg"},
        {".png", "png"},                         {"__x__.p-n_g", "x.png"},           {"noext", "noext"},
        {"a  --  b.gif", "a_--_b.gif"},          {"...", "imported_image"},         {"ok-name_2.WEBP", "ok-name_2.webp"},
        {"../../etc/passwd.svg", "etc_passwd.svg"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sanitizeAttachmentName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(ImportCodeBlock, FenceOutrunsTheLongestBacktickRun) {
    const std::pair<const char*, int> cases[] = {{"", 3}, {"a `b` ``c``", 3}, {"```", 4}, {"x``````y", 7}, {"`` ```` `", 5}};
    for (const auto& [body, width] : cases) EXPECT_EQ(codeFenceFor(QString::fromUtf8(body)), QString(width, QLatin1Char('`'))) << body;
    EXPECT_EQ(convertTextToCodeBlock(QStringLiteral("a\rb\r\n"), QStringLiteral("c")).markdown, QStringLiteral("```c\na\nb\n```"));
    EXPECT_EQ(codeFenceLanguageForExt(QStringLiteral(".log")), QString());
    EXPECT_EQ(codeFenceLanguageForExt(QStringLiteral(".kts")), QStringLiteral("kotlin"));
    EXPECT_EQ(codeFenceLanguageForExt(QStringLiteral(".PY")), std::nullopt);
    EXPECT_EQ(codeFenceLanguageForExt(QStringLiteral(".txt")), std::nullopt);
}

TEST(ImportExtensions, AcceptedListAndTheExtensionRule) {
    const auto& list = plain_text_import::acceptedExtensions();
    EXPECT_EQ(list.size(), 59);
    EXPECT_EQ(list.first(), QStringLiteral(".docx"));
    EXPECT_EQ(list.last(), QStringLiteral(".svg"));
    const std::pair<const char*, bool> cases[] = {{"/d/NOTES.MD", true}, {"/d/.bashrc", false}, {"/d/report.pdf", true},
                                                  {"/d/photos.zip", false}, {"/d/setup.exe", false}, {"/d/Makefile", false},
                                                  {"/d/x.Kts", true}};
    for (const auto& [path, ok] : cases) EXPECT_EQ(plain_text_import::isSupportedImportFile(QString::fromUtf8(path)), ok) << path;
}

}  // namespace tessik::detail_import_dispatch_test
