// Seed schemes checked against values computed independently with the
// reference implementation of the dynamic-colour rules (content variant,
// standard contrast), for seeds across hue, chroma and tone.
#include "theme/seed_scheme.h"

#include <gtest/gtest.h>

#include <QtCore/QMetaProperty>

#include <array>
#include <iterator>

namespace {

constexpr std::array<const char*, 47> kRoles = {
    "primary", "onPrimary", "primaryContainer", "onPrimaryContainer", "inversePrimary", "primaryFixed",
    "primaryFixedDim", "onPrimaryFixed", "onPrimaryFixedVariant", "secondary", "onSecondary",
    "secondaryContainer", "onSecondaryContainer", "secondaryFixed", "secondaryFixedDim", "onSecondaryFixed",
    "onSecondaryFixedVariant", "tertiary", "onTertiary", "tertiaryContainer", "onTertiaryContainer",
    "tertiaryFixed", "tertiaryFixedDim", "onTertiaryFixed", "onTertiaryFixedVariant", "error", "onError",
    "errorContainer", "onErrorContainer", "surface", "surfaceDim", "surfaceBright", "surfaceContainerLowest",
    "surfaceContainerLow", "surfaceContainer", "surfaceContainerHigh", "surfaceContainerHighest", "onSurface",
    "surfaceVariant", "onSurfaceVariant", "inverseSurface", "inverseOnSurface", "outline", "outlineVariant",
    "shadow", "scrim", "surfaceTint"};

struct SchemeCase {
    QRgb seed;
    Brightness brightness;
    std::array<QRgb, 47> roles;
};

// Seeds: the default green, a purple, pure red (out-of-gamut chroma), a
// yellow whose companions fall into the disliked yellow-greens, a grey with
// no chroma, and a light blue.
const SchemeCase kCases[] = {
    {0xFF5B7553, Brightness::light,
     {0xFF435C3C, 0xFFFFFFFF, 0xFF5B7553, 0xFFDDFAD0, 0xFFB2CFA7, 0xFFCDEBC1, 0xFFB2CFA7, 0xFF092007,
      0xFF354D2E, 0xFF576152, 0xFFFFFFFF, 0xFFD8E3CF, 0xFF5B6656, 0xFFDBE6D2, 0xFFBFCAB7, 0xFF151E12,
      0xFF3F4A3B, 0xFF2F5C63, 0xFFFFFFFF, 0xFF48757C, 0xFFD2F9FF, 0xFFBCEBF2, 0xFFA0CED6, 0xFF001F24,
      0xFF1E4D54, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A, 0xFFFAF9F4, 0xFFDBDAD5, 0xFFFAF9F4,
      0xFFFFFFFF, 0xFFF4F4EF, 0xFFEFEEE9, 0xFFE9E8E3, 0xFFE3E3DE, 0xFF1B1C19, 0xFFE0E4D9, 0xFF434840,
      0xFF2F312E, 0xFFF2F1EC, 0xFF74796F, 0xFFC3C8BD, 0xFF000000, 0xFF000000, 0xFF4C6544}},
    {0xFF5B7553, Brightness::dark,
     {0xFFB2CFA7, 0xFF1F361A, 0xFF5B7553, 0xFFDDFAD0, 0xFF4C6544, 0xFFCDEBC1, 0xFFB2CFA7, 0xFF092007,
      0xFF354D2E, 0xFFBFCAB7, 0xFF293326, 0xFF3F4A3B, 0xFFADB9A6, 0xFFDBE6D2, 0xFFBFCAB7, 0xFF151E12,
      0xFF3F4A3B, 0xFFA0CED6, 0xFF00363C, 0xFF48757C, 0xFFD2F9FF, 0xFFBCEBF2, 0xFFA0CED6, 0xFF001F24,
      0xFF1E4D54, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6, 0xFF121411, 0xFF121411, 0xFF383A36,
      0xFF0D0F0C, 0xFF1B1C19, 0xFF1F201D, 0xFF292A27, 0xFF343532, 0xFFE3E3DE, 0xFF434840, 0xFFC3C8BD,
      0xFFE3E3DE, 0xFF2F312E, 0xFF8D9288, 0xFF434840, 0xFF000000, 0xFF000000, 0xFFB2CFA7}},
    {0xFF6750A4, Brightness::light,
     {0xFF4F378A, 0xFFFFFFFF, 0xFF6750A4, 0xFFE0D2FF, 0xFFCFBCFF, 0xFFE9DDFF, 0xFFCFBCFF, 0xFF22005D,
      0xFF4F378A, 0xFF63597C, 0xFFFFFFFF, 0xFFE1D4FD, 0xFF645A7D, 0xFFE9DDFF, 0xFFCDC0E9, 0xFF1F1635,
      0xFF4B4263, 0xFF762A5B, 0xFFFFFFFF, 0xFF924274, 0xFFFFCAE5, 0xFFFFD8EA, 0xFFFFAEDB, 0xFF3C002B,
      0xFF752A5B, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A, 0xFFFDF7FF, 0xFFDED8E0, 0xFFFDF7FF,
      0xFFFFFFFF, 0xFFF8F2FA, 0xFFF2ECF4, 0xFFECE6EE, 0xFFE6E0E9, 0xFF1D1B20, 0xFFE7E0EE, 0xFF494551,
      0xFF322F35, 0xFFF5EFF7, 0xFF7A7582, 0xFFCBC4D2, 0xFF000000, 0xFF000000, 0xFF6750A4}},
    {0xFF6750A4, Brightness::dark,
     {0xFFCFBCFF, 0xFF381E72, 0xFF6750A4, 0xFFE0D2FF, 0xFF6750A4, 0xFFE9DDFF, 0xFFCFBCFF, 0xFF22005D,
      0xFF4F378A, 0xFFCDC0E9, 0xFF342B4B, 0xFF4D4465, 0xFFBFB2DA, 0xFFE9DDFF, 0xFFCDC0E9, 0xFF1F1635,
      0xFF4B4263, 0xFFFFAEDB, 0xFF5A1243, 0xFF924274, 0xFFFFCAE5, 0xFFFFD8EA, 0xFFFFAEDB, 0xFF3C002B,
      0xFF752A5B, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6, 0xFF141218, 0xFF141218, 0xFF3B383E,
      0xFF0F0D13, 0xFF1D1B20, 0xFF211F24, 0xFF2B292F, 0xFF36343A, 0xFFE6E0E9, 0xFF494551, 0xFFCBC4D2,
      0xFFE6E0E9, 0xFF322F35, 0xFF948E9C, 0xFF494551, 0xFF000000, 0xFF000000, 0xFFCFBCFF}},
    {0xFFFF0000, Brightness::light,
     {0xFFBC0100, 0xFFFFFFFF, 0xFFEB0000, 0xFFFFFBFF, 0xFFFFB4A8, 0xFFFFDAD4, 0xFFFFB4A8, 0xFF410000,
      0xFF930100, 0xFFB72114, 0xFFFFFFFF, 0xFFFF5541, 0xFF5C0000, 0xFFFFDAD4, 0xFFFFB4A8, 0xFF410000,
      0xFF930100, 0xFF805200, 0xFFFFFFFF, 0xFFA16900, 0xFFFFFBFF, 0xFFFFDDB5, 0xFFFFB956, 0xFF2A1800,
      0xFF643F00, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A, 0xFFFFF8F6, 0xFFF8D1CB, 0xFFFFF8F6,
      0xFFFFFFFF, 0xFFFFF0EE, 0xFFFFE9E6, 0xFFFFE2DD, 0xFFFFDAD4, 0xFF2B1613, 0xFFFFDAD4, 0xFF603E39,
      0xFF422A27, 0xFFFFEDEA, 0xFF956D67, 0xFFEBBBB4, 0xFF000000, 0xFF000000, 0xFFC00100}},
    {0xFFFF0000, Brightness::dark,
     {0xFFFFB4A8, 0xFF690100, 0xFFFF5540, 0xFF360000, 0xFFC00100, 0xFFFFDAD4, 0xFFFFB4A8, 0xFF410000,
      0xFF930100, 0xFFFFB4A8, 0xFF690100, 0xFF970100, 0xFFFF9F90, 0xFFFFDAD4, 0xFFFFB4A8, 0xFF410000,
      0xFF930100, 0xFFFFB956, 0xFF462B00, 0xFFC4831A, 0xFF211200, 0xFFFFDDB5, 0xFFFFB956, 0xFF2A1800,
      0xFF643F00, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6, 0xFF210E0B, 0xFF210E0B, 0xFF4C332F,
      0xFF1B0907, 0xFF2B1613, 0xFF2F1A17, 0xFF3B2420, 0xFF472F2B, 0xFFFFDAD4, 0xFF603E39, 0xFFEBBBB4,
      0xFFFFDAD4, 0xFF422A27, 0xFFB18780, 0xFF603E39, 0xFF000000, 0xFF000000, 0xFFFFB4A8}},
    {0xFFFFDE3F, Brightness::light,
     {0xFF6E5D00, 0xFFFFFFFF, 0xFFFFDE3F, 0xFF736100, 0xFFE5C524, 0xFFFFE25E, 0xFFE5C524, 0xFF221B00,
      0xFF534600, 0xFF6B5E24, 0xFFFFFFFF, 0xFFF2DF98, 0xFF6F6228, 0xFFF5E29B, 0xFFD8C682, 0xFF221B00,
      0xFF52460E, 0xFF4D6700, 0xFFFFFFFF, 0xFFC6ED6B, 0xFF506B00, 0xFFC9F16E, 0xFFAED455, 0xFF151F00,
      0xFF394D00, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A, 0xFFFFF9EE, 0xFFE0D9C9, 0xFFFFF9EE,
      0xFFFFFFFF, 0xFFFBF3E2, 0xFFF5EDDD, 0xFFEFE8D7, 0xFFE9E2D1, 0xFF1E1B11, 0xFFEBE2C8, 0xFF4C4733,
      0xFF343025, 0xFFF8F0DF, 0xFF7D7761, 0xFFCFC6AD, 0xFF000000, 0xFF000000, 0xFF6E5D00}},
    {0xFFFFDE3F, Brightness::dark,
     {0xFFFFFAFF, 0xFF3A3000, 0xFFFFDE3F, 0xFF736100, 0xFF6E5D00, 0xFFFFE25E, 0xFFE5C524, 0xFF221B00,
      0xFF534600, 0xFFD8C682, 0xFF3A3000, 0xFF544910, 0xFFC9B875, 0xFFF5E29B, 0xFFD8C682, 0xFF221B00,
      0xFF52460E, 0xFFF8FFDF, 0xFF263500, 0xFFC6ED6B, 0xFF506B00, 0xFFC9F16E, 0xFFAED455, 0xFF151F00,
      0xFF394D00, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6, 0xFF16130A, 0xFF16130A, 0xFF3D392E,
      0xFF100E06, 0xFF1E1B11, 0xFF222015, 0xFF2D2A1F, 0xFF383529, 0xFFE9E2D1, 0xFF4C4733, 0xFFCFC6AD,
      0xFFE9E2D1, 0xFF343025, 0xFF989079, 0xFF4C4733, 0xFF000000, 0xFF000000, 0xFFE5C524}},
    {0xFF808080, Brightness::light,
     {0xFF5B5C5C, 0xFFFFFFFF, 0xFF747474, 0xFFFEFCFC, 0xFFC7C6C6, 0xFFE3E2E2, 0xFFC7C6C6, 0xFF1B1C1C,
      0xFF464747, 0xFF5F5E5E, 0xFFFFFFFF, 0xFFE4E2E1, 0xFF656464, 0xFFE4E2E1, 0xFFC8C6C5, 0xFF1B1C1C,
      0xFF474746, 0xFF5E5B5D, 0xFFFFFFFF, 0xFF777375, 0xFFFFFBFF, 0xFFE7E1E3, 0xFFCAC5C7, 0xFF1D1B1D,
      0xFF494648, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A, 0xFFFCF8F8, 0xFFDDD9D8, 0xFFFCF8F8,
      0xFFFFFFFF, 0xFFF7F3F2, 0xFFF1EDEC, 0xFFEBE7E7, 0xFFE5E2E1, 0xFF1C1B1B, 0xFFE0E3E3, 0xFF444748,
      0xFF313030, 0xFFF4F0EF, 0xFF747878, 0xFFC4C7C7, 0xFF000000, 0xFF000000, 0xFF5E5E5E}},
    {0xFF808080, Brightness::dark,
     {0xFFC7C6C6, 0xFF303031, 0xFF919190, 0xFF161718, 0xFF5E5E5E, 0xFFE3E2E2, 0xFFC7C6C6, 0xFF1B1C1C,
      0xFF464747, 0xFFC8C6C5, 0xFF303030, 0xFF474746, 0xFFB7B5B4, 0xFFE4E2E1, 0xFFC8C6C5, 0xFF1B1C1C,
      0xFF474746, 0xFFCAC5C7, 0xFF323031, 0xFF948F91, 0xFF181718, 0xFFE7E1E3, 0xFFCAC5C7, 0xFF1D1B1D,
      0xFF494648, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6, 0xFF141313, 0xFF141313, 0xFF3A3939,
      0xFF0E0E0E, 0xFF1C1B1B, 0xFF201F1F, 0xFF2A2A2A, 0xFF353434, 0xFFE5E2E1, 0xFF444748, 0xFFC4C7C7,
      0xFFE5E2E1, 0xFF313030, 0xFF8E9192, 0xFF444748, 0xFF000000, 0xFF000000, 0xFFC7C6C6}},
    {0xFF3D9BE9, Brightness::light,
     {0xFF00629F, 0xFFFFFFFF, 0xFF3D9BE9, 0xFF003052, 0xFF9ACBFF, 0xFFD0E4FF, 0xFF9ACBFF, 0xFF001D34,
      0xFF004A79, 0xFF44617F, 0xFFFFFFFF, 0xFFBCDAFD, 0xFF43607E, 0xFFD0E4FF, 0xFFACC9EC, 0xFF001D34,
      0xFF2B4966, 0xFF83439C, 0xFFFFFFFF, 0xFFC07BD8, 0xFF4D0867, 0xFFF9D8FF, 0xFFEDB1FF, 0xFF320046,
      0xFF692A82, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A, 0xFFF8F9FF, 0xFFD7DAE1, 0xFFF8F9FF,
      0xFFFFFFFF, 0xFFF1F3FA, 0xFFEBEEF5, 0xFFE5E8EF, 0xFFE0E2E9, 0xFF181C21, 0xFFDCE3EF, 0xFF404751,
      0xFF2D3136, 0xFFEEF1F8, 0xFF707882, 0xFFC0C7D3, 0xFF000000, 0xFF000000, 0xFF00629F}},
    {0xFF3D9BE9, Brightness::dark,
     {0xFF9ACBFF, 0xFF003355, 0xFF3D9BE9, 0xFF003052, 0xFF00629F, 0xFFD0E4FF, 0xFF9ACBFF, 0xFF001D34,
      0xFF004A79, 0xFFACC9EC, 0xFF12324E, 0xFF2B4966, 0xFF9AB8DA, 0xFFD0E4FF, 0xFFACC9EC, 0xFF001D34,
      0xFF2B4966, 0xFFEDB1FF, 0xFF500C69, 0xFFC07BD8, 0xFF4D0867, 0xFFF9D8FF, 0xFFEDB1FF, 0xFF320046,
      0xFF692A82, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6, 0xFF101418, 0xFF101418, 0xFF36393F,
      0xFF0B0F13, 0xFF181C21, 0xFF1C2025, 0xFF262A2F, 0xFF31353A, 0xFFE0E2E9, 0xFF404751, 0xFFC0C7D3,
      0xFFE0E2E9, 0xFF2D3136, 0xFF8A919C, 0xFF404751, 0xFF000000, 0xFF000000, 0xFF9ACBFF}},
};

QColor roleOf(const ColorScheme& scheme, const char* role) {
    const int index = ColorScheme::staticMetaObject.indexOfProperty(role);
    return ColorScheme::staticMetaObject.property(index).readOnGadget(&scheme).value<QColor>();
}

}  // namespace

