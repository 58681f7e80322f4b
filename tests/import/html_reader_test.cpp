// HTML pages as Markdown: pictures taken out of data addresses, the repairs
// of the post-processing, and the faults it no longer has (prose and code
// dropped or flattened by line filters).
#include "import/document_parsers.h"

#include "core/paste/html_paste_handler.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace tessik::detail_html_reader_test {

using document_parsers::cleanHtmlInput;
using document_parsers::convertHtmlToMarkdown;
using document_parsers::postProcessHtmlMarkdown;

TEST(HtmlReader, DataAddressPicturesBecomeNumberedAttachments) {
    const QByteArray png("\x89PNG\r\n\x1a\n1", 9);
    const QByteArray jpeg("\xFF\xD8\xFF\xE0jp", 6);
    const QString html = QStringLiteral("<html><head><title>T</title></head><body>"
                                        "<p><img alt=\"first\" src=\"data:image/PNG;base64,%1\"></p>"
                                        "<p><img src=\"data:image/png;base64,@@broken@@\"></p>"
                                        "<p><img src=\"data:image/jpeg;base64,%2\"></p>"
                                        "<p><img src=\"data:image/svg+xml;base64,PHN2Zy8+\"></p>"
                                        "<p><img src=\"https://example.org/remote.png\"></p></body></html>")
                             .arg(QString::fromLatin1(png.toBase64()), QString::fromLatin1(jpeg.toBase64()));
    const DocumentParseResult r = convertHtmlToMarkdown(html);
    ASSERT_EQ(r.images.size(), 2);
    EXPECT_EQ(r.images[0].fileName, QStringLiteral("imported_img_1.png"));
    EXPECT_EQ(r.images[0].bytes, png);
    EXPECT_EQ(r.images[1].fileName, QStringLiteral("imported_img_2.jpeg"));
    EXPECT_EQ(r.images[1].bytes, jpeg);
    EXPECT_EQ(r.markdown, QStringLiteral("![first](att://imported_img_1.png)\n\n![](data:image/png;base64,@@broken@@)\n\n"
                                         "![](att://imported_img_2.jpeg)\n\n![](data:image/svg+xml;base64,PHN2Zy8+)\n\n"
                                         "![](https://example.org/remote.png)"));
}

TEST(HtmlReader, PagesConvertWithTheImportStyleAndKeepEveryWord) {
    struct Case {
        const char* name;
        QString html;
        QString markdown;
    };
    const QList<Case> cases{
        {"head, scripts, styles, noscript and templates go",
         "<head><style>p{color:red}</style><script>var x=1;</script></head><body><script>function(){}</script>"
         "<noscript>Enable scripts</noscript><template><p>hidden</p></template><style>.css-1{color:red}</style><p>Shown</p></body>",
         "Shown"},
        {"prose that looks like code stays", "<p>Call function(x) now.</p><p>Set {color: red} and .css-x</p>",
         "Call function(x) now.\n\nSet {color: red} and .css-x"},
        {"headings, emphasis and strong", "<h1>Title</h1><h3>Sub</h3><p><em>it</em> and <strong>bold</strong></p>",
         "# Title\n\n### Sub\n\n_it_ and **bold**"},
        {"hard breaks keep their two spaces", "<p>one<br>two<br>three</p>", "one  \ntwo  \nthree"},
        {"nested lists keep their indent", "<ul><li>a<ul><li>b<ol><li>c</li><li>d</li></ol></li></ul></li><li>e</li></ul>",
         "- a\n  - b\n    1. c\n    2. d\n- e"},
        {"code keeps its indentation, blank lines and backslashes",
         "<pre><code class=\"language-python\">def f():\n    if x:\n\n\n\n        return 1\\.5  # function(\n</code></pre><p>after</p>",
         "```python\ndef f():\n    if x:\n\n\n\n        return 1\\.5  # function(\n```\n\nafter"},
        {"rules in any case", "<p>a</p><HR><p>b</p><hr class=\"x\"/>", "a\n\n---\n\nb\n\n---"},
        {"adjacent links become items", "<p><a href=\"/a\">A</a> <a href=\"/b\">B</a> <a href=\"/c\">C</a></p>",
         "[A](/a)\n- [B](/b)\n- [C](/c)"},
        {"a table", "<table><tr><th>H</th><th>I</th></tr><tr><td>1</td><td>2|3</td></tr></table>",
         "| H | I |\n| --- | --- |\n| 1 | 2\\|3 |"},
        {"an empty page", "<html><body>  </body></html>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convertHtmlToMarkdown(c.html).markdown, c.markdown);
    }
}

TEST(HtmlReader, PostProcessingRepairsProseAndLeavesFencedCode) {
    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    const QList<Case> cases{
        {"marker with its white space", "a\n\n tessiknotesCUTLINE \n\nb", "a\n\n---\n\nb"},
        {"a line of -**", "a\n -** \nb", "a\n\n---\n\nb"},
        {"escaped list numbers and dots", "2\\. second\n3\\. third v1\\.2", "2. second\n3. third v1.2"},
        {"enumeration comma and star bullets", "1、first\n* item\n  * nested", "1. first\n- item\n  - nested"},
        {"runs of blank lines", "\n\na\n\n\n\n\nb\n\n", "a\n\nb"},
        {"trailing spaces go, a hard break stays", "a   \nb  \nc \t", "a  \nb  \nc"},
        {"code untouched", "x\n```\n2\\. no\n* star\n\n\n\n[a](b) [c](d)\n```\n\n\n\ny", "x\n```\n2\\. no\n* star\n\n\n\n[a](b) [c](d)\n```\n\ny"},
        {"a longer fence holds a short one", "````\n```\n1\\.\n````\n1\\.", "````\n```\n1\\.\n````\n1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(postProcessHtmlMarkdown(c.in), c.out);
    }
}

TEST(HtmlReader, CleaningKeepsTheBodyAndSurvivesAnyInput) {
    EXPECT_EQ(cleanHtmlInput("<html><head><script>x()</script></head><body><p class=\"a&amp;b\">x &lt; y</p><br></body></html>"),
              QStringLiteral("<p class=\"a&amp;b\">x &lt; y</p><br>"));
    // Binary bytes read as text and a page nested 100,000 deep: no crash,
    // the words that are there come through.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 7919) & 0xFF);
    (void)convertHtmlToMarkdown(QString::fromUtf8(binary));
    QString deep;
    for (int i = 0; i < 100000; ++i) deep += QStringLiteral("<div><ul><li>");
    deep += QStringLiteral("bottom words");
    const QString md = convertHtmlToMarkdown(deep).markdown;
    EXPECT_TRUE(md.contains(QStringLiteral("bottom words"))) << md.left(200).toStdString();
    // The paste reads through the same walk and keeps its own style.
    EXPECT_TRUE(paste::HtmlPasteHandler::htmlToMarkdown(deep).contains(QStringLiteral("bottom words")));
    EXPECT_EQ(paste::HtmlPasteHandler::htmlToMarkdown(QStringLiteral("<p><em>a</em><br>b</p>")), QStringLiteral("*a*\nb"));
}

}  // namespace tessik::detail_html_reader_test
