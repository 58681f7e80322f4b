#include "quick_fixture.h"
#include "theme/theme_config.h"
#include "utils/color_utils.h"
#include "widgets/frosted_chrome.h"

#include <QtGui/QPainter>
#include <QtQml/QQmlProperty>

#include <cmath>

namespace {

struct Level {
    const char* name;
    FrostStyle style;
};
const Level kLevels[] = {{"dialog", FrostStyle::dialog()},
                         {"menu", FrostStyle::menu()},
                         {"sheet", FrostStyle::sheet()},
                         {"sidebar", FrostStyle::sidebar()},
                         {"floating", FrostStyle::floating()}};

struct Theme {
    const char* name;
    QRgb surface, onSurface, backdrop;
};
const Theme kThemes[] = {{"light", 0xFFFAF9F6, 0xFF1E2320, 0xFF8090A0}, {"dark", 0xFF141414, 0xFFE3E3E3, 0xFF304050}};

// `behind` replaces the plain backdrop with other content.
QByteArray panelScene(const Level& level, const Theme& theme, const char* extra = "", const char* behind = nullptr) {
    return QStringLiteral(R"(
import QtQuick
import Tessik
Window {
    width: 320; height: 240; color: "%3"
    Item {
        id: backdrop
        objectName: "backdrop"
        anchors.fill: parent
        %6
    }
    FrostBackdrop.source: backdrop
    FrostedPanel {
        objectName: "panel"
        x: 60; y: 40; width: 200; height: 140
        style: FrostStyles.%1
        surface: "%2"
        onSurface: "%4"
        shadowAlpha: 0
        %5
        Text { objectName: "label"; text: "Frost"; color: "%4" }
    }
}
)")
        .arg(QLatin1String(level.name), QColor::fromRgba(theme.surface).name(), QColor::fromRgba(theme.backdrop).name(),
             QColor::fromRgba(theme.onSurface).name(), QLatin1String(extra),
             behind ? QString::fromUtf8(behind)
                    : QStringLiteral(R"(Rectangle { x: 0; y: 0; width: 320; height: 240; color: "%1" })")
                          .arg(QColor::fromRgba(theme.backdrop).name()))
        .toUtf8();
}

}  // namespace

TEST(FrostStyle, LevelsAndCopyWith) {
    struct {
        FrostStyle style;
        double blur, fill, highlight, shade;
    } cases[] = {
        {FrostStyle::dialog(), 26, 0.42, 0.22, 0.04}, {FrostStyle::menu(), 26, 0.40, 0.18, 0.03},
        {FrostStyle::sheet(), 26, 0.44, 0.20, 0.05},  {FrostStyle::sidebar(), 28, 0.66, 0, 0.04},
        {FrostStyle::floating(), 30, 0.62, 0.18, 0.06},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.style.blur, c.blur);
        EXPECT_EQ(c.style.fillAlpha, c.fill);
        EXPECT_EQ(c.style.highlight, c.highlight);
        EXPECT_EQ(c.style.shade, c.shade);
    }
    const FrostStyle blurOnly = FrostStyle::sidebar().copyWith(16);
    EXPECT_EQ(blurOnly, (FrostStyle{16, 0.66, 0, 0.04}));
    EXPECT_EQ(FrostStyle::floating().copyWith(10, 0.96), (FrostStyle{10, 0.96, 0.18, 0.06}));
}

