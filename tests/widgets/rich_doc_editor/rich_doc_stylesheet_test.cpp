// The editor's block rules, their merge, the inline styler and colour parsing.
#include "core/doc_editor/document.h"
#include "editor_state_fixture.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"

#include <gtest/gtest.h>

namespace rich_doc_stylesheet_test {

using namespace docedit;

namespace {

// S 16, L 1.5, so R = 24.
class StylesheetTest : public ::testing::Test {
protected:
    RichDocStylesheet sheet(const std::function<void(RichDocStyleInputs&)>& adjust = {}) {
        RichDocStyleInputs in;
        in.runtimeFontSize = 16;
        in.lineHeight = 1.5;
        in.fontFamily = QStringLiteral("Serif Family");
        in.fontColorHex = QStringLiteral("#336699");
        in.paperColorHex = QStringLiteral("FFFFFF");
        in.lined = [this] { return lined; };
        in.titleExists = [this](const QString& t) { return titles.contains(t); };
        in.linkColor = [] { return QColor(0x11, 0x22, 0xCC); };
        if (adjust) adjust(in);
        return RichDocStylesheet(std::move(in));
    }
    // The style of the first node, followed by a plain paragraph unless last.
    RichBlockStyle styleOf(const NodePtr& node, bool last = false) {
        Document doc;
        doc.insertNodeAt(0, node);
        if (!last) doc.insertNodeAt(1, std::make_shared<ParagraphNode>(QStringLiteral("after"), AttributedText()));
        return sheet().blockStyle(doc, 0);
    }
    static NodePtr para(const QString& text, Metadata meta = {}) {
        return std::make_shared<ParagraphNode>(QStringLiteral("n"), AttributedText(text), std::move(meta));
    }
    static NodePtr spanned(const QString& text, const QString& id, int start, int end) {
        AttributedText t(text);
        t.addAttribution(named(id), start, end);
        return std::make_shared<ParagraphNode>(QStringLiteral("n"), t);
    }
    static AttributionList attrs(std::initializer_list<AttributionPtr> list) { return AttributionList(list); }

