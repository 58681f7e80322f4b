#include "export/layout/page_layout_engine.h"
#include "export/theme/block_style_map.h"
#include "export/theme/export_theme_options.h"

#include <gtest/gtest.h>

TEST(BlockStyleMapTest, SizesFollowTheBaseAtTheEditorsRatios) {
    const BlockStyleMap s = BlockStyleMap::fromTheme(ExportTheme::professional());
    EXPECT_DOUBLE_EQ(s.text.fontSize, 11);
    EXPECT_DOUBLE_EQ(s.text.lineHeight, 1.45);
    EXPECT_DOUBLE_EQ(s.text.marginBottom, 11);
    EXPECT_FALSE(s.text.firstLineIndent);
    EXPECT_DOUBLE_EQ(s.headings.level(1).fontSize, 22);
    EXPECT_DOUBLE_EQ(s.headings.level(1).marginTop, 1.636 * 11);
    EXPECT_DOUBLE_EQ(s.headings.level(1).marginBottom, 0.909 * 11);
    EXPECT_EQ(s.headings.level(7).fontSize, s.headings.level(1).fontSize);

    ExportTheme big = ExportTheme::professional();
    big.typeScale.baseSize = 12;
    const BlockStyleMap b = BlockStyleMap::fromTheme(big, true);
    EXPECT_DOUBLE_EQ(b.headings.level(3).fontSize, 15);
    EXPECT_DOUBLE_EQ(b.headings.level(5).fontSize, 12);
    EXPECT_DOUBLE_EQ(b.headings.level(6).fontSize, 12);
    EXPECT_DOUBLE_EQ(b.code.fontSize, 0.95 * 12);
    EXPECT_EQ(b.text.firstLineIndent, 24.0);
}

TEST(BlockStyleMapTest, CssWritesEveryRuleInOrderWithShortestNumbers) {
    const QString plain = BlockStyleMapCSS::toCSS(BlockStyleMap::fromTheme(ExportTheme::professional(), false));
    EXPECT_TRUE(plain.startsWith(QStringLiteral("p {\n  font-size: 11.0pt;\n  line-height: 1.45;\n  margin-bottom: 11.0pt;\n}\n")))
        << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("text-indent")));
    EXPECT_TRUE(plain.contains(QStringLiteral("h1 {\n  font-size: 22.0pt;\n  line-height: 1.45;\n  font-weight: 700;\n")));
    EXPECT_TRUE(plain.contains(QStringLiteral("  padding: 12.0px 12.0px 12.0px 12.0px;\n")));
    EXPECT_TRUE(plain.contains(QStringLiteral("th, td {\n  border: 1.0px solid var(--color-table-border, #dddddd);\n  padding: 8.0px 16.0px;\n}\n")));
    EXPECT_TRUE(plain.contains(QStringLiteral("hr {\n  border: none;\n  border-top: 1.0px solid var(--color-divider, #cccccc);\n")));
    QStringList selectors;
    for (const QString& line : plain.split(u'\n'))
        if (line.endsWith(QStringLiteral(" {"))) selectors.append(line.chopped(2));
    EXPECT_EQ(selectors, (QStringList{"p", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "blockquote", "table", "th", "th, td",
                                      "tr:nth-child(even)", "ul, ol", "li", "hr"}));
    const QString indented = BlockStyleMapCSS::toCSS(BlockStyleMap::fromTheme(ExportTheme::professional(), true));
    EXPECT_TRUE(indented.contains(QStringLiteral("  text-indent: 22.0pt;\n")));
    EXPECT_EQ(BlockStyleMapCSS::number(1.636 * 11), QStringLiteral("17.996"));
}

TEST(ExportThemeOptionsTest, EditorFontMakesAThemeOfItsOwnId) {
    ExportOptions o;
    o.editorFontSize = 16;
    const ExportTheme t = export_theme_options::themeFor(o);
    EXPECT_EQ(t.id, QStringLiteral("professional-editor:_:16.0:_"));
    EXPECT_DOUBLE_EQ(t.typeScale.baseSize, 12);
    EXPECT_EQ(t.bodyFontFamily, QStringLiteral("Source Serif Pro"));

    ExportOptions paper;
    paper.colorMode = ExportColorMode::asEditor;
    EXPECT_EQ(export_theme_options::themeFor(paper).colors, ExportColorScheme());  // no paper colour: defaults
    paper.paperColorHex = QStringLiteral("#202020");
    const ExportColorScheme dark = export_theme_options::themeFor(paper).colors;
    EXPECT_EQ(dark.background, QColor(0x20, 0x20, 0x20));
    EXPECT_GT(dark.text.lightnessF(), 0.9);  // the high-contrast ink of a dark paper
    EXPECT_NEAR(dark.accent.lightnessF(), 0.65, 0.01);
}

