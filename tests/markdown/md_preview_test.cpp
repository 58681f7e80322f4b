// The preview's reading of Markdown: the app's own forms against code spans,
// emphasis and links, equation numbers, pictures, find marks, colours, and
// the GitHub part against cmark-gfm's own XML.
#include "markdown/gfm_parser.h"
#include "markdown/md_preview.h"

#include "support/helpers.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QXmlStreamReader>
#include <gtest/gtest.h>

namespace md_preview_test {

std::vector<MdNode> previewTree(const QString& text) {
    gfm::ParseOptions o;
    o.blockSyntaxes = true;
    o.preview = true;
    return gfm::parse(text, o);
}

// Inline elements of the first paragraph as "tag:text" (attributes after "|").
QStringList inlineFacts(const QString& text) {
    QStringList out;
    const std::vector<MdNode> tree = previewTree(text);
    if (tree.empty()) return out;
    std::function<void(const MdNode&)> walk = [&](const MdNode& n) {
        if (n.isText) return;
        if (n.is("tex-inline") || n.is("mark") || n.is("code") || n.is("em") || n.is("a"))
            out << n.tag + u':' + n.textContent();
        if (n.is("wiki-link"))
            out << QStringLiteral("wiki:%1|%2|%3").arg(n.textContent(), *n.attr(QStringLiteral("href")),
                                                       *n.attr(QStringLiteral("title")));
        if (n.is("tessiknotes-img"))
            out << QStringLiteral("img:%1|%2").arg(*n.attr(QStringLiteral("alt")), *n.attr(QStringLiteral("src")));
        for (const MdNode& c : n.children) walk(c);
    };
    walk(tree.front());
    return out;
}

TEST(MarkdownPreviewSyntax, OwnFormsMeetCodeEmphasisAndLinks) {
    struct Case {
        const char* source;
        QStringList facts;
    };
    const Case cases[] = {
        {"\\$5 and \\$6", {}},
        {"$x$ and \\(y\\)", {"tex-inline:x", "tex-inline:y"}},
        {"`$x$` ==`a`==", {"code:$x$", "mark:`a`"}},
        {"*a ==b== c*", {"em:a b c", "mark:b"}},
        {"==hit== and ==", {"mark:hit"}},
        {"Title\n=====", {}},
        {"[[Note|Shown text]]", {"wiki:Shown text|Note|Shown text"}},
        {"[[A|b|c]]", {"wiki:b|c|A|b|c"}},
        {"[[ Note ]]", {"wiki: Note | Note | Note "}},
        {"`[[A]]` [link](https://x.test)", {"code:[[A]]", "a:link"}},
        {"![photo;320](att://abc) after", {"img:photo;320|att://abc"}},
        {"![a] (att://b c)", {"img:a|att://b c"}},
        {"[![x](att://p)](https://y.test)", {"a:", "img:x|att://p"}},
    };
    for (const Case& c : cases) EXPECT_EQ(inlineFacts(QString::fromUtf8(c.source)), c.facts) << c.source;
}

// Top-level blocks as their kind and text.
QStringList blockFacts(const QString& text) {
    mdpreview::TexNumbering numbering;
    QStringList out;
    using K = mdpreview::Block::Kind;
    for (const mdpreview::Block& b : mdpreview::render(text, {}, numbering)) {
        switch (b.kind) {
        case K::rich: out << QStringLiteral("rich"); break;
        case K::texBlock: out << QStringLiteral("tex %1 %2").arg(b.text.trimmed(), b.label); break;
        case K::code: out << QStringLiteral("code ") + b.text; break;
        case K::details: out << QStringLiteral("details %1").arg(b.text); break;
        case K::image: out << QStringLiteral("image ") + b.image.resourceId; break;
        case K::placeholder: out << QStringLiteral("card ") + b.text; break;
        case K::rule: out << QStringLiteral("rule"); break;
        }
    }
    return out;
}

TEST(MarkdownPreviewSyntax, BlocksNumberingSectionsAndPictures) {
    struct Case {
        const char* source;
        QStringList facts;
    };
    const Case cases[] = {
        {"$$\na\n$$\n\n$$\nb \\tag{A}\n$$\n\n\\[\nc\n\\]\n\n$$\nd\\tag*{B}\n$$\n\n$$\ne \\notag\n$$",
         {"tex a (1)", "tex b (A)", "tex c (2)", "tex d B", "tex e "}},
        // An unclosed block runs to the end, "\]" inside it.
        {"$$\na\n\\]\nmore", {"tex a\n\\]\nmore (1)"}},
        {"$$x$$", {"rich"}},
        {"<details>\n<summary>More</summary>\nbody\n</details>\nafter", {"details More", "rich"}},
        {"<DETAILS> dropped\nbody only\n</details>", {"details 点击展开详情"}},
        {"```\n$$\n==a==\n```", {"code $$\n==a=="}},
        {"text ![cap](att://pic) tail\n\n![w](https://x.test/a.png)\n\n![r][ref]\n\n[ref]: https://x.test/r.png",
         {"rich", "image pic", "rich", "card r"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(blockFacts(QString::fromUtf8(c.source)), c.facts) << c.source;
}

TEST(MarkdownPreviewSyntax, PrintKeepsMarksLinksAndPicturesAsText) {
    mdpreview::TexNumbering numbering;
    const std::vector<mdpreview::Block> blocks = mdpreview::render(
        QStringLiteral("==mark== [[Target]] $x$\n\n$$\ny\n$$\n\n<details>\nz\n</details>"), {}, numbering,
        mdpreview::Dialect::print);
    ASSERT_EQ(blocks.size(), 1u);
    const QString html = blocks.front().html;
    EXPECT_TRUE(html.contains(QStringLiteral("==mark==")));
    EXPECT_TRUE(html.contains(QStringLiteral("[[Target]]")));
    EXPECT_TRUE(html.contains(QStringLiteral("image://mdtex/i/")));
    EXPECT_TRUE(html.contains(QStringLiteral("image://mdtex/d/")));
    EXPECT_TRUE(html.contains(QStringLiteral("(1)")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;details&gt;")));
}

TEST(MarkdownPreviewSyntax, RawHtmlIsShownNeverInterpreted) {
    mdpreview::TexNumbering numbering;
    const std::vector<mdpreview::Block> blocks =
        mdpreview::render(QStringLiteral("<img src=\"https://x.test/t.png\" onerror=\"x\"> and <b>b</b>"), {}, numbering);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks.front().html.contains(QStringLiteral("<img src=\"https")));
    EXPECT_TRUE(blocks.front().html.contains(QStringLiteral("&lt;b&gt;")));
}

TEST(MarkdownPreviewImage, CaptionWidthAlignmentAndSource) {
    using A = mdpreview::ImageAlign;
    struct Case {
        const char* src;
        const char* alt;
        bool shown;
        const char* id;
        const char* caption;
        std::optional<double> width;
        A align;
    };
    const Case cases[] = {
        {"att://abc", "photo", true, "abc", "photo", std::nullopt, A::start},
        {"att://abc", "photo;320;align=center", true, "abc", "photo", 320, A::center},
        {"att://abc", "320", true, "abc", "320", std::nullopt, A::start},
        {"attachment:abc", "a；b；align=RIGHT", true, "abc", "a;b", std::nullopt, A::end},
        {"att://a%20b.png", "x;10;12.5;align=left", true, "a b.png", "x", 12.5, A::start},
        {"qv://asset/clip%201.png", ";400", true, "clip 1.png", "", 400, A::start},
        {"https://x.test/a.png", "web", false, "", "", std::nullopt, A::start},
        {"/home/u/a.png", "file", false, "", "", std::nullopt, A::start},
        {"data:image/png;base64,AAAA", "data", false, "", "", std::nullopt, A::start},
    };
    for (const Case& c : cases) {
        const mdpreview::PreviewImage s =
            mdpreview::readImage(QString::fromUtf8(c.src), QString::fromUtf8(c.alt));
        EXPECT_EQ(s.shown, c.shown) << c.src;
        if (!c.shown) continue;
        EXPECT_EQ(s.resourceId, QString::fromUtf8(c.id)) << c.src;
        EXPECT_EQ(s.caption, QString::fromUtf8(c.caption)) << c.alt;
        EXPECT_EQ(s.width, c.width) << c.alt;
        EXPECT_EQ(s.align, c.align) << c.alt;
    }
    EXPECT_EQ(mdpreview::noteIdFromFileName(QStringLiteral("/v/notes/daily.md.enc")), QStringLiteral("daily"));
    EXPECT_EQ(mdpreview::noteIdFromFileName(QStringLiteral("/v/notes/daily.json")), QString());
}

TEST(MarkdownPreviewLook, ParseHexAndFindMarks) {
    EXPECT_EQ(mdpreview::parseHex(QString()), QColor(0, 0, 0));
    EXPECT_EQ(mdpreview::parseHex(QStringLiteral("zz")), QColor(0, 0, 0));
    EXPECT_EQ(mdpreview::parseHex(QStringLiteral("#336699")), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(mdpreview::parseHex(QStringLiteral("336699")), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(mdpreview::parseHex(QStringLiteral("80336699")), QColor(0x33, 0x66, 0x99, 0x80));
    EXPECT_EQ(mdpreview::parseHex(QStringLiteral("#80336699")), QColor(0x33, 0x66, 0x99, 0x80));

    EXPECT_EQ(mdpreview::wrapMarkOutsideCode(QStringLiteral("`hit` hit HIT"), QStringLiteral(" hit ")),
              QStringLiteral("`hit` ==hit== ==HIT=="));
    EXPECT_EQ(mdpreview::wrapMarkOutsideCode(QStringLiteral("a.b\n```\na.b\n```\na.b"), QStringLiteral(".")),
              QStringLiteral("a==.==b\n```\na.b\n```\na==.==b"));
    EXPECT_EQ(mdpreview::wrapMarkOutsideCode(QStringLiteral("x"), QStringLiteral("  ")), QStringLiteral("x"));
}

TEST(MarkdownPreviewLook, FormulaAddressesRoundTrip) {
    const QString tex = QStringLiteral("\\frac{a/b}{c} 中");
    const QString url = mdpreview::texImageUrl(tex, true, 18.4, QColor(10, 20, 30, 200));
    ASSERT_TRUE(url.startsWith(QStringLiteral("image://mdtex/")));
    const std::optional<mdpreview::TexImageRequest> r = mdpreview::parseTexImageId(url.mid(14));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tex, tex);
    EXPECT_TRUE(r->display);
    EXPECT_DOUBLE_EQ(r->fontPx, 18.4);
    EXPECT_EQ(r->color, QColor(10, 20, 30, 200));
    EXPECT_FALSE(mdpreview::parseTexImageId(QStringLiteral("x/1/ff/a")));
    EXPECT_FALSE(mdpreview::parseTexImageId(QStringLiteral("i/99999999/ff/a")));
}

// cmark-gfm's XML top-level kinds against the preview's for plain GFM.
QStringList oracleKinds(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    QStringList out;
    int depth = 0;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (depth == 1) {
                const QString name = r.name().toString();
                if (name == u"heading")
                    out << u'h' + r.attributes().value(QStringLiteral("level")).toString();
                else
                    out << name;
            }
            ++depth;
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return out;
}

QStringList previewKinds(const std::vector<MdNode>& tree) {
    QStringList out;
    for (const MdNode& n : tree) {
        if (n.isText) {
            out << QStringLiteral("html_block");
            continue;
        }
        static const QHash<QString, QString> names{{"p", "paragraph"},      {"blockquote", "block_quote"},
                                                   {"ul", "list"},          {"ol", "list"},
                                                   {"pre", "code_block"},   {"hr", "thematic_break"},
                                                   {"table", "table"},      {"footnote", "footnote_definition"}};
        out << names.value(n.tag, n.tag);
    }
    return out;
}

TEST(MarkdownPreviewSyntax, GithubPartAgreesWithCmarkGfm) {
    QFile f(testSourcePath(QStringLiteral("markdown/fixtures/plain_gfm.md")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray source = f.readAll();
    QProcess p;
    p.start(QStringLiteral("cmark-gfm"), {QStringLiteral("-t"), QStringLiteral("xml"), QStringLiteral("-e"),
                                          QStringLiteral("table"), QStringLiteral("-e"), QStringLiteral("strikethrough"),
                                          QStringLiteral("-e"), QStringLiteral("tasklist"), QStringLiteral("-e"),
                                          QStringLiteral("autolink")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(source);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished());
    const QStringList expected = oracleKinds(p.readAllStandardOutput());
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(previewKinds(previewTree(QString::fromUtf8(source))), expected);
}

}  // namespace md_preview_test