TEST(SeedScheme, EveryRoleMatchesTheReferenceValues) {
    for (const SchemeCase& c : kCases) {
        const ColorScheme scheme = seed_scheme::contentScheme(c.seed, c.brightness);
        EXPECT_EQ(scheme.isDark(), c.brightness == Brightness::dark);
        for (size_t i = 0; i < kRoles.size(); ++i) {
            EXPECT_EQ(roleOf(scheme, kRoles[i]).rgba(), c.roles[i])
                << std::hex << "seed " << c.seed << (c.brightness == Brightness::dark ? " dark " : " light ")
                << kRoles[i];
        }
    }
}

// A start works the seed's scheme out ahead: the scheme of the seed asked
// for ahead, and of any other seed meanwhile, is the reference one.
TEST(SeedScheme, SchemesMatchTheReferenceWithASeedWorkedOutAhead) {
    const size_t count = std::size(kCases);
    for (size_t i = 0; i < count; ++i) {
        const SchemeCase& c = kCases[i];
        const QRgb other = kCases[(i + 3) % count].seed;
        for (const QRgb ahead : {c.seed, other}) {
            seed_scheme::prefetch(ahead);
            const ColorScheme scheme = seed_scheme::contentScheme(c.seed, c.brightness);
            for (size_t r = 0; r < kRoles.size(); ++r) {
                EXPECT_EQ(roleOf(scheme, kRoles[r]).rgba(), c.roles[r])
                    << std::hex << "seed " << c.seed << " ahead " << ahead << " " << kRoles[r];
            }
        }
    }
}