TEST(FrostStyle, SaturationMatrix) {
    const auto identity = saturationMatrix(1.0);
    const std::array<double, 20> expectedIdentity{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(identity[i], expectedIdentity[i], 1e-12) << i;
    const auto m = saturationMatrix(1.4);
    EXPECT_NEAR(m[0], 0.2126 * -0.4 + 1.4, 1e-12);
    EXPECT_NEAR(m[1], 0.7152 * -0.4, 1e-12);
    EXPECT_NEAR(m[12], 0.0722 * -0.4 + 1.4, 1e-12);
    // Greys stay grey: every row sums to one.
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(m[row * 5] + m[row * 5 + 1] + m[row * 5 + 2], 1.0, 1e-12);
}

TEST(FrostedPanelLook, LightAndDarkDifferInThreeWays) {
    const QColor onSurface = QColor::fromRgba(0xFF1E2320);
    const FrostedLook light = resolveFrostedPanel(FrostStyle::dialog(), QColor::fromRgba(0xFFFAF9F6), onSurface);
    const FrostedLook dark = resolveFrostedPanel(FrostStyle::dialog(), QColor::fromRgba(0xFF141414), onSurface);
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    EXPECT_DOUBLE_EQ(light.effectiveHighlight, 0.22);
    EXPECT_DOUBLE_EQ(dark.effectiveHighlight, 0.22 * 0.6);
    EXPECT_EQ(light.tint, onSurface);
    EXPECT_EQ(dark.tint, QColor(Qt::black));
    EXPECT_EQ(light.shadow.rgba(), QVwithOpacity(onSurface, 0.15).rgba());
    EXPECT_EQ(dark.shadow.rgba(), 0x26000000u);
    EXPECT_EQ(light.saturation, 1.4);
    EXPECT_EQ(dark.saturation, 1.25);
    EXPECT_EQ(light.fill.rgb(), 0xFFFAF9F6u);
}

TEST(FrostedPanelLook, BodyTextStaysReadableOverTheWorstBackdrop) {
    // A dark panel over a white page (and a light one over black) at its
    // level's own opacity left its text at about 2:1.
    const AppTheme themes[] = {QVTheme::getLightTheme(), QVTheme::getDarkTheme()};
    for (const AppTheme& theme : themes) {
        const QColor surface = theme.scheme.surface;
        const QColor ink = theme.scheme.onSurface;
        for (const Level& level : kLevels) {
            const FrostedLook look = resolveFrostedPanel(level.style, surface, ink);
            SCOPED_TRACE(std::string(level.name) + (look.dark ? " dark" : " light"));
            const QColor worst = look.dark ? QColor(Qt::white) : QColor(Qt::black);
            EXPECT_GE(look.fill.alpha(), std::lround(level.style.fillAlpha * 255));
            for (const QColor& c : {look.top, look.fill, look.bottom})
                EXPECT_GE(QVcontrastRatio(ink, QValphaBlend(c, worst)), kFrostedTextContrast) << c.name(QColor::HexArgb).toStdString();
            // No more opaque than it takes: one step less falls short, unless
            // the level's own opacity already reads.
            if (look.fill.alpha() > std::lround(level.style.fillAlpha * 255)) {
                const QColor less = QVwithOpacity(surface, (look.fill.alpha() - 1) / 255.0);
                const QColor top = QValphaBlend(QVwithOpacity(Qt::white, 0.14 * look.effectiveHighlight), less);
                const QColor bottom = QValphaBlend(QVwithOpacity(look.tint, level.style.shade * 0.1), less);
                double weakest = 21;
                for (const QColor& c : {top, less, bottom}) weakest = std::min(weakest, QVcontrastRatio(ink, QValphaBlend(c, worst)));
                EXPECT_LT(weakest, kFrostedTextContrast);
            }
        }
    }
}

TEST(FrostedPanelLook, ReadableFillAlphaEdges) {
    const QColor dark = QColor::fromRgba(0xFF141414);
    const QColor light = QColor::fromRgba(0xFFE3E3E3);
    struct Case {
        const char* name;
        double fillAlpha;
        QColor surface, ink;
        bool isDark;
        double expected;  // below 0: only checked to be readable
    };
    const Case cases[] = {
        {"already readable keeps its opacity", 0.9, dark, light, true, 0.9},
        {"raised over white", 0.42, dark, light, true, -1},
        // Mid grey reads at 4.5:1 on no blend of the dark surface and white.
        {"ink unreadable even when opaque", 0.42, dark, QColor(0x77, 0x77, 0x77), true, 1.0},
        {"opaque stays opaque", 1.0, dark, light, true, 1.0},
        {"no fill stays without one", 0.0, dark, light, true, 0.0},
        {"translucent ink counts as opaque", 0.42, dark, QVwithOpacity(light, 0.3), true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double a = frostedReadableFillAlpha(FrostStyle{26, c.fillAlpha, 0, 0}, c.surface, c.ink, c.isDark);
        if (c.expected >= 0) {
            EXPECT_DOUBLE_EQ(a, c.expected);
        } else {
            EXPECT_GT(a, c.fillAlpha);
            EXPECT_LT(a, 1.0);
            EXPECT_GE(QVcontrastRatio(QVwithOpacity(c.ink, 1.0), QValphaBlend(QVwithOpacity(c.surface, a), Qt::white)),
                      kFrostedTextContrast);
        }
    }
}

TEST(FrostedPanelLook, GradientColours) {
    const QColor surface = QColor::fromRgba(0xFFFAF9F6);
    const QColor ink = QColor::fromRgba(0xFF000000);
    const FrostedLook menu = resolveFrostedPanel(FrostStyle::menu(), surface, ink);
    // 0.14 x 0.18 white over the fill, and 0.03 x 0.1 ink under it.
    EXPECT_EQ(menu.top, QValphaBlend(QVwithOpacity(Qt::white, 0.14 * 0.18), menu.fill));
    EXPECT_EQ(menu.bottom, QValphaBlend(QVwithOpacity(ink, 0.003), menu.fill));
    EXPECT_NE(menu.top, menu.fill);
    const FrostedLook sidebar = resolveFrostedPanel(FrostStyle::sidebar(), surface, ink);
    EXPECT_EQ(sidebar.top, sidebar.fill);
    EXPECT_EQ(sidebar.effectiveHighlight, 0.0);
    const FrostedLook noShade = resolveFrostedPanel(FrostStyle{26, 0.4, 0.1, 0}, surface, ink);
    EXPECT_EQ(noShade.bottom, noShade.fill);
}

TEST(FrostedPanelLook, WithoutBlurTheFillIsOpaqueAtEveryLevel) {
    const QColor surface = QColor::fromRgba(0xFFFAF9F6);
    const QColor ink = QColor::fromRgba(0xFF1E2320);
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.name);
        const FrostedLook glass = resolveFrostedPanel(level.style, surface, ink);
        const FrostedLook plain = resolveFrostedPanel(level.style, surface, ink, 0.15, false);
        EXPECT_LT(glass.fill.alpha(), 255);
        EXPECT_EQ(plain.fill.rgba(), surface.rgba());
        EXPECT_EQ(plain.top.alpha(), 255);
        EXPECT_EQ(plain.bottom.alpha(), 255);
        // The same scheme: sheen and shade still grade the opaque fill.
        EXPECT_EQ(plain.top, level.style.highlight > 0 ? QValphaBlend(QVwithOpacity(Qt::white, 0.14 * level.style.highlight), surface)
                                                       : surface);
        EXPECT_EQ(plain.tint, glass.tint);
        EXPECT_EQ(plain.shadow, glass.shadow);
    }
    EXPECT_EQ(frostedChromeFill(Qt::black, 0.4, true).alpha(), 102);
    EXPECT_EQ(frostedChromeFill(Qt::black, 0.4, false).rgba(), 0xFF000000u);
}

