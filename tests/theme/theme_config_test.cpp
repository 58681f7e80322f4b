#include "theme/theme_config.h"
#include "utils/color_utils.h"
#include "utils/note_theme.h"

#include <gtest/gtest.h>

namespace {
QRgb argb(const QColor& c) { return c.rgba(); }
}  // namespace

TEST(QVTheme, LightThemeReplacesTheListedRoles) {
    const AppTheme t = QVTheme::getLightTheme(kDefaultSeed);
    const ColorScheme& s = t.scheme;
    EXPECT_FALSE(s.isDark());
    EXPECT_EQ(argb(s.surface), 0xFFFAF9F6u);
    EXPECT_EQ(argb(s.surfaceContainerLowest), 0xFFFFFFFFu);
    EXPECT_EQ(argb(s.surfaceContainerLow), 0xFFF2F0EBu);
    EXPECT_EQ(argb(s.surfaceContainer), 0xFFEBE9E4u);
    EXPECT_EQ(argb(s.outline), 0x6679747Eu);
    EXPECT_EQ(argb(s.outlineVariant), 0x66C4C7C5u);
    EXPECT_EQ(argb(s.error), 0xFFBA1A1Au);
    EXPECT_EQ(argb(s.primaryFixed), 0xFF5B7553u);
    // Seed roles that are not replaced keep their generated values.
    EXPECT_EQ(argb(s.primary), 0xFF435C3Cu);
    EXPECT_EQ(argb(s.surfaceContainerHighest), 0xFFE3E3DEu);
    // 8% of the seed over #191C1C.
    EXPECT_EQ(argb(s.onSurface), 0xFF1E2320u);
    EXPECT_EQ(t.textColor, s.onSurface);
}

TEST(QVTheme, DarkThemeReplacesTheListedRoles) {
    const AppTheme t = QVTheme::getDarkTheme(kDefaultSeed);
    const ColorScheme& s = t.scheme;
    EXPECT_TRUE(s.isDark());
    EXPECT_EQ(argb(s.surface), 0xFF141414u);
    EXPECT_EQ(argb(s.onSurface), 0xFFE3E3E3u);
    EXPECT_EQ(argb(s.surfaceContainerLowest), 0xFF0F0F0Fu);
    EXPECT_EQ(argb(s.surfaceContainerLow), 0xFF1D1D1Du);
    EXPECT_EQ(argb(s.surfaceContainer), 0xFF252525u);
    EXPECT_EQ(argb(s.outline), 0x4D938F99u);
    EXPECT_EQ(argb(s.outlineVariant), 0x4D49454Fu);
    EXPECT_EQ(argb(s.error), 0xFFFFB4ABu);
    EXPECT_EQ(argb(s.primaryFixed), 0xFF5B7553u);
    EXPECT_EQ(argb(s.primary), 0xFFB2CFA7u);
    EXPECT_EQ(argb(t.textColor), 0xFFE3E3E3u);
}

TEST(QVTheme, TextColourFollowsTheSeedOnlyInTheLightTheme) {
    const QColor greenText = QVTheme::getLightTheme(0xFF5B7553).textColor;
    const QColor redText = QVTheme::getLightTheme(0xFFFF0000).textColor;
    EXPECT_NE(greenText, redText);
    EXPECT_GT(redText.red(), greenText.red());
    for (QRgb seed : {0xFF5B7553u, 0xFFFF0000u, 0xFF0000FFu}) {
        EXPECT_EQ(argb(QVTheme::getDarkTheme(seed).textColor), 0xFFE3E3E3u);
    }
}

