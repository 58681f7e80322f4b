// The page value of print and the image PDF export: sheet, margins and the
// area between them, in points and in layout pixels.
#include "services/print/print_document.h"
#include "services/print/print_settings.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace print_settings_test {

struct GeometryCase {
    PaperSize paper;
    PrintOrientation orientation;
    PrintMargin margin;
    double pageW, pageH;        // points
    double contentW, contentH;  // points
};

TEST(PrintSettings, SheetAndContentForEveryPaperOrientationAndPreset) {
    const GeometryCase cases[] = {
        {PaperSize::a4, PrintOrientation::portrait, PrintMargin::standard, 595, 842, 451, 698},
        {PaperSize::a4, PrintOrientation::landscape, PrintMargin::standard, 842, 595, 698, 451},
        {PaperSize::a4, PrintOrientation::portrait, PrintMargin::none, 595, 842, 595, 842},
        {PaperSize::a4, PrintOrientation::portrait, PrintMargin::narrow, 595, 842, 523, 770},
        {PaperSize::a4, PrintOrientation::portrait, PrintMargin::wide, 595, 842, 379, 626},
        {PaperSize::letter, PrintOrientation::portrait, PrintMargin::standard, 612, 792, 468, 648},
        {PaperSize::letter, PrintOrientation::landscape, PrintMargin::narrow, 792, 612, 720, 540},
        {PaperSize::legal, PrintOrientation::landscape, PrintMargin::wide, 1008, 612, 792, 396},
        {PaperSize::legal, PrintOrientation::portrait, PrintMargin::none, 612, 1008, 612, 1008},
        {PaperSize::a5, PrintOrientation::portrait, PrintMargin::narrow, 420, 595, 348, 523},
        {PaperSize::a5, PrintOrientation::landscape, PrintMargin::standard, 595, 420, 451, 276},
    };
    for (const GeometryCase& c : cases) {
        const PrintSettings s(c.paper, c.orientation, c.margin);
        const std::string what = (c.paper.label() + u' ' + c.orientation.name() + u' ' + c.margin.name()).toStdString();
        EXPECT_DOUBLE_EQ(s.pageSize().width(), c.pageW) << what;
        EXPECT_DOUBLE_EQ(s.pageSize().height(), c.pageH) << what;
        EXPECT_NEAR(s.contentSize().width(), c.contentW, 1e-9) << what;
        EXPECT_NEAR(s.contentSize().height(), c.contentH, 1e-9) << what;
        EXPECT_NEAR(s.layoutContentSize().width(), c.contentW * 4 / 3, 1e-9) << what;
        EXPECT_NEAR(s.layoutContentSize().height(), c.contentH * 4 / 3, 1e-9) << what;
        EXPECT_EQ(s.effectiveMargins(), PageMargins::fromPrintMargin(c.margin)) << what;
        // The page setup the print document lays out with is the same page.
        const PrintPageSetup setup = PrintPageSetup::fromSettings(s);
        EXPECT_NEAR(setup.contentSizePx().width(), s.layoutContentSize().width(), 1e-6) << what;
        EXPECT_NEAR(setup.contentSizePx().height(), s.layoutContentSize().height(), 1e-6) << what;
        EXPECT_EQ(setup.settings(), s) << what;
    }
    const PrintSettings a4(PaperSize::a4, PrintOrientation::portrait, PrintMargin::standard);
    EXPECT_NEAR(a4.layoutContentSize().width(), 601.333, 0.001);
    EXPECT_NEAR(a4.layoutContentSize().height(), 930.667, 0.001);
}