TEST(FrostedPanelLook, LuminanceExactlyHalfRendersLight) {
    // No 8-bit grey has luminance 0.5 exactly; 0xBC (0.503) and 0xBB (0.497) straddle it.
    EXPECT_FALSE(resolveFrostedPanel(FrostStyle::menu(), QColor(0xBC, 0xBC, 0xBC), Qt::black).dark);
    EXPECT_TRUE(resolveFrostedPanel(FrostStyle::menu(), QColor(0xBB, 0xBB, 0xBB), Qt::black).dark);
}

class FrostedPanelRender : public QuickFixture {};

TEST_F(FrostedPanelRender, EveryLevelInLightAndDark) {
    for (const Theme& theme : kThemes) {
        for (const Level& level : kLevels) {
            SCOPED_TRACE(std::string(theme.name) + " " + level.name);
            ASSERT_TRUE(load(panelScene(level, theme)));
            auto* panel = find(QStringLiteral("panel"));
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->width(), 200);
            EXPECT_EQ(panel->height(), 140);

            // The blur layer is in the tree, with the level's sigma and the
            // window's backdrop.
            auto* blur = find(QStringLiteral("frostBlur"));
            ASSERT_TRUE(blur);
            EXPECT_EQ(blur->property("blur").toDouble(), level.style.blur);
            EXPECT_EQ(blur->property("backdrop").value<QQuickItem*>(), find(QStringLiteral("backdrop")));
            // The software scene graph cannot draw the effect, so none is made.
            EXPECT_FALSE(find(QStringLiteral("frostGaussian")));

            const QImage img = grab();
            keep(img, QStringLiteral("panel-%1-%2").arg(QLatin1String(theme.name), QLatin1String(level.name)));
            const QRgb backdrop = theme.backdrop;
            // Outside the rounded corner the backdrop shows; inside, the fill.
            EXPECT_TRUE(near(img.pixel(itemPoint(panel, 1, 1)), backdrop)) << std::hex << img.pixel(itemPoint(panel, 1, 1));
            EXPECT_TRUE(near(img.pixel(itemPoint(panel, 198, 138)), backdrop));
            // The software scene graph draws no blur, so the fill is opaque:
            // the surface colour, not the backdrop mixed in.
            EXPECT_FALSE(find(QStringLiteral("frostBlur"))->property("active").toBool());
            const QRgb inside = img.pixel(itemPoint(panel, 100, 80));
            EXPECT_TRUE(near(inside, theme.surface, 4)) << std::hex << inside << " vs " << theme.surface;
            // Corner radius 16: a point 5 px in along the diagonal is filled.
            EXPECT_FALSE(near(img.pixel(itemPoint(panel, 6, 6)), backdrop, 1));
            // The rim brightens the top edge unless the level has no highlight.
            const QRgb topEdge = img.pixel(itemPoint(panel, 100, 0));
            const QRgb belowEdge = img.pixel(itemPoint(panel, 100, 4));
            if (level.style.highlight > 0) {
                EXPECT_GT(qGray(topEdge), qGray(belowEdge));
            } else {
                EXPECT_TRUE(near(topEdge, belowEdge, 2));
            }
        }
    }
}

