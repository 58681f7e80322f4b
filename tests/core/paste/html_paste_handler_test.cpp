// Pasted HTML as programs offer it, hand-written: what Markdown it becomes,
// which cells it merges, and the nodes the whole handler gives back.
#include "core/paste/html_paste_handler.h"

#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/markdown_reader.h"
#include "core/table/qv_table_node.h"
#include "platform/clipboard.h"
#include "support/qt_printers.h"
#include "utils/coro.h"

#include <QtCore/QFile>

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

TEST(HtmlPasteHandler, MergeRegionsFollowEarlierSpansPerTable) {
    const auto regions = HtmlPasteHandler::extractMergedCellsFromHtml(
        "<table><tr><td rowspan=2>A</td><td colspan=2>B</td></tr><tr><td>C</td><td>D</td></tr>"
        "<tr><td>E</td><td colspan=2 rowspan=1>F</td></tr></table>"
        "<table><tr><td>x</td></tr></table>");
    ASSERT_EQ(regions.size(), 2);
    EXPECT_EQ(regions[0], (QList<MergeRegion>{{0, 0, 1, 0}, {0, 1, 0, 2}, {2, 1, 2, 2}}));
    EXPECT_TRUE(regions[1].isEmpty());
}

class HtmlHandle : public ::testing::Test {
protected:
    void SetUp() override {
        auto c = std::make_unique<MemoryClipboard>();
        clip = c.get();
        Clipboard::setInstance(std::move(c));
    }
    void TearDown() override { Clipboard::setInstance(nullptr); }

    paste::PasteResult run(const QString& html) {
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
            return doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(
                Json{{"payload_kind", "blocks_v1_sub"}, {"doc", doc}}, rc, false);
        };
        ctx.download = [this](QUrl url) -> QCoro::Task<std::optional<QByteArray>> {
            downloads << url.toString();
            co_return url.path().endsWith(u"ok.png") ? std::optional(QByteArray("PNG")) : std::nullopt;
        };
        ctx.importAttachment = [this](QString path) -> QCoro::Task<std::optional<QString>> {
            importedPaths << path;
            co_return QStringLiteral("att://stored.png");
        };
        return coro::waitFor(HtmlPasteHandler::handle(Clipboard::instance(), std::move(ctx)));
    }

    MemoryClipboard* clip = nullptr;
    int seq = 0;
    QStringList downloads;
    QStringList importedPaths;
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
    EXPECT_TRUE(seen.contains("image att://stored.png")) << seen.join(QLatin1Char(0x7c)).toStdString();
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

TEST_F(HtmlHandle, NothingToReadIsAFailure) {
    EXPECT_FALSE(run("<p>   </p>").success);
    clip->setText("only text");
    EXPECT_FALSE(coro::waitFor(HtmlPasteHandler::handle(Clipboard::instance(), {})).success);
}

}  // namespace html_paste_handler_test