TEST(ExportThemeOptionsTest, MarginsPerPresetAndCustomMillimetres) {
    struct Case {
        PrintMargin preset;
        MarginSpec want;
    };
    const Case cases[] = {{PrintMargin::none, {0, 0, 0, 0}},
                          {PrintMargin::narrow, {36, 36, 36, 36}},
                          {PrintMargin::standard, {74, 68, 62, 68}},
                          {PrintMargin::wide, {72, 90, 108, 108}}};
    for (const Case& c : cases) EXPECT_EQ(export_theme_options::marginFromOption(c.preset, std::nullopt), c.want) << int(c.preset);
    const MarginSpec custom = export_theme_options::marginFromOption(PrintMargin::wide, PageMargins{20, 20, 20, 20});
    EXPECT_NEAR(custom.inner, 56.69, 0.01);
    EXPECT_NEAR(custom.outer, 56.69, 0.01);
    const MarginSpec sides = export_theme_options::marginFromOption(PrintMargin::none, PageMargins{10, 20, 30, 40});
    EXPECT_NEAR(sides.top, 10 * 72 / 25.4, 1e-9);
    EXPECT_NEAR(sides.outer, 20 * 72 / 25.4, 1e-9);  // right
    EXPECT_NEAR(sides.bottom, 30 * 72 / 25.4, 1e-9);
    EXPECT_NEAR(sides.inner, 40 * 72 / 25.4, 1e-9);  // left
    EXPECT_EQ(MarginSpec().copyWith(std::nullopt, 10, std::nullopt, std::nullopt), (MarginSpec{74, 10, 62, 68}));
}

TEST(PageLayoutTest, MarginsKeepTheMinimumContentDownToTheFloor) {
    const QSizeF a4(595, 842);
    struct Case {
        MarginSpec in;
        MarginSpec want;
    };
    const Case cases[] = {
        {{74, 68, 62, 68}, {74, 68, 62, 68}},
        {{200, 68, 200, 68}, {147.5, 68, 147.5, 68}},
        {{30, 68, 300, 68}, {18, 68, 282.5, 68}},
        {{74, 300, 62, 300}, {74, 221, 62, 221}},
        {{10, 10, 10, 10}, {10, 10, 10, 10}},  // already under the floor: not raised
    };
    for (const Case& c : cases) EXPECT_EQ(MarginCalculator::ensureMinimumContent(a4, c.in), c.want) << c.in.inner << " " << c.in.top;
    LayoutSpec spec;
    spec.paperPoints = a4;
    const ResolvedLayout r = PageLayoutEngine::resolve(spec, ExportTheme::professional());
    EXPECT_EQ(r.contentSize, QSizeF(459, 706));
    spec.landscape = true;
    EXPECT_EQ(PageLayoutEngine::resolve(spec, ExportTheme::professional()).pageFormat.width, 842);
}

TEST(PageLayoutTest, PageNumberTextsAndTemplates) {
    LayoutSpec spec;
    spec.footer = FooterSpec{PageNumberPosition::bottomCenter, std::nullopt, false, 0.8, true};
    PageContext page{7, 9, false, false, QStringLiteral("T"), QStringLiteral("2024.03.05")};
    EXPECT_EQ(PageDecorator(spec, {}, 8.8).pageNumberText(page), QStringLiteral("7"));
    spec.footer.showTotal = true;
    EXPECT_EQ(PageDecorator(spec, {}, 8.8).pageNumberText(page), QStringLiteral("7 of 9"));
    EXPECT_EQ(PageDecorator(LayoutSpec(), {}, 8.8).pageNumberText(page), QStringLiteral("7 of 9"));  // a4Standard
    EXPECT_EQ(PageDecorator::fillTemplate(QStringLiteral("{title} {page}/{total} {date}{section}{author}"), page),
              QStringLiteral("T 7/9 2024.03.05"));
}