// The kept source must be what the search gives, or the default theme's
// tertiary colours would drift from every other seed's.
TEST(SeedScheme, TheKeptSourceIsTheWorkedOutOne) {
    const std::optional<QRgb> known = seed_scheme::knownTertiarySource(0xFF5B7553);
    ASSERT_TRUE(known.has_value());
    EXPECT_EQ(*known, seed_scheme::tertiarySourceOf(0xFF5B7553));
    EXPECT_FALSE(seed_scheme::knownTertiarySource(0xFF3D9BE9).has_value());
}

TEST(SeedScheme, ContentVariantKeepsTheSeedAsPrimaryContainer) {
    for (QRgb seed : {0xFF5B7553u, 0xFF6750A4u, 0xFF3D9BE9u}) {
        EXPECT_EQ(seed_scheme::contentScheme(seed, Brightness::light).primaryContainer.rgba(), seed);
    }
}

TEST(Hct, ConvertsColoursBothWays) {
    struct {
        QRgb argb;
        double hue, chroma, tone;
    } known[] = {
        {0xFF5B7553, 142.860129, 24.317516, 46.406894},
        {0xFFFF0000, 27.408225, 113.357887, 53.232882},
        {0xFF0000FF, 282.788180, 87.230694, 32.302587},
        {0xFFFFFFFF, 209.491959, 2.869035, 100.0},
        {0xFF000000, 0.0, 0.0, 0.0},
    };
    for (const auto& k : known) {
        const hct::Hct h = hct::Hct::fromArgb(k.argb);
        EXPECT_NEAR(h.hue(), k.hue, 1e-4) << std::hex << k.argb;
        EXPECT_NEAR(h.chroma(), k.chroma, 1e-4) << std::hex << k.argb;
        EXPECT_NEAR(h.tone(), k.tone, 1e-4) << std::hex << k.argb;
    }
    // Solving back: in gamut, chroma cut at the gamut's edge, near-white
    // tones whose grey itself carries a hue, and a very dark tone.
    struct {
        double hue, chroma, tone;
        QRgb argb;
    } solved[] = {
        {142.86, 24.32, 46.41, 0xFF5B7553}, {27.4, 113.4, 53.2, 0xFFFF0000}, {282.8, 87.2, 40, 0xFF343DFF},
        {120, 200, 50, 0xFF6D7F00},         {300, 150, 99.3, 0xFFFFFCFF},    {209, 30, 98.9, 0xFFF5FEFF},
        {60, 50, 5, 0xFF1F0C00},
    };
    for (const auto& s : solved) {
        EXPECT_EQ(hct::solveToArgb(s.hue, s.chroma, s.tone), s.argb) << s.hue << " " << s.chroma << " " << s.tone;
    }
}