TEST_F(FrostedPanelRender, TextBehindDoesNotShowThroughWithoutBlur) {
    // Dark text lines behind the panel, as a note behind a context menu.
    for (const Theme& theme : kThemes) {
        for (const Level& level : kLevels) {
            SCOPED_TRACE(std::string(theme.name) + " " + level.name);
            ASSERT_TRUE(load(panelScene(
                level, theme, "",
                R"(Repeater { model: 30; Rectangle { y: index * 8; width: 320; height: 3; color: "#000000" } })")));
            auto* panel = find(QStringLiteral("panel"));
            const QImage img = grab();
            keep(img, QStringLiteral("panel-opaque-%1-%2").arg(QLatin1String(theme.name), QLatin1String(level.name)));
            // The lines show beside the panel...
            int darkOutside = 0;
            for (int y = 0; y < 140; ++y) darkOutside += qGray(img.pixel(itemPoint(panel, -20, y))) < 40;
            EXPECT_GT(darkOutside, 30);
            // ...but inside every row of the panel's middle band is the same.
            int lo = 255, hi = 0;
            for (int y = 30; y < 110; ++y) {
                const int g = qGray(img.pixel(itemPoint(panel, 100, y)));
                lo = std::min(lo, g);
                hi = std::max(hi, g);
            }
            EXPECT_LE(hi - lo, 3) << "lines show through the panel";
        }
    }
}

TEST_F(FrostedPanelRender, BorderIsDrawnOnlyWhenGivenAndInFront) {
    ASSERT_TRUE(load(panelScene(kLevels[0], kThemes[0], R"(borderColor: "#ff0000"; padding: 0
        Rectangle { objectName: "under"; width: 200; height: 140; color: "#0000ff" })")));
    auto* panel = find(QStringLiteral("panel"));
    QImage img = grab();
    keep(img, QStringLiteral("panel-border"));
    // Content fills the panel in blue; the red border still shows on top.
    EXPECT_GT(qRed(img.pixel(itemPoint(panel, 0, 70))), 200);
    EXPECT_LT(qBlue(img.pixel(itemPoint(panel, 0, 70))), 60);
    EXPECT_GT(qBlue(img.pixel(itemPoint(panel, 100, 70))), 200);

    ASSERT_TRUE(load(panelScene(kLevels[0], kThemes[0])));
    EXPECT_FALSE(find(QStringLiteral("frostBorder"))->isVisible());
}

TEST_F(FrostedPanelRender, RimRepaintsOnlyWhenItsInputsChange) {
    ASSERT_TRUE(load(panelScene(kLevels[1], kThemes[0])));
    auto* rim = find(QStringLiteral("frostRim"));
    ASSERT_TRUE(rim);
    EXPECT_DOUBLE_EQ(rim->property("strength").toDouble(), 0.18);
    const int painted = rim->property("paintCount").toInt();
    // Moving the panel does not repaint the rim.
    find(QStringLiteral("panel"))->setX(70);
    grab();
    EXPECT_EQ(rim->property("paintCount").toInt(), painted);
    find(QStringLiteral("panel"))->setProperty("surface", QColor(Qt::black));
    grab();
    EXPECT_DOUBLE_EQ(rim->property("strength").toDouble(), 0.18 * 0.6);
    EXPECT_GT(rim->property("paintCount").toInt(), painted);
}

// A hidden panel (a closed menu, the other layout's bar) paints nothing on
// the window's frames, and its first frame once shown has it whole.
TEST_F(FrostedPanelRender, AHiddenPanelPaintsOnlyOnceShown) {
    ASSERT_TRUE(load(panelScene(kLevels[1], kThemes[0], "visible: false")));
    auto* panel = find(QStringLiteral("panel"));
    auto* rim = find(QStringLiteral("frostRim"));
    ASSERT_TRUE(panel && rim);
    panel->setProperty("shadowAlpha", 0.3);
    const QImage before = grab();
    EXPECT_EQ(rim->property("paintCount").toInt(), 0) << "painted while hidden";
    panel->setVisible(true);
    const QImage shown = grab();
    EXPECT_EQ(rim->property("paintCount").toInt(), 1);
    // The fill and the shadow below the panel show in that same frame.
    EXPECT_NE(shown.pixel(itemPoint(panel, 100, 70)), before.pixel(itemPoint(panel, 100, 70)));
    EXPECT_NE(shown.pixel(itemPoint(panel, 100, 146)), before.pixel(itemPoint(panel, 100, 146)));
    // Hidden again and changed, it paints when it comes back, not before.
    panel->setVisible(false);
    panel->setProperty("surface", QColor(Qt::black));
    grab();
    EXPECT_EQ(rim->property("paintCount").toInt(), 1);
    panel->setVisible(true);
    grab();
    EXPECT_EQ(rim->property("paintCount").toInt(), 2);
}

// A shadow follows its alpha both ways: one that fades to nothing leaves
// the plain backdrop below the panel, and comes back with its alpha.
TEST_F(FrostedPanelRender, AShadowGoesAndComesBackWithItsAlpha) {
    ASSERT_TRUE(load(panelScene(kLevels[1], kThemes[0])));
    auto* panel = find(QStringLiteral("panel"));
    ASSERT_TRUE(panel);
    const QPoint below = itemPoint(panel, 100, 146);
    const QRgb plain = grab().pixel(below);
    EXPECT_TRUE(near(plain, kThemes[0].backdrop, 1));
    for (int round = 0; round < 2; ++round) {
        panel->setProperty("shadowAlpha", 0.3);
        EXPECT_FALSE(near(grab().pixel(below), plain, 3)) << "round " << round;
        panel->setProperty("shadowAlpha", 0);
        EXPECT_EQ(grab().pixel(below), plain) << "round " << round;
    }
}

// A large shadow is drawn from a smaller image with its straight middle
// stretched: every pixel as the whole image has it, whatever the corners,
// offset, spread or a size between pixels.
TEST(BoxShadowPaint, DrawsWhatTheWholeImageHolds) {
    struct Case {
        const char* name;
        QSizeF size;
        qreal blur, spread, dx, dy;
        qreal tl, tr, br, bl;
    };
    for (const Case& c : {Case{"window-sized panel", {1200, 765}, 26, 0, 0, 8, 12, 12, 12, 12},
                          Case{"uneven corners, between pixels", {640.5, 300.25}, 18, 2, -3, 2, 0, 20, 4, 30},
                          Case{"wide bar, round ends", {900, 76}, 8, 0.5, 0, 4, 30, 30, 30, 30},
                          Case{"tall, no blur", {50, 700}, 0, 1, 2, 0, 6, 0, 6, 0}}) {
        SCOPED_TRACE(c.name);
        BoxShadow shadow;
        shadow.setProperty("color", QColor(10, 20, 30, 90));
        shadow.setProperty("blurRadius", c.blur);
        shadow.setProperty("spread", c.spread);
        shadow.setProperty("offsetX", c.dx);
        shadow.setProperty("offsetY", c.dy);
        shadow.setProperty("topLeftRadius", c.tl);
        shadow.setProperty("topRightRadius", c.tr);
        shadow.setProperty("bottomRightRadius", c.br);
        shadow.setProperty("bottomLeftRadius", c.bl);
        shadow.setSize(c.size);
        const QSize pixels(int(std::ceil(c.size.width())), int(std::ceil(c.size.height())));
        auto drawn = [&](auto draw) {
            QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::transparent);
            QPainter p(&out);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            draw(p);
            return out;
        };
        const QImage whole = drawn([&](QPainter& p) { p.drawImage(0, 0, shadow.image(c.size)); });
        const QImage painted = drawn([&](QPainter& p) { shadow.paint(&p); });
        // The shadow is there: under the middle of the box's bottom edge.
        const qreal m = shadow.boxMargin();
        EXPECT_GT(qAlpha(whole.pixel(pixels.width() / 2, int(c.size.height() - m + c.dy + c.spread) - 1)), 0);
        int differ = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                if (painted.pixel(x, y) != whole.pixel(x, y) && differ++ < 3) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << painted.pixel(x, y) << " against "
                                  << whole.pixel(x, y);
                }
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(FrostedPanelRender, ChromeHasBlurAndTintButNoRimOrShadow) {
    ASSERT_TRUE(load(R"(
import QtQuick
import Tessik
Window {
    width: 200; height: 120; color: "#ffffff"
    Item { id: bg; anchors.fill: parent }
    FrostBackdrop.source: bg
    FrostedChrome {
        objectName: "chrome"
        x: 20; y: 20; width: 160; height: 60
        color: "black"; blur: 18; opacityOfTint: 0.4; radius: 22
    }
}
)"));
    auto* chrome = find(QStringLiteral("chrome"));
    EXPECT_TRUE(find(QStringLiteral("frostBlur")));
    EXPECT_FALSE(find(QStringLiteral("frostRim")));
    EXPECT_FALSE(find(QStringLiteral("frostShadow")));
    const QImage img = grab();
    keep(img, QStringLiteral("chrome"));
    // No blur on the software scene graph: the tint is opaque, not 40 % black on white.
    EXPECT_TRUE(near(img.pixel(itemPoint(chrome, 80, 30)), qRgb(0, 0, 0), 2));
    EXPECT_TRUE(near(img.pixel(itemPoint(chrome, 1, 1)), qRgb(255, 255, 255), 1));
    // Shadowless: just outside the bottom edge is the plain background.
    EXPECT_TRUE(near(img.pixel(itemPoint(chrome, 80, 62)), qRgb(255, 255, 255), 1));
}

TEST_F(FrostedPanelRender, ContentStaysInsideThePanel) {
    // Content larger than the panel is cut at its edges (on the software
    // renderer to the rectangle; the rounded cut is checked on OpenGL).
    ASSERT_TRUE(load(panelScene(kLevels[0], kThemes[0],
                                R"(Rectangle { x: -20; y: -20; width: 240; height: 180; color: "#00ff00" })")));
    auto* panel = find(QStringLiteral("panel"));
    const QImage img = grab();
    keep(img, QStringLiteral("panel-clip"));
    EXPECT_GT(qGreen(img.pixel(itemPoint(panel, 100, 2))), 200);
    EXPECT_TRUE(near(img.pixel(itemPoint(panel, 100, -6)), kThemes[0].backdrop));
    EXPECT_TRUE(near(img.pixel(itemPoint(panel, -6, 70)), kThemes[0].backdrop));
    EXPECT_TRUE(near(img.pixel(itemPoint(panel, 206, 70)), kThemes[0].backdrop));
}

TEST_F(FrostedPanelRender, PanelFindsTheBackdropWhenItJoinsAWindowLater) {
    // Menus and sheets build their panel first and put it in the window after.
    ASSERT_TRUE(load(R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 200; height: 120
    Item { id: first; objectName: "first"; anchors.fill: parent }
    Item { id: second; objectName: "second"; anchors.fill: parent }
    Component { id: panelComponent; FrostedPanel { objectName: "late"; surface: "white"; onSurface: "black" } }
    property Item late: null
    function build() { late = panelComponent.createObject(null) }
    function attach() { late.parent = win.contentItem }
    function nameBackdrop(item) { win.FrostBackdrop.source = item }
}
)"));
    QMetaObject::invokeMethod(window(), "build");
    auto* late = window()->property("late").value<QQuickItem*>();
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->property("backdrop").value<QQuickItem*>());
    QMetaObject::invokeMethod(window(), "nameBackdrop", Q_ARG(QVariant, QVariant::fromValue<QObject*>(find("first"))));
    QMetaObject::invokeMethod(window(), "attach");
    EXPECT_EQ(late->property("backdrop").value<QQuickItem*>(), find(QStringLiteral("first")));
    QMetaObject::invokeMethod(window(), "nameBackdrop", Q_ARG(QVariant, QVariant::fromValue<QObject*>(find("second"))));
    EXPECT_EQ(late->property("backdrop").value<QQuickItem*>(), find(QStringLiteral("second")));
}
