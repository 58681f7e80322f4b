#include "export/typography/typography_service.h"

#include <gtest/gtest.h>

namespace tessik::detail_typography_service_test {

// The installed files of the asset fonts, or none for the names left out.
PdfFontCache::AssetLocator without(QStringList missing) {
    return [missing](const QString& name) -> std::optional<QString> {
        if (missing.contains(name)) return std::nullopt;
        return pdf_fonts::locateAsset(name);
    };
}

}  // namespace tessik::detail_typography_service_test

TEST(TypographyServiceTest, CjkFamiliesTakeTheAssetFontsAndUnknownOnesFallBackToThem) {
    namespace d = tessik::detail_typography_service_test;
    PdfFontCache cache(d::without({}));
    cache.initialize();
    ASSERT_NE(cache.cjkRegular(), PdfFontCache::helvetica()) << "no CJK font installed";
    ASSERT_NE(cache.cjkBold(), cache.cjkRegular());
    const PdfFontSet noto = cache.buildFontSet(QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("Courier"));
    EXPECT_EQ(noto.bodyRegular, cache.cjkRegular());
    EXPECT_EQ(noto.bodyBold, cache.cjkBold());
    EXPECT_EQ(noto.bodyBoldItalic, cache.cjkBold());
    // "Courier" is no known family and names no CJK marker.
    EXPECT_EQ(noto.codeRegular, cache.cjkRegular());
    EXPECT_EQ(noto.codeBold, cache.cjkBold());
    QStringList order;
    for (const PdfFont& f : noto.fallbackFonts) order.append(f.source);
    ASSERT_EQ(noto.fallbackFonts.size(), 4) << order.join(u' ').toStdString();
    EXPECT_EQ(noto.fallbackFonts[0], *cache.latin());
    EXPECT_EQ(noto.fallbackFonts[1], cache.cjkRegular());
    EXPECT_EQ(noto.fallbackFonts[2], cache.cjkBold());
    EXPECT_EQ(noto.fallbackFonts[3], *cache.emoji());
    // The built-in theme's families are not in the table: CJK fonts again.
    const PdfFontSet theme = cache.buildFontSet(QStringLiteral("Source Serif Pro"), QStringLiteral("Roboto"), QStringLiteral("JetBrains Mono"));
    EXPECT_EQ(theme.headingBold, cache.cjkBold());
    EXPECT_EQ(theme.bodyItalic, cache.cjkRegular());
}

TEST(TypographyServiceTest, AMissingBoldLeavesTheRegularFontOnceInTheFallbacks) {
    namespace d = tessik::detail_typography_service_test;
    PdfFontCache cache(d::without({QStringLiteral("NotoSansSC-Bold")}));
    cache.initialize();
    EXPECT_EQ(cache.cjkBold(), cache.cjkRegular());
    const PdfFontSet set = cache.buildFontSet(QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("Courier"));
    EXPECT_EQ(set.bodyBold, cache.cjkRegular());
    EXPECT_EQ(std::count(set.fallbackFonts.begin(), set.fallbackFonts.end(), cache.cjkRegular()), 1);

    PdfFontCache bare(d::without({QStringLiteral("NotoSansSC-Regular"), QStringLiteral("NotoSansSC-Bold"),
                                  QStringLiteral("NotoEmoji-Regular"), QStringLiteral("NotoSans-Regular")}));
    bare.initialize();
    const PdfFontSet helvetica = bare.buildFontSet(QStringLiteral("Georgia"), QStringLiteral("Noto Sans SC"), QStringLiteral("Courier"));
    EXPECT_EQ(helvetica.headingBold, PdfFontCache::helvetica());
    EXPECT_TRUE(helvetica.fallbackFonts.isEmpty());
}

TEST(TypographyServiceTest, SetsAreCachedPerThemeAndMissingFilesAreLookedUpAgain) {
    namespace d = tessik::detail_typography_service_test;
    int lookups = 0;
    FontResolver resolver([&lookups](const QString&, const FontVariant&) -> std::optional<QString> {
        ++lookups;
        return QStringLiteral("/nonexistent/Georgia.ttf");
    });
    EXPECT_FALSE(resolver.resolveFont(QStringLiteral("Georgia"), {}));
    EXPECT_FALSE(resolver.resolveFont(QStringLiteral("Georgia"), {}));
    EXPECT_EQ(lookups, 2);
    EXPECT_FALSE(resolver.resolveFont(QStringLiteral("Comic Sans"), {}));  // not in the table: not asked
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ((FontVariant{ExportFontWeight::bold, ExportFontStyle::italic}.variantKey()), QStringLiteral("700_italic"));

    TypographyService service(std::make_unique<PdfFontCache>(d::without({})));
    const PdfFontSet first = service.loadFontsForTheme(ExportTheme::professional());
    const int loaded = service.cache().filesLoaded();
    const PdfFontSet again = service.loadFontsForTheme(ExportTheme::professional());
    EXPECT_EQ(service.cache().filesLoaded(), loaded);
    EXPECT_EQ(again.bodyRegular, first.bodyRegular);
    EXPECT_EQ(again.fallbackFonts, first.fallbackFonts);
}