TEST(Hct, ToneIsKeptWhenChromaIsCut) {
    // Asking for more chroma than sRGB holds keeps hue and tone.
    for (double hue : {10.0, 90.0, 180.0, 270.0}) {
        const hct::Hct h = hct::Hct::from(hue, 300.0, 60.0);
        EXPECT_NEAR(h.tone(), 60.0, 0.5) << hue;
        EXPECT_NEAR(h.hue(), hue, 2.0) << hue;
        EXPECT_LT(h.chroma(), 300.0);
    }
}

TEST(Contrast, TonesAndRatios) {
    EXPECT_NEAR(seed_scheme::ratioOfTones(0, 100), 21.0, 1e-9);
    EXPECT_NEAR(seed_scheme::ratioOfTones(50, 50), 1.0, 1e-9);
    // The tone found for a ratio reaches it, from either side.
    const double lighter = seed_scheme::lighterTone(40, 4.5);
    const double darker = seed_scheme::darkerTone(90, 4.5);
    EXPECT_GE(seed_scheme::ratioOfTones(40, lighter), 4.5);
    EXPECT_GE(seed_scheme::ratioOfTones(90, darker), 4.5);
    EXPECT_EQ(seed_scheme::lighterTone(95, 4.5), -1.0);
    EXPECT_EQ(seed_scheme::darkerTone(5, 4.5), -1.0);
}

TEST(Dislike, BileYellowGreensMoveToTone70) {
    const hct::Hct bile = hct::Hct::from(100, 40, 50);
    ASSERT_TRUE(seed_scheme::isDisliked(bile));
    EXPECT_NEAR(seed_scheme::fixIfDisliked(bile).tone(), 70.0, 0.5);
    const hct::Hct light = hct::Hct::from(100, 40, 70);
    EXPECT_FALSE(seed_scheme::isDisliked(light));
    EXPECT_FALSE(seed_scheme::isDisliked(hct::Hct::from(200, 40, 50)));
}
