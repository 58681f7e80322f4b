// Pasted HTML as programs offer it, hand-written: what Markdown it becomes,
// which cells it merges, and the nodes the whole handler gives back.
#include "core/paste/html_paste_handler.h"

#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/markdown_reader.h"
#include "core/table/qv_table_node.h"
#include "platform/clipboard.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"
#include "utils/coro.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

namespace html_paste_handler_test {

using paste::HtmlPasteHandler;
using paste::MergeRegion;

TEST(HtmlPasteHandler, ProgramsFragmentsBecomeTheAppsMarkdown) {
    struct Case {
        const char* name;
        const char* html;
        const char* markdown;
    };
    const QList<Case> cases = {
        {"browser fragment with the office comments",
         "<html><body><!--StartFragment--><h2>Intro</h2><p>Some <strong>bold</strong> and <em>soft</em> "
         "text with <a href=\"https://e.com/x\">a link</a>.</p><!--EndFragment--></body></html>",
         "## Intro\n\nSome **bold** and *soft* text with [a link](https://e.com/x)."},
        {"word processor wraps everything in a bold tag that is not bold",
         "<meta charset='utf-8'><b style=\"font-weight:normal;\" id=\"docs-internal-guid-1\"><p dir=\"ltr\">"
         "<span style=\"font-weight:700;\">Heavy</span><span style=\"font-weight:400;\"> light</span></p>"
         "<ul><li><p>one</p></li><li><p>two</p></li></ul></b>",
         "**Heavy** light\n\n- one\n- two"},
        {"nested lists, code and quotes",
         "<ol><li>first<ul><li>inner</li></ul></li><li>second</li></ol><pre><code>x = 1\ny = 2\n</code></pre>"
         "<blockquote><p>quoted</p></blockquote><hr>",
         "1. first\n  - inner\n2. second\n\n```\nx = 1\ny = 2\n```\n\n> quoted\n\n---"},
        {"text straight in a quote", "<blockquote>said <b>so</b></blockquote><p>after</p>", "> said **so**\n\nafter"},
        {"a picture wrapped in a link is the picture",
         "<p><a href=\"https://e.com\"><img src=\"https://e.com/p.png\" alt=\"cat\"></a></p>",
         "![cat](https://e.com/p.png)"},
        {"scripts and styles are left out", "<style>p{}</style><script>x()</script><p>kept</p>", "kept"},
        {"spanned cells are filled with empty cells",
         "<table><tr><th colspan=\"2\">Name</th><th>Total</th></tr><tr><td>a|b</td><td>B</td><td>3</td></tr></table>",
         "| Name |  | Total |\n| --- | --- | --- |\n| a\\|b | B | 3 |"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlPasteHandler::htmlToMarkdown(QString::fromUtf8(c.html)), QString::fromUtf8(c.markdown)) << c.name;
}

QString nested(const char* open, const char* close, int times, const char* inner) {
    QString out;
    for (int i = 0; i < times; ++i) out += QLatin1String(open);
    out += QLatin1String(inner);
    for (int i = 0; i < times; ++i) out += QLatin1String(close);
    return out;
}

// Nested past the limit, the text stays and the structure stops growing;
// below it the structure is kept whole.
TEST(HtmlPasteHandler, NestingPastTheLimitIsFlattened) {
    struct Case {
        const char* open;
        const char* close;
    };
    for (const Case& c : {Case{"<div>", "</div>"}, Case{"<ul><li>", "</li></ul>"}, Case{"<blockquote>", "</blockquote>"},
                          Case{"<span>", "</span>"}, Case{"<b>", "</b>"}, Case{"<table><tr><td>", "</td></tr></table>"}}) {
        SCOPED_TRACE(c.open);
        const QString md = HtmlPasteHandler::htmlToMarkdown(nested(c.open, c.close, 100'000, "deep words"));
        EXPECT_TRUE(md.contains(QStringLiteral("deep words"))) << md.right(200).toStdString();
        EXPECT_LT(md.size(), 20'000) << "the structure stops at the limit";
    }
    const QString quotes = HtmlPasteHandler::htmlToMarkdown(nested("<blockquote>", "</blockquote>", 40, "<p>q</p>"));
    EXPECT_EQ(quotes, QString(QStringLiteral("> ").repeated(40)).trimmed() + QStringLiteral(" q"));
    // Lists keep their levels up to the sixteenth; deeper items stay there.
    const QStringList lists = HtmlPasteHandler::htmlToMarkdown(nested("<ul><li>x", "</li></ul>", 30, "")).split(u'\n');
    ASSERT_EQ(lists.size(), 30);
    EXPECT_EQ(lists[16], QString(32, u' ') + QStringLiteral("- x"));
    EXPECT_EQ(lists[29], QString(32, u' ') + QStringLiteral("- x"));
    EXPECT_EQ(lists[15], QString(30, u' ') + QStringLiteral("- x"));
}

TEST(HtmlPasteHandler, MergeRegionsFollowEarlierSpansPerTable) {
    const auto regions = HtmlPasteHandler::extractMergedCellsFromHtml(
        "<table><tr><td rowspan=2>A</td><td colspan=2>B</td></tr><tr><td>C</td><td>D</td></tr>"
        "<tr><td>E</td><td colspan=2 rowspan=1>F</td></tr></table>"
        "<table><tr><td>x</td></tr></table>");
    ASSERT_EQ(regions.size(), 2);
    EXPECT_EQ(regions[0], (QList<MergeRegion>{{0, 0, 1, 0}, {0, 1, 0, 2}, {2, 1, 2, 2}}));
    EXPECT_TRUE(regions[1].isEmpty());
}

TEST(HtmlPasteHandler, SpansAreCountedAndExpandedWithinBounds) {
    struct Case {
        const char* name;
        const char* html;
        QList<MergeRegion> regions;
        int columns;  // of the first Markdown row
    };
    const QList<Case> cases = {
        {"colspan 3 gives the cell and two empty ones", "<table><tr><td colspan=\"3\" class=\"x\">A</td></tr></table>",
         {{0, 0, 0, 2}}, 3},
        {"colspan 0 is one column", "<table><tr><td colspan=0>A</td><td>B</td></tr></table>", {}, 2},
        {"colspan that is no number is one column", "<table><tr><td colspan='x'>A</td><td>B</td></tr></table>", {}, 2},
        {"colspan 80 stops at 50", "<table><tr><td colspan=80>A</td></tr></table>", {{0, 0, 0, 49}}, 50},
        {"colspan of a million stops at 50", "<table><tr><td colspan=\"1000000\">A</td></tr></table>",
         {{0, 0, 0, 49}}, 50},
        {"rows without their table are one table",
         "<tr><td rowspan=\"2\">A</td><td>B</td></tr><tr><td>C</td></tr>", {{0, 0, 1, 0}}, 2},
        {"the SPAN attributes in capitals", "<TABLE><TR><TD COLSPAN=2>A</TD></TR></TABLE>", {{0, 0, 0, 1}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto regions = HtmlPasteHandler::extractMergedCellsFromHtml(QString::fromUtf8(c.html));
        ASSERT_EQ(regions.size(), 1);
        EXPECT_EQ(regions[0], c.regions);
        const QString firstRow = HtmlPasteHandler::htmlToMarkdown(QString::fromUtf8(c.html)).section(u'\n', 0, 0);
        EXPECT_EQ(firstRow.count(u'|') - 1, c.columns) << firstRow.toStdString();
    }
}

// A range copied from a spreadsheet program: its styles, column widths and
// the fragment comments inside the table, a header over two columns and a
// row label over two rows.
constexpr const char* kSpreadsheetRange = R"html(<html xmlns:o="urn:schemas-microsoft-com:office:office">
<head><meta http-equiv=Content-Type content="text/html; charset=utf-8"><style>
<!--table {mso-displayed-decimal-separator:"\.";}
.xl65 {font-weight:700; text-align:center;}
--></style></head>
<body link="#0563C1" vlink="#954F72">
<table border=0 cellpadding=0 cellspacing=0 width=256 style='border-collapse:collapse;width:192pt'>
<col width=64 span=4 style='width:48pt'>
<!--StartFragment-->
 <tr height=20 style='height:15.0pt'>
  <td rowspan=2 height=40 class=xl65 width=64 style='height:30.0pt;width:48pt'>Region</td>
  <td colspan=2 class=xl65 width=128 style='width:96pt'>Sales</td>
  <td width=64 style='width:48pt'>Total</td>
 </tr>
 <tr height=20 style='height:15.0pt'>
  <td height=20 style='height:15.0pt'>Q1</td>
  <td>Q2</td>
  <td>Sum</td>
 </tr>
 <tr height=20 style='height:15.0pt'>
  <td height=20 style='height:15.0pt'>North</td>
  <td align=right x:num>10</td>
  <td align=right x:num>12</td>
  <td align=right x:num x:fmla="=SUM(B3:C3)">22</td>
 </tr>
<!--EndFragment-->
</table>
</body>
</html>)html";

TEST(HtmlPasteHandler, ASpreadsheetRangeGivesCellsWhereItsRegionsSayTheyAre) {
    const auto regions = HtmlPasteHandler::extractMergedCellsFromHtml(QString::fromUtf8(kSpreadsheetRange));
    ASSERT_EQ(regions.size(), 1);
    EXPECT_EQ(regions[0], (QList<MergeRegion>{{0, 0, 1, 0}, {0, 1, 0, 2}}));
    // The covered places are empty cells, so "Q1" stands under "Sales" as
    // the regions assume, not under "Region".
    EXPECT_EQ(HtmlPasteHandler::htmlToMarkdown(QString::fromUtf8(kSpreadsheetRange)),
              QStringLiteral("| Region | Sales |  | Total |\n| --- | --- | --- | --- |\n|  | Q1 | Q2 | Sum |\n"
                             "| North | 10 | 12 | 22 |"));
}

TEST(HtmlPasteHandler, PictureBytesAndFormatRewrites) {
    EXPECT_TRUE(HtmlPasteHandler::looksLikeImageBytes(QByteArray("\x89PNG\r\n", 6)));
    EXPECT_TRUE(HtmlPasteHandler::looksLikeImageBytes(QByteArray("\xFF\xD8\xFF\xE0", 4)));
    EXPECT_TRUE(HtmlPasteHandler::looksLikeImageBytes("GIF89a"));
    EXPECT_TRUE(HtmlPasteHandler::looksLikeImageBytes("RIFF\1\2\3\4WEBPVP8 "));
    EXPECT_TRUE(HtmlPasteHandler::looksLikeImageBytes("BM6x"));
    EXPECT_TRUE(HtmlPasteHandler::looksLikeImageBytes(QByteArray("II*\0", 4)));
    EXPECT_TRUE(HtmlPasteHandler::looksLikeImageBytes(QByteArray("MM\0*", 4)));
    EXPECT_FALSE(HtmlPasteHandler::looksLikeImageBytes("GIF"));
    EXPECT_FALSE(HtmlPasteHandler::looksLikeImageBytes("RIFF\1\2\3\4WEB"));
    EXPECT_FALSE(HtmlPasteHandler::looksLikeImageBytes(QByteArray("\0\0\0\x1c" "ftypavif", 12)));
    EXPECT_FALSE(HtmlPasteHandler::looksLikeImageBytes("<html>"));

    const QList<std::pair<const char*, const char*>> rewrites = {
        {"https://cdn.e.com/a/f_avif,q_80/p.jpg", "https://cdn.e.com/a/f_jpg,q_80/p.jpg"},
        {"https://e.com/p?format=AVIF&w=3", "https://e.com/p?format=jpg&w=3"},
        {"https://e.com/p?w=3&fm=heic", "https://e.com/p?w=3&fm=jpg"},
        {"https://e.com/p?output=heif", "https://e.com/p?output=jpg"},
        {"https://e.com/p?format=avifx", nullptr},
        {"https://e.com/p.png?format=png", nullptr},
    };
    for (const auto& [from, to] : rewrites) {
        const auto got = HtmlPasteHandler::rewriteUnsupportedFormatUrl(QUrl(QString::fromLatin1(from)));
        if (!to) {
            EXPECT_FALSE(got.has_value()) << from;
        } else {
            EXPECT_EQ(got.value_or(QUrl()).toString(), QString::fromLatin1(to)) << from;
        }
    }
}

class HtmlHandle : public ::testing::Test {
protected:
    void SetUp() override {
        auto c = std::make_unique<MemoryClipboard>();
        clip = c.get();
        Clipboard::setInstance(std::move(c));
    }
    void TearDown() override { Clipboard::setInstance(nullptr); }

    paste::PasteResult run(const QString& html, bool realDownloads = false) {
        clip->setText(QStringLiteral("text"));
        clip->setData(QStringLiteral("text/html"), html.toUtf8());
        paste::PasteContext ctx;
        ctx.markdownToNodes = [this](const QString& md) {
            doc_codec::MarkdownReadContext rc;
            rc.nid = [this] { return QStringLiteral("n%1").arg(++seq); };
            return doc_codec::markdownToParagraphNodes(md, rc);
        };
        ctx.readBlocks = [this](const Json& doc) {
            doc_codec::BlockReadContext rc;
            rc.nid = [this] { return QStringLiteral("r%1").arg(++seq); };
            rc.markdownToNodes = [this](const QString& md) {
                doc_codec::MarkdownReadContext mc;
                mc.nid = [this] { return QStringLiteral("n%1").arg(++seq); };
                return doc_codec::markdownToParagraphNodes(md, mc);
            };
            return doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(
                Json{{"payload_kind", "blocks_v1_sub"}, {"doc", doc}}, rc, false);
        };
        if (!realDownloads) {
            ctx.download = [this](QUrl url) -> QCoro::Task<std::optional<QByteArray>> {
                downloads << url.toString();
                co_return url.path().endsWith(u"ok.png") ? std::optional(QByteArray("\x89PNG....", 8)) : std::nullopt;
            };
        }
        ctx.limits.response = std::chrono::milliseconds(400);
        ctx.limits.maxBytes = 10'000;
        ctx.importAttachment = [this](QString path) -> QCoro::Task<std::optional<QString>> {
            importedPaths << path;
            QFile file(path);
            importedBytes << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            co_return QStringLiteral("att://") + QFileInfo(path).fileName();
        };
        return coro::waitFor(HtmlPasteHandler::handle(Clipboard::instance(), std::move(ctx)));
    }

    MemoryClipboard* clip = nullptr;
    int seq = 0;
    QStringList downloads;
    QStringList importedPaths;
    QList<QByteArray> importedBytes;
};

TEST_F(HtmlHandle, NetworkPicturesAreStoredOrBecomeLinks) {
    const auto result = run("<p><img src=\"https://e.com/ok.png\" alt=\"a\"></p><p><img src=\"https://e.com/gone.png\"></p>");
    ASSERT_TRUE(result.success);
    EXPECT_EQ(downloads.size(), 2);
    ASSERT_EQ(importedPaths.size(), 1);
    EXPECT_FALSE(QFile::exists(importedPaths[0])) << "the temporary file goes after the import";
    QStringList seen;
    for (const auto& n : result.nodes) {
        if (const auto* i = docedit::nodeAs<docedit::ImageNode>(n)) seen << QStringLiteral("image ") + i->imageUrl();
        else if (const auto* t = docedit::asText(n)) seen << t->text().text();
    }
    EXPECT_TRUE(seen.contains("image att://ok.png")) << seen.join(QLatin1Char(0x7c)).toStdString();
    EXPECT_TRUE(std::any_of(seen.cbegin(), seen.cend(), [](const QString& s) {
        return !s.startsWith(u"image") && s.contains(u"https://e.com/gone.png");
    })) << "a picture that cannot be stored stays a link";
}

TEST_F(HtmlHandle, SpreadsheetTableKeepsItsMergedCells) {
    const auto result = run("<table><tr><td colspan=2>Head</td></tr><tr><td>1</td><td>2</td></tr></table>");
    ASSERT_TRUE(result.success);
    const docedit::NodePtr tableNode = result.nodes.value(0);
    const auto* table = docedit::nodeAs<table::QVTableNode>(tableNode);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(json::dumpString(table->tableMetadata()["mergedCells"]),
              R"([{"startRow":0,"startCol":0,"endRow":0,"endCol":1}])");
}

TEST_F(HtmlHandle, HtmlNestedAHundredThousandDeepIsPastedWithItsText) {
    for (const auto& [open, close] : {std::pair{"<ul><li>", "</li></ul>"}, std::pair{"<blockquote>", "</blockquote>"},
                                      std::pair{"<div>", "</div>"}}) {
        SCOPED_TRACE(open);
        const auto result = run(nested(open, close, 100'000, "deep words"));
        ASSERT_TRUE(result.success) << result.error.toStdString();
        EXPECT_TRUE(std::any_of(result.nodes.cbegin(), result.nodes.cend(), [](const docedit::NodePtr& n) {
            const auto* t = docedit::asText(n);
            return t && t->text().text().contains(QStringLiteral("deep words"));
        }));
    }
}

TEST_F(HtmlHandle, NothingToReadIsASkip) {
    EXPECT_EQ(run("<p>   </p>").toString(), QStringLiteral("PasteResult.skip()"));
    clip->setText("only text");
    clip->setData(QStringLiteral("text/html"), QByteArray());
    EXPECT_EQ(coro::waitFor(HtmlPasteHandler::handle(Clipboard::instance(), {})).toString(),
              QStringLiteral("PasteResult.skip()"));
}

// What the Markdown of every picture became, in document order (the caption
// paragraph after a picture, one of `captions`, left out).
QStringList pictureForms(const paste::PasteResult& result, const QStringList& captions) {
    QStringList out;
    bool afterImage = false;
    for (const auto& n : result.nodes) {
        const auto* i = docedit::nodeAs<docedit::ImageNode>(n);
        if (i) out << QStringLiteral("image ") + i->imageUrl();
        else if (const auto* t = docedit::asText(n); t && !(afterImage && captions.contains(t->text().text())))
            out << t->text().text();
        afterImage = i != nullptr;
    }
    return out;
}

TEST_F(HtmlHandle, PicturesFromAServerAreStoredOnlyWhenTheyArePictures) {
    LoopbackHttpServer server;
    const QByteArray png("\x89PNG\r\n\x1a\nbody", 12);
    const QByteArray jpg("\xFF\xD8\xFF\xE0jfif", 8);
    const QByteArray avif("\0\0\0\x1c" "ftypavif", 12);
    using S = LoopbackHttpServer;
    server.answers["/img/cat.png"] = S::reply("200 OK", png, "Content-Type: image/png\r\n");
    server.answers["/img/noext"] = S::reply("200 OK", png);
    server.answers["/img/..%2F..%2Fescape"] = S::reply("200 OK", png);
    server.answers["/gone.png"] = S::reply("404 Not Found", "no");
    server.answers["/p?format=avif"] = S::reply("200 OK", avif, "Content-Type: image/avif\r\n");
    server.answers["/p?format=jpg"] = S::reply("200 OK", jpg, "Content-Type: image/jpeg\r\n");
    server.answers["/q?format=avif"] = S::reply("200 OK", avif);
    server.answers["/q?format=jpg"] = S::reply("200 OK", avif);
    server.answers["/page.png"] = S::reply("200 OK", "<html>not a picture</html>", "Content-Type: text/html\r\n");
    server.answers["/huge.png"] = S::reply("200 OK", png + QByteArray(20'000, 'x'));
    server.answers["/to-file.png"] = S::reply("302 Found", "", "Location: file:///etc/passwd\r\n");
    // "/slow.png" has no answer: the server never replies.
    const auto at = [&server](const char* path) { return server.url(path).toString(); };
    const QString html =
        QStringLiteral("<p><img alt=\"cat\" src=\"%1\"></p><p><img src=\"%2\"></p><p><img src=\"%3\"></p>"
                       "<p><img src=\"%4\"></p><p><img alt=\"re\" src=\"%5\"></p><p><img alt=\"av\" src=\"%6\"></p>"
                       "<p><img alt=\"page\" src=\"%7\"></p><p><img alt=\"huge\" src=\"%8\"></p>"
                       "<p><img alt=\"file\" src=\"%9\"></p>")
            .arg(at("/img/cat.png"), at("/img/noext"), at("/img/..%2F..%2Fescape"), at("/gone.png"),
                 at("/p?format=avif"), at("/q?format=avif"), at("/page.png"), at("/huge.png"), at("/to-file.png")) +
        QStringLiteral("<p><img alt=\"slow\" src=\"%1\"></p><p><img alt=\"inline\" src=\"data:image/png;base64,iVBO\"></p>"
                       "<p><a href=\"https://e.com/\"><img alt=\"linked\" src=\"%2\"></a></p>")
            .arg(at("/slow.png"), at("/img/cat.png"));
    const auto result = run(html, true);
    ASSERT_TRUE(result.success) << result.toString().toStdString();
    const QStringList forms = pictureForms(result, {"cat", "re", "inline", "linked"});
    const QStringList expected = {
        QStringLiteral("image att://cat.png"),
        // No extension, or a segment that decodes to a path: a made-up name.
        QStringLiteral("image att://image_*.png"),
        QStringLiteral("image att://image_*.png"),
        at("/gone.png"),
        QStringLiteral("image att://image_*.png"),
        QStringLiteral("av"),
        QStringLiteral("page"),
        QStringLiteral("huge"),
        QStringLiteral("file"),
        QStringLiteral("slow"),
        QStringLiteral("image data:image/png;base64,iVBO"),
        QStringLiteral("image att://cat.png"),
    };
    ASSERT_EQ(forms.size(), expected.size()) << forms.join(u'|').toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(
            expected[i], QRegularExpression::UnanchoredWildcardConversion));
        EXPECT_TRUE(forms[i].contains(pattern)) << forms[i].toStdString() << " is not like " << expected[i].toStdString();
    }
    // A picture that was not stored keeps a link to where it was.
    for (int i : {5, 6, 7, 8, 9}) EXPECT_FALSE(forms[i].startsWith(u"image")) << forms[i].toStdString();

    ASSERT_EQ(importedPaths.size(), 5);
    EXPECT_EQ(importedBytes.count(png), 4) << "the stored pictures are the bodies the server sent";
    EXPECT_TRUE(importedBytes.contains(jpg)) << "the AVIF picture was asked for again as JPEG";
    for (const QString& path : importedPaths) {
        EXPECT_TRUE(QFileInfo(path).absolutePath().section(u'/', -1).startsWith(u"qv_html_paste_")) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath())) << "temporary folder left: " << path.toStdString();
    }
    for (const QByteArray& head : server.heads) {
        EXPECT_TRUE(head.contains("\r\nUser-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64)")) << head.constData();
        EXPECT_TRUE(head.contains("\r\nAccept: image/*, */*")) << head.constData();
        EXPECT_TRUE(head.contains("\r\nReferer: http://127.0.0.1/")) << head.constData();
    }
}

TEST_F(HtmlHandle, RegionsGoToTheTableTheyCameFromAndOnlyWhereTheyFit) {
    const auto result = run(
        "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"
        "<p>between</p>"
        "<table><tr><td rowspan=5>tall</td><td>x</td></tr><tr><td>y</td></tr>"
        "<tr><td colspan=2>wide</td></tr></table>");
    ASSERT_TRUE(result.success);
    QList<const table::QVTableNode*> tables;
    for (const auto& n : result.nodes)
        if (const auto* t = docedit::nodeAs<table::QVTableNode>(n)) tables << t;
    ASSERT_EQ(tables.size(), 2);
    EXPECT_FALSE(tables[0]->tableMetadata().contains("mergedCells"));
    // The row span runs past the table's three rows: it is cut at its end,
    // as a browser shows it.
    EXPECT_EQ(json::dumpString(tables[1]->tableMetadata()["mergedCells"]),
              R"([{"startRow":0,"startCol":0,"endRow":2,"endCol":0},{"startRow":2,"startCol":1,"endRow":2,"endCol":2}])");
}

}  // namespace html_paste_handler_test