TEST(QVTheme, ContrastOnSwitchesAboveLuminance04) {
    struct {
        QRgb colour;
        QRgb expected;
    } cases[] = {
        {0xFFAAAAAA, 0xDD000000},  // luminance 0.402: just above
        {0xFFA9A9A9, 0xF2FFFFFF},  // luminance 0.397
        {0xFFFFFFFF, 0xDD000000},
        {0xFF5B7553, 0xF2FFFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(argb(QVTheme::contrastOn(QColor::fromRgba(c.colour))), c.expected) << std::hex << c.colour;
        EXPECT_EQ(argb(QVTheme::getLightTheme(c.colour).scheme.onPrimaryFixed), c.expected) << std::hex << c.colour;
    }
}

TEST(QVTheme, ComponentStyles) {
    const AppTheme t = QVTheme::getLightTheme(kDefaultSeed);
    EXPECT_EQ(t.fontFamily, QStringLiteral("Microsoft YaHei UI"));
    EXPECT_EQ(t.pageBackground, t.scheme.surface);
    EXPECT_EQ(t.card.fill, t.scheme.surfaceContainerLow);
    EXPECT_EQ(t.card.elevation, 0);
    EXPECT_EQ(t.card.margin, QMarginsF(12, 6, 12, 6));
    EXPECT_EQ(t.card.borderColor, t.scheme.outlineVariant);
    EXPECT_EQ(t.titleBar.title.size, 20);
    EXPECT_EQ(t.titleBar.title.weight, 600);
    EXPECT_EQ(t.titleBar.title.letterSpacing, -0.5);
    EXPECT_EQ(t.titleBar.background.alpha(), 0);
    EXPECT_EQ(argb(t.listRow.selectedFill), argb(QVwithOpacity(t.scheme.primary, 0.1)));
    EXPECT_EQ(t.textField.idleBorder.kind, FieldBorderKind::none);
    EXPECT_EQ(t.textField.focusedBorder.width, 1.5);
    EXPECT_EQ(t.textField.focusedBorder.color, t.scheme.primary);
    EXPECT_EQ(argb(t.textField.hintStyle.color), argb(QVwithOpacity(t.textColor, 0.4)));
    EXPECT_EQ(t.snackBar.fill, t.scheme.surfaceContainerHighest);
    EXPECT_TRUE(t.snackBar.floating);
    EXPECT_EQ(t.scrollBar.thickness, 6);
    EXPECT_EQ(argb(t.scrollBar.thumbIdle), argb(QVwithOpacity(t.scheme.onSurface, 0.15)));
    EXPECT_EQ(argb(t.scrollBar.thumbDragged), argb(QVwithOpacity(t.scheme.onSurface, 0.5)));
}

TEST(NoteThemeData, TakesInkAndPaper) {
    const AppTheme base = QVTheme::getLightTheme(kDefaultSeed);
    const QColor ink = QColor::fromRgba(0xFF203040);
    const QColor paper = QColor::fromRgba(0xFFF5EEDC);
    const AppTheme t = NoteThemeData::generate(base, QStringLiteral("Serif"), ink, paper);
    EXPECT_EQ(t.pageBackground.alpha(), 0);
    EXPECT_EQ(t.card.fill.alpha(), 0);
    EXPECT_EQ(t.scheme.surface.alpha(), 0);
    EXPECT_EQ(t.scheme.onSurface, ink);
    EXPECT_EQ(t.scheme.primary, ink);
    EXPECT_EQ(t.scheme.onPrimary, paper);
    EXPECT_EQ(argb(t.scheme.onSurfaceVariant), 0xB3203040u);
    EXPECT_EQ(t.iconColor, ink);
    EXPECT_EQ(t.bodyText.fontFamily, QStringLiteral("Serif"));
    EXPECT_EQ(t.listRow.titleStyle.size, 14);
    EXPECT_EQ(argb(t.listRow.selectedFill), 0x1A203040u);
    EXPECT_EQ(t.textField.idleBorder.kind, FieldBorderKind::underline);
    EXPECT_EQ(argb(t.textField.idleBorder.color), 0x33203040u);
    EXPECT_EQ(argb(t.textSelection.selection), 0x4D203040u);
    EXPECT_EQ(t.tooltip.fill, paper);
    EXPECT_EQ(t.tooltip.waitMs, 500);
    EXPECT_EQ(t.tooltip.radius, 6);
    // Untouched parts of the base theme stay.
    EXPECT_EQ(t.scrollBar.thickness, base.scrollBar.thickness);
    EXPECT_EQ(t.scheme.tertiary, base.scheme.tertiary);
}

TEST(NoteThemeData, WithoutAFontKeepsTheBaseFonts) {
    const AppTheme base = QVTheme::getDarkTheme(kDefaultSeed);
    const AppTheme t = NoteThemeData::generate(base, std::nullopt, Qt::white, Qt::black);
    EXPECT_EQ(t.bodyText.fontFamily, base.bodyText.fontFamily);
    EXPECT_EQ(t.displayText.fontFamily, base.displayText.fontFamily);
    EXPECT_EQ(t.listRow.titleStyle.fontFamily, base.listRow.titleStyle.fontFamily);
    EXPECT_EQ(t.tooltip.text.fontFamily, base.tooltip.text.fontFamily);
}

TEST(SidebarTokens, CardDecoration) {
    const ColorScheme s = QVTheme::getLightTheme(kDefaultSeed).scheme;
    const BoxDecoration d = SidebarTokens::cardDecoration(s);
    EXPECT_EQ(d.fill, s.surfaceContainer);
    EXPECT_EQ(d.radius, 12);
    EXPECT_EQ(d.borderWidth, 1);
    EXPECT_EQ(argb(d.borderColor), argb(QVwithOpacity(s.outlineVariant, 0.4)));
}
