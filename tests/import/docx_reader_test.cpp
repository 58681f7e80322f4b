// The Word reader on packages made here: the Part's cases, the faults it
// mends (toggles switched off, tabs and breaks, text boxes written twice)
// and packages that are damaged or built to hurt.
#include "import/document_parsers.h"
#include "import/office_package_fixture.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace tessik::detail_docx_reader_test {

using namespace office_package_fixture;
using document_parsers::parseDocxToMarkdown;

QString markdownOf(const QByteArray& docxBytes) {
    const auto r = parseDocxToMarkdown(docxBytes);
    EXPECT_TRUE(r.has_value());
    return r ? r->markdown : QString();
}

const QString kDecimal = QStringLiteral(
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"1\"/></w:num><w:num w:numId=\"8\"><w:abstractNumId w:val=\"2\"/></w:num>");

QString listPara(const QString& text, int numId, int level) {
    return para(run(text), QStringLiteral("<w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"%2\"/></w:numPr>").arg(level).arg(numId));
}

TEST(DocxReader, ParagraphsRunsAndListsAsThePartWritesThem) {
    struct Case {
        const char* name;
        QString body;
        QString markdown;
    };
    const QList<Case> cases{
        {"headings by style id", para(run("A"), "<w:pStyle w:val=\"Heading2\"/>") + para(run("B"), "<w:pStyle w:val=\"heading 3\"/>") +
                                     para(run("C"), "<w:pStyle w:val=\"Title\"/>"),
         "## A\n\n### B\n\n###### C\n\n"},
        {"bold, italic, struck, underlined", para(run("x", "<w:b/><w:strike/><w:u w:val=\"single\"/>") + run(" y", "<w:i/>")),
         "<u>~~**x**~~</u>* y*\n\n"},
        // Word writes these to switch a style's bold off again.
        {"toggles switched off", para(run("a", "<w:b w:val=\"0\"/>") + run("b", "<w:i w:val=\"false\"/>") + run("c", "<w:strike w:val=\"off\"/>") +
                                      run("d", "<w:b w:val=\"1\"/>") + run("e", "<w:u w:val=\"none\"/>")),
         "abc**d**e\n\n"},
        {"a tab is a space, a break a line break",
         para("<w:r><w:t>one</w:t><w:tab/><w:t>two</w:t><w:br/><w:t>three</w:t></w:r>"), "one two\nthree\n\n"},
        {"a break in a heading keeps it one line",
         para("<w:r><w:t>Big</w:t><w:br/><w:t>title</w:t></w:r>", "<w:pStyle w:val=\"Heading1\"/>"), "# Big title\n\n"},
        {"a text box kept for old readers is read once",
         para("<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent>" + para(run("boxed")) +
              "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>" + para(run("boxed")) +
              "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>"),
         "boxed\n\n"},
        {"lists: numbered by the first level, bullets, unknown ids",
         listPara("one", 7, 0) + listPara("two", 7, 1) + listPara("dot", 8, 0) + listPara("deep", 8, 1) + listPara("none", 0, 0) +
             listPara("unknown", 99, 0) + para(run("after")),
         "1. one\n  1. two\n- dot\n  - deep\n- none\n- unknown\nafter\n\n"},
        {"blank paragraphs write nothing", para(run("   ")) + para("") + para(run("kept")), "kept\n\n"},
        {"revisions and fields give nothing", para("<w:ins><w:r><w:t>new</w:t></w:r></w:ins>" + run("old")), "old\n\n"},
        {"entities and spaces kept", para(run("a &amp; b ") + run(" c")), "a & b  c\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markdownOf(docx(c.body, {}, kDecimal)), c.markdown);
    }
}

TEST(DocxReader, LinksKeepTextAndTargetAndPicturesBecomeAttachments) {
    const QString relationships = rel("rId1", "hyperlink", "https://example.org/a b(1)") + rel("rId2", "image", "media/image1.png") +
                                  rel("rId3", "styles", "styles.xml") + rel("rId4", "image", "media/missing.png") +
                                  rel("rId5", "image", "media/empty.png");
    const QString pic = QStringLiteral("<w:r><w:drawing><a:blip r:embed=\"%1\"/></w:drawing><w:t>caption text</w:t></w:r>");
    const QString body = para("<w:hyperlink r:id=\"rId1\">" + run("site", "<w:b/>") + "</w:hyperlink>") +
                         para("<w:hyperlink r:id=\"rId3\">" + run("not a link") + "</w:hyperlink><w:hyperlink w:anchor=\"x\">" +
                              run(" inner") + "</w:hyperlink>") +
                         para(pic.arg("rId2")) + para(pic.arg("rId2")) + para(pic.arg("rId4")) + para(pic.arg("rId5")) +
                         para("<w:r><w:pict><v:imagedata r:id=\"rId2\"/></w:pict></w:r>");
    const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
    const auto r = parseDocxToMarkdown(docx(body, relationships, {},
                                            {{QStringLiteral("word/media/image1.png"), png}, {QStringLiteral("word/media/empty.png"), QByteArray()}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->markdown, QStringLiteral("[**site**](https://example.org/a%20b%281%29)\n\nnot a link inner\n\n"
                                          "![](att://image1.png)\n\n![](att://image1.png)\n\ncaption text\n\ncaption text\n\n"
                                          "![](att://image1.png)\n\n"));
    ASSERT_EQ(r->images.size(), 1);
    EXPECT_EQ(r->images[0].fileName, QStringLiteral("image1.png"));
    EXPECT_EQ(r->images[0].bytes, png);
}

TEST(DocxReader, TablesTakeTheFirstRowsWidthAndJoinCellParagraphs) {
    auto cell = [](const QString& inner) { return "<w:tc>" + inner + "</w:tc>"; };
    const QString nested = "<w:tbl><w:tr>" + cell(para(run("n1"))) + cell(para(run("n2"))) + "</w:tr></w:tbl>";
    const QString body = "<w:tbl><w:tr>" + cell(para(run("H|1"))) + cell(para(run("H2"))) + "</w:tr><w:tr>" + cell(para(run("a|b")) + para(run("c"))) +
                         cell(para("<w:r><w:t>x</w:t><w:br/><w:t>y</w:t></w:r>")) + cell(para(run("dropped"))) + "</w:tr><w:tr>" +
                         cell(para(run("only"))) + "</w:tr><w:tr>" + cell(nested) + "</w:tr></w:tbl>";
    EXPECT_EQ(markdownOf(docx(body)), QStringLiteral("\n| H\\|1 | H2 |\n| --- | --- |\n| a\\|b<br>c | x y |\n| only |  |\n"
                                                     "| n1<br>n2 | n1 |\n| n1 | n2 |\n\n"));
}

TEST(DocxReader, DamagedOrHostilePackagesGiveNothingAndNeverCrash) {
    const QByteArray good = docx(para(run("text")));
    QByteArray cut = good.left(good.size() / 2);
    QByteArray deep = "<w:p><w:r>";
    for (int i = 0; i < 100000; ++i) deep += "<w:x>";
    deep += "<w:t>deep words</w:t>";
    for (int i = 0; i < 100000; ++i) deep += "</w:x>";
    deep += "</w:r></w:p>";
    const QByteArray bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
        "<w:document xmlns:w=\"x\"><w:body><w:p><w:r><w:t>&g;</w:t></w:r></w:p></w:body></w:document>";
    QList<zip_archive::MemoryEntry> many;
    for (int i = 0; i <= document_parsers::kMaxPackageEntries; ++i) many.append({QStringLiteral("f%1").arg(i), QByteArray("x")});
    many.append({QStringLiteral("word/document.xml"), docxBody(para(run("text")))});
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QList<Case> refused{
        {"no ZIP at all", QByteArray("PK\x03\x04 not really")},
        {"empty file", QByteArray()},
        {"cut in half", cut},
        {"another ZIP", zip({{QStringLiteral("readme.txt"), "hello"}})},
        {"no body", zip({{QStringLiteral("word/document.xml"), "<w:document xmlns:w=\"x\"/>"}})},
        {"not XML", zip({{QStringLiteral("word/document.xml"), "<w:document><w:body>"}})},
        {"not UTF-8", zip({{QStringLiteral("word/document.xml"), docxBody(para(run("cafX"))).replace("cafX", "caf\xE9")}})},
        {"entity bomb", zip({{QStringLiteral("word/document.xml"), bomb}})},
        {"more entries than a document has", zip(many)},
        {"a part past the cap", zip({{QStringLiteral("word/document.xml"),
                                      docxBody(para(run("x"))) + QByteArray(document_parsers::kMaxPackageEntryBytes, ' ')}})},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parseDocxToMarkdown(c.bytes).has_value());
    }
    // Nested 100,000 deep: read without recursion, the words kept.
    const auto r = parseDocxToMarkdown(zip({{QStringLiteral("word/document.xml"), docxBody(QString::fromUtf8(deep))}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->markdown, QStringLiteral("deep words\n\n"));
}

}  // namespace tessik::detail_docx_reader_test