TEST(PrintSettings, CustomMarginsKeepTheirSidesAndOnlyClearingLetsThePresetApply) {
    const PageMargins own{10, 20, 30, 40};  // top, right, bottom, left
    const PrintSettings s(PaperSize::a4, PrintOrientation::landscape, PrintMargin::standard, own);
    EXPECT_EQ(s.effectiveMargins(), own);
    // Left and right come off the turned sheet's width.
    EXPECT_NEAR(s.contentSize().width(), 842 - 60 * 72 / 25.4, 1e-9);
    EXPECT_NEAR(s.contentSize().height(), 595 - 40 * 72 / 25.4, 1e-9);

    EXPECT_EQ(s.copyWith(), s);
    EXPECT_EQ(s.copyWith(std::nullopt, std::nullopt, PrintMargin::wide).effectiveMargins(), own);
    const PrintSettings cleared = s.copyWith(std::nullopt, std::nullopt, PrintMargin::wide, true);
    EXPECT_FALSE(cleared.customMargins());
    EXPECT_NEAR(cleared.effectiveMargins().top, 38.1, 1e-9);
    EXPECT_EQ(cleared.effectiveMargins(), PageMargins::fromPrintMargin(PrintMargin::wide));
    const PrintSettings turned = s.copyWith(PaperSize::letter, PrintOrientation::portrait);
    EXPECT_EQ(turned.paperSize(), PaperSize::letter);
    EXPECT_EQ(turned.orientation(), PrintOrientation::portrait);
    EXPECT_EQ(turned.customMargins(), own);

    // Margins wider than the sheet are not clamped here.
    const PrintSettings huge(PaperSize::a5, PrintOrientation::portrait, PrintMargin::none, PageMargins::uniform(100));
    EXPECT_LT(huge.contentSize().width(), 0);
}

TEST(PrintSettings, APageLayoutOpensAsPresetOrCustomMarginsAndTheLocalesPaper) {
    struct Case {
        PageMargins margins;
        const char* orientation;
        const char* preset;
        PaperSize localeDefault;
        PaperSize paper;
        PrintOrientation turned;
        PrintMargin margin;
        bool custom;
    };
    const Case cases[] = {
        {PageMargins::uniform(12.7), "landscape", "letter", PaperSize::a4, PaperSize::letter, PrintOrientation::landscape,
         PrintMargin::narrow, false},
        {PageMargins::uniform(12.72), "portrait", "A5", PaperSize::a4, PaperSize::a5, PrintOrientation::portrait,
         PrintMargin::narrow, false},
        {PageMargins::uniform(0), "Landscape", "LEGAL", PaperSize::a4, PaperSize::legal, PrintOrientation::portrait,
         PrintMargin::none, false},
        {PageMargins{25.4, 25.4, 25.4, 20}, "landscape", "B5", PaperSize::letter, PaperSize::letter,
         PrintOrientation::landscape, PrintMargin::standard, true},
        {PageMargins::uniform(17), "", "Custom", PaperSize::a4, PaperSize::a4, PrintOrientation::portrait,
         PrintMargin::standard, true},
    };
    for (const Case& c : cases) {
        const PrintSettings s = PrintSettings::fromPageLayout(c.margins, QString::fromLatin1(c.orientation),
                                                              QString::fromLatin1(c.preset), c.localeDefault);
        EXPECT_EQ(s.paperSize(), c.paper) << c.preset;
        EXPECT_EQ(s.orientation(), c.turned) << c.orientation;
        EXPECT_EQ(s.margin(), c.margin) << c.preset;
        EXPECT_EQ(s.customMargins().has_value(), c.custom) << c.preset;
        if (c.custom) EXPECT_EQ(s.effectiveMargins(), c.margins) << c.preset;
    }
    EXPECT_EQ(PaperSize::getDefaultForLocale(QStringLiteral("en_US")), PaperSize::letter);
    EXPECT_EQ(PaperSize::getDefaultForLocale(QStringLiteral("fr_CA")), PaperSize::letter);
    EXPECT_EQ(PaperSize::getDefaultForLocale(QStringLiteral("zh_CN")), PaperSize::a4);
}

TEST(PrintSettings, OrientationLabelsInBothLanguages) {
    setInterfaceChinese(false);
    EXPECT_EQ(PrintOrientation(PrintOrientation::portrait).localizedLabel(), QStringLiteral("Portrait"));
    EXPECT_EQ(PrintOrientation(PrintOrientation::landscape).localizedLabel(), QStringLiteral("Landscape"));
    setInterfaceChinese(true);
    EXPECT_EQ(PrintOrientation(PrintOrientation::portrait).localizedLabel(), QStringLiteral("纵向"));
    EXPECT_EQ(PrintOrientation(PrintOrientation::landscape).localizedLabel(), QStringLiteral("横向"));
    setInterfaceChinese(false);
}

}  // namespace print_settings_test