    bool lined = false;
    QSet<QString> titles;
};

struct PaddingCase {
    const char* name;
    std::function<NodePtr()> node;
    bool last;
    bool lined;
    QMarginsF padding;  // left, top, right, bottom
    double maxWidth;
};

}  // namespace

TEST_F(StylesheetTest, BlockPaddingsAndWidthsFollowTheRulesAndTheirMerge) {
    const double inf = RichBlockStyle::kUnbounded;
    const QString fullWidthH2 = QString(2, QChar(0xFF03)) + QStringLiteral(" Title");
    const PaddingCase cases[] = {
        {"plain paragraph", [] { return para(QStringLiteral("text")); }, false, false, {0, 6, 0, 0}, inf},
        {"plain paragraph lined", [] { return para(QStringLiteral("text")); }, false, true, {0, 0, 0, 0}, inf},
        {"last paragraph", [] { return para(QStringLiteral("text")); }, true, false, {0, 6, 0, 96}, inf},
        {"heading 1", [] { return para(QStringLiteral("T"), {{QStringLiteral("qvHeadingLevel"), 1}}); }, false, false,
         {0, 48, 0, 12}, inf},
        {"heading 1 lined", [] { return para(QStringLiteral("T"), {{QStringLiteral("qvHeadingLevel"), 1}}); }, false,
         true, {0, 72, 0, 0}, inf},
        {"heading 1 last", [] { return para(QStringLiteral("T"), {{QStringLiteral("qvHeadingLevel"), 1}}); }, true, false,
         {0, 48, 0, 12}, inf},
        {"heading by full-width prefix", [fullWidthH2] { return para(fullWidthH2); }, false, false, {0, 48, 0, 12}, inf},
        {"level 7 is no heading",
         [] { return para(QString(7, QChar(0xFF03)) + QStringLiteral(" x"), {{QStringLiteral("qvHeadingLevel"), 7}}); },
         false, false, {0, 6, 0, 0}, inf},
        {"level as text falls back to the prefix",
         [fullWidthH2] { return para(fullWidthH2, {{QStringLiteral("qvHeadingLevel"), QStringLiteral("4")}}); }, false,
         false, {0, 48, 0, 12}, inf},
        {"list item", [] { return std::make_shared<ListItemNode>(QStringLiteral("n"), ListItemType::Unordered, AttributedText(QStringLiteral("i"))); },
         false, false, {0, 2, 0, 0}, 640},
        {"code fence", [] { return para(QStringLiteral("  ```js")); }, false, false, {16, 10, 16, 10}, inf},
        {"code fence lined", [] { return para(QStringLiteral("```")); }, false, true, {16, 0, 16, 0}, inf},
        {"table line", [] { return para(QStringLiteral("  | a | b |")); }, false, false, {12, 2, 12, 2}, inf},
        {"quote paragraph", [] { return spanned(QStringLiteral("q"), QStringLiteral("blockquote"), 0, 0); }, false, false,
         {12, 24, 7.2, 36}, inf},
        {"quote block", [] { return para(QStringLiteral("q"), {{QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("blockquote")))}}); },
         false, false, {24, 8, 24, 8}, inf},
        {"image last", [] { return std::make_shared<ImageNode>(QStringLiteral("n"), QStringLiteral("att://a")); }, true,
         false, {24, 0, 24, 96}, inf},
        {"image caption", [] { return para(QStringLiteral("c"), {{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")}}); },
         true, false, {0, 0, 0, 0}, inf},
    };
    for (const auto& c : cases) {
        lined = c.lined;
        const RichBlockStyle st = styleOf(c.node(), c.last);
        EXPECT_EQ(st.padding.resolved(), c.padding) << c.name;
        EXPECT_EQ(st.resolvedMaxWidth(), c.maxWidth) << c.name;
    }
}

TEST_F(StylesheetTest, BlockTextStylesAndKeysThatKeepTheFirstValue) {
    const QColor ink = QColor(0x33, 0x66, 0x99);
    const RichBlockStyle quote = styleOf(
        para(QStringLiteral("q"), {{QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("blockquote")))}}));
    EXPECT_EQ(quote.backgroundColor, QVwithOpacity(ink, 0.035));
    EXPECT_EQ(quote.borderRadius, 6);
    ASSERT_TRUE(quote.textStyle);
    EXPECT_EQ(quote.textStyle->color, QVwithOpacity(ink, 0.9));
    EXPECT_EQ(quote.textStyle->weight, 400) << "the default layer's bold is overridden field by field";
    EXPECT_EQ(quote.textStyle->fontSize, 16);

    const RichBlockStyle fence = styleOf(para(QStringLiteral("```")));
    EXPECT_EQ(fence.textStyle->family, QStringLiteral("monospace"));
    EXPECT_DOUBLE_EQ(*fence.textStyle->fontSize, 15.2);
    EXPECT_EQ(fence.textStyle->lineHeight, 1.4);

    const RichBlockStyle lone = styleOf(spanned(QStringLiteral(" $$ "), QStringLiteral("latex_block"), 0, 3));
    EXPECT_EQ(lone.textStyle->color, QVwithOpacity(ink, 0.6));
    const RichBlockStyle formula = styleOf(spanned(QStringLiteral("x^2"), QStringLiteral("latex_block"), 0, 2));
    EXPECT_EQ(formula.textStyle->color, ink);

    const RichBlockStyle centred = styleOf(para(QStringLiteral("c"), {{QStringLiteral("textAlign"), QStringLiteral("center")}}));
    EXPECT_EQ(centred.textAlign, Qt::AlignHCenter) << "a block's own alignment beats the default";
    Document doc;
    doc.insertNodeAt(0, para(QStringLiteral("p")));
    const RichBlockStyle justified =
        sheet([](RichDocStyleInputs& in) { in.textAlign = QStringLiteral("justify"); }).blockStyle(doc, 0);
    EXPECT_EQ(justified.textAlign, Qt::AlignJustify);
}

TEST_F(StylesheetTest, BaseStyleReadsTheSettings) {
    const auto parse = [](const char* text) { return parseHexColor(QString::fromLatin1(text)); };
    EXPECT_EQ(parse("#336699"), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(parse("336699"), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(parse("  #336699 "), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(parse("80336699"), QColor(0x33, 0x66, 0x99, 0x80));
    EXPECT_EQ(parse("not hex"), QColor(Qt::black));

    EXPECT_EQ(colorFromHex(QString()), QColor(Qt::white));
    EXPECT_EQ(colorFromHex(QStringLiteral("##336699")), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(colorFromHex(QStringLiteral("xyz")), QColor(Qt::white));
    EXPECT_EQ(colorFromHex(QString(), Qt::red), QColor(Qt::red));
    EXPECT_EQ(colorFromHex(QStringLiteral("#1234"), Qt::red), QColor(Qt::white)) << "another length";
    EXPECT_EQ(colorFromHex(QStringLiteral("#GGGGGG"), Qt::red), QColor(Qt::red));
    EXPECT_EQ(inkColorFor(QStringLiteral("#202020"), {}), QColor(Qt::white));
    EXPECT_EQ(inkColorFor(QStringLiteral("#F0F0F0"), {}), QColor(Qt::black));
    EXPECT_EQ(inkColorFor({}, QStringLiteral("#112233")), QColor(0x11, 0x22, 0x33));
    // The configured text colour stays while it reads on the paper.
    const struct {
        const char* paper;
        const char* font;
        const char* shown;
    } readable[] = {
        {"#EFF3E8", "#2A3420", "#2A3420"},  // the default pair
        {"#FFFFFF", "#999999", "#999999"},  // a light grey the user chose still reads
        {"#1E1E1E", "#2A3420", "#FFFFFF"},  // dark paper, the dark default kept: unreadable
        {"#1E1E1E", "#333333", "#FFFFFF"},
        {"#1E1E1E", "#E0E0E0", "#E0E0E0"},
        {"#F5F5F5", "#FAFAFA", "#000000"},  // light on light
        {"#1E1E1E", "", "#FFFFFF"},
        {"", "#333333", "#333333"},  // no paper: nothing to read it against
    };
    for (const auto& c : readable) {
        EXPECT_EQ(readableFontColorHex(QString::fromLatin1(c.paper), QString::fromLatin1(c.font)), QString::fromLatin1(c.shown))
            << c.paper << " " << c.font;
    }

    const RichDocStylesheet plain = sheet([](RichDocStyleInputs& in) {
        in.fontFamily = QStringLiteral("   ");
        in.ligature = false;
    });
    EXPECT_EQ(plain.baseStyle().family, QString()) << "a blank family gives none";
    EXPECT_EQ(plain.baseStyle().familyFallback, QStringList{QStringLiteral("tessiknotesSans")});
    EXPECT_EQ(plain.baseStyle().features,
              (QMap<QString, int>{{QStringLiteral("liga"), 0}, {QStringLiteral("calt"), 0}}));
}

TEST_F(StylesheetTest, InlineStylerSteps) {
    const RichDocStylesheet s = sheet();
    const RichTextStyle block = s.baseStyle();
    const QColor link(0x11, 0x22, 0xCC);

    const auto math = s.styleRun(attrs({named(QStringLiteral("math_inline")), std::make_shared<LinkAttribution>(QStringLiteral("https://x"))}), block);
    EXPECT_EQ(math.color->alpha(), 0);
    EXPECT_FALSE(math.underline) << "the link step does not apply";

    titles = {QStringLiteral("note"), QStringLiteral("#tag")};
    const auto heading = s.styleRun(attrs({std::make_shared<WikiLinkAttribution>(QStringLiteral("Note#Part"))}), block);
    EXPECT_EQ(heading.decorationStyle, Qt::SolidLine);
    EXPECT_EQ(heading.decorationColor, QVwithOpacity(link, 0.5));
    EXPECT_EQ(heading.weight, 500);
    const auto hashFirst = s.styleRun(attrs({std::make_shared<WikiLinkAttribution>(QStringLiteral("#Tag"))}), block);
    EXPECT_EQ(hashFirst.decorationStyle, Qt::SolidLine) << "a leading # is looked up whole";
    const auto missing = s.styleRun(attrs({std::make_shared<WikiLinkAttribution>(QStringLiteral("Nowhere"))}), block);
    EXPECT_EQ(missing.decorationStyle, Qt::DashLine);
    EXPECT_EQ(missing.decorationColor, QVwithOpacity(link, 0.35));

    const auto coloured = s.styleRun(attrs({std::make_shared<LinkAttribution>(QStringLiteral("https://x")),
                                            std::make_shared<QvTextColorAttribution>(QStringLiteral("E53935"))}), block);
    EXPECT_EQ(coloured.color, QColor(0xE5, 0x39, 0x35));
    EXPECT_EQ(coloured.decorationColor, QVwithOpacity(link, 0.5));

    // A colour that is not six hex digits is left out; the run is still styled.
    const auto bad = s.styleRun(attrs({std::make_shared<QvTextColorAttribution>(QStringLiteral("red")),
                                       std::make_shared<QvHighlightAttribution>(QStringLiteral("#12")), named(attr::kBold)}), block);
    EXPECT_EQ(bad.color, block.color);
    EXPECT_FALSE(bad.background);
    EXPECT_EQ(bad.weight, 700);

    EXPECT_TRUE(s.styleRun(attrs({std::make_shared<WikiSyntaxAttribution>()}), block).collapsed);
    EXPECT_TRUE(s.styleRun(attrs({named(QStringLiteral("inline_code_marker"))}), block).collapsed);
    EXPECT_EQ(s.styleRun(attrs({named(QStringLiteral("_qv_italic_trailing"))}), block).letterSpacing, 4);
    const auto sized = s.styleRun(attrs({std::make_shared<QvFontSizeAttribution>(1.5)}), block);
    EXPECT_EQ(sized.fontSize, 24);
}

TEST_F(StylesheetTest, HeadingRunsFollowLinedPaper) {
    const RichDocStylesheet s = sheet();
    const auto h1 = s.styleRun(attrs({named(QStringLiteral("h1_body"))}), s.baseStyle());
    EXPECT_EQ(h1.fontSize, 32);
    EXPECT_EQ(h1.lineHeight, 1.25);
    EXPECT_EQ(h1.weight, 800);
    EXPECT_DOUBLE_EQ(*h1.letterSpacing, -0.64);
    lined = true;  // read live, no rebuild
    EXPECT_EQ(s.styleRun(attrs({named(QStringLiteral("h1_body"))}), s.baseStyle()).lineHeight, 0.75);
    EXPECT_EQ(s.styleRun(attrs({named(QStringLiteral("h6_body"))}), s.baseStyle()).lineHeight, 1.5);
    EXPECT_DOUBLE_EQ(s.headingSizeForLevel(2), 28.8);
    EXPECT_EQ(s.headingSizeForLevel(6), 16);
}

class EditorStylesheetStateTest : public editor_state_fixture::EditorStateTest {};

TEST_F(EditorStylesheetStateTest, StylesheetIsRebuiltOnlyForItsSevenValues) {
    auto& s = make([](RichDocEditorParams& p) {
        p.fontColorHex = QStringLiteral("#222222");
        p.existingNoteTitles = {QStringLiteral("Known")};
    });
    s.initState();
    s.styles().getOrBuildStylesheet();
    const int builds = s.styles().stylesheetBuilds();
    RichDocEditorParams p = s.params();
    p.lined = !p.lined;
    s.updateParams(p);
    s.styles().getOrBuildStylesheet();
    EXPECT_EQ(s.styles().stylesheetBuilds(), builds);
    p.fontColorHex = QStringLiteral("#444444");
    s.updateParams(p);
    s.styles().getOrBuildStylesheet();
    EXPECT_EQ(s.styles().stylesheetBuilds(), builds + 1);

    // The editor's own styler: plain runs take the ink, missing notes fade,
    // a text colour never does.
    const RichTextStyle plain = s.styles().styleRunForSurface({}, RichTextStyle{.color = QColor(Qt::red)});
    EXPECT_EQ(plain.color, QColor(0x44, 0x44, 0x44));
    const RichTextStyle base{.color = QColor(0, 0, 255)};
    const auto missing = s.styles().styleRunForSurface({std::make_shared<WikiLinkAttribution>(QStringLiteral("Gone"))}, base);
    EXPECT_EQ(missing.color->alpha(), qRound(255 * 0.65));
    const auto known = s.styles().styleRunForSurface({std::make_shared<WikiLinkAttribution>(QStringLiteral("known#x"))}, base);
    EXPECT_EQ(known.color->alpha(), 255);
    const auto coloured = s.styles().styleRunForSurface({std::make_shared<WikiLinkAttribution>(QStringLiteral("Gone")),
                                                std::make_shared<QvTextColorAttribution>(QStringLiteral("00FF00"))}, base);
    EXPECT_EQ(coloured.color->alpha(), 255);
    EXPECT_TRUE(s.styles().styleRunForSurface({std::make_shared<WikiSyntaxAttribution>()}, base).collapsed);

    const EditorTypography t = s.styles().typography();
    EXPECT_DOUBLE_EQ(t.ruleUnitPx, s.styles().runtimeFontSize() * s.params().lineHeight);
    EXPECT_EQ(t.inkColor, QColor(0x44, 0x44, 0x44));
    EXPECT_EQ(t.lined, s.params().lined);
}

}  // namespace rich_doc_stylesheet_test
