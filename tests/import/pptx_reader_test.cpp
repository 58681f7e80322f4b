// The PowerPoint reader on decks made here: order, titles, bodies, tables,
// pictures and notes as the Part writes them, runs joined as written, breaks
// kept, and decks that are damaged.
#include "import/document_parsers.h"
#include "import/office_package_fixture.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace tessik::detail_pptx_reader_test {

using namespace office_package_fixture;
using document_parsers::parsePptxToMarkdown;

zip_archive::MemoryEntry slide(int n, const QString& shapes) {
    return {QStringLiteral("ppt/slides/slide%1.xml").arg(n), slideXml(shapes)};
}

TEST(PptxReader, SlidesInNumberOrderWithTitlesBodiesAndFallbackHeadings) {
    const QByteArray deck = zip({
        slide(10, shape("title", {arun("Ten")})),
        slide(2, shape("ctrTitle", {arun("Two")}) + shape("body", {arun("Hello ") + arun("world"), "<a:r><a:t>line</a:t></a:r><a:br/>" + arun("next")}) +
                     shape("sldNum", {arun("2")}) + shape("dt", {arun("today")}) + shape("ftr", {arun("footer")})),
        slide(1, shape("", {arun("no title here")})),
        slide(3, shape("title", {arun("  ")}) + shape(QString(), {arun("loose box")})),
    });
    const auto r = parsePptxToMarkdown(deck);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->markdown, QStringLiteral("## Slide 1\n\nno title here\n\n\n---\n\n"
                                          "## Two\n\nHello world\nline\nnext\n\n\n---\n\n"
                                          "## Slide 3\n\nloose box\n\n\n---\n\n"
                                          "## Ten\n\n\n---\n\n"));
}

TEST(PptxReader, TablesPicturesAndNotesOfASlide) {
    auto cell = [](const QString& text) { return "<a:tc><a:txBody><a:p>" + arun(text) + "</a:p></a:txBody></a:tc>"; };
    const QString table = "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr>" + cell("A") + cell("B|b") + "</a:tr><a:tr>" +
                          "<a:tc><a:txBody><a:p>" + arun("two") + "</a:p><a:p>" + arun("lines") + "</a:p></a:txBody></a:tc>" +
                          "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    const QByteArray png("\x89PNG\r\n\x1a\nxx", 10);
    const QByteArray notes = ("<p:notes xmlns:a=\"a\" xmlns:p=\"p\"><p:cSld><p:spTree>" + shape("sldImg", {arun("image")}) +
                              shape("body", {arun("Say this")}) + shape("hdr", {arun("header")}) + shape("sldNum", {arun("4")}) +
                              "</p:spTree></p:cSld></p:notes>")
                                 .toUtf8();
    const QByteArray deck = zip({
        slide(1, shape("title", {arun("Numbers")}) + table),
        slide(4, shape("title", {arun("Same picture")})),
        {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"),
         rels(rel("rId2", "image", "../media/image3.png") + rel("rId3", "image", "../media/gone.png") + rel("rId4", "image", "https://x.org/a.png"))},
        {QStringLiteral("ppt/slides/_rels/slide4.xml.rels"), rels(rel("rId2", "image", "/ppt/media/image3.png"))},
        {QStringLiteral("ppt/media/image3.png"), png},
        {QStringLiteral("ppt/notesSlides/notesSlide4.xml"), notes},
    });
    const auto r = parsePptxToMarkdown(deck);
    ASSERT_TRUE(r);
    // The slide entries are 1 and 4: the second is headed by its place, its
    // pictures and notes found by its number.
    EXPECT_EQ(r->markdown, QStringLiteral("## Numbers\n\n| A | B\\|b |\n| --- | --- |\n| two lines |  |\n\n"
                                          "![](att://image3.png)\n\n\n---\n\n"
                                          "## Same picture\n\n![](att://image3.png)\n\n\n> **Notes:** Say this\n\n---\n\n"));
    ASSERT_EQ(r->images.size(), 1);
    EXPECT_EQ(r->images[0].bytes, png);
}

TEST(PptxReader, BrokenSlidesFallBackAndBrokenDecksGiveNothing) {
    const QByteArray deck = zip({
        slide(1, shape("title", {arun("Fine")})),
        {QStringLiteral("ppt/slides/slide2.xml"), QByteArray("<p:sld><a:p><a:r><a:t>raw &amp; kept</a:t></a:r><a:t> </a:t><a:t>next</a:t>")},
    });
    const auto r = parsePptxToMarkdown(deck);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->markdown, QStringLiteral("## Fine\n\n\n---\n\n## Slide 2\nraw &amp; kept\nnext\n\n---\n\n"));

    QByteArray deep = "<a:r>";
    for (int i = 0; i < 100000; ++i) deep += "<a:x>";
    deep += "<a:t>deep words</a:t>";
    for (int i = 0; i < 100000; ++i) deep += "</a:x>";
    deep += "</a:r>";
    const auto deepDeck = parsePptxToMarkdown(zip({slide(1, shape("title", {QString::fromUtf8(deep)}))}));
    ASSERT_TRUE(deepDeck);
    EXPECT_EQ(deepDeck->markdown, QStringLiteral("## deep words\n\n\n---\n\n"));

    const QByteArray good = zip({slide(1, shape("title", {arun("t")}))});
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    for (const Case& c : QList<Case>{
             {"no ZIP", QByteArray("not a deck")},
             {"cut", good.left(good.size() - 30)},
             {"slide not UTF-8", zip({{QStringLiteral("ppt/slides/slide1.xml"), QByteArray("<p:sld>\xff</p:sld>")}})},
             {"slide past the cap", zip({{QStringLiteral("ppt/slides/slide1.xml"), QByteArray(document_parsers::kMaxPackageEntryBytes + 1, ' ')}})},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parsePptxToMarkdown(c.bytes).has_value());
    }
    // No slides: an empty text, which the dispatcher reports as unreadable.
    const auto empty = parsePptxToMarkdown(zip({{QStringLiteral("ppt/presentation.xml"), "<p:presentation/>"}}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->markdown.isEmpty());
}

}  // namespace tessik::detail_pptx_reader_test
