// The frosted blur on a real GPU scene graph. The other view tests run on the
// software renderer, which draws no shader effects; this one runs under an X
// display with OpenGL (Mesa's llvmpipe on machines without a GPU) and checks
// the pixels the blur produces. Started by CTest through xvfb-run.
#include "quick_fixture.h"
#include "support/qt_printers.h"
#include "utils/color_utils.h"
#include "widgets/frosted_bottom_sheet.h"

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QSGRendererInterface>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

constexpr QRgb kRed = 0xFFD02020;
constexpr QRgb kBlue = 0xFF2020D0;

const char* kStripes = R"(
        Repeater {
            model: 67
            Rectangle { x: index * 6; width: 6; height: 300; color: index % 2 ? "#2020d0" : "#d02020" }
        })";

// A panel with no fill over a backdrop, so what shows inside it is the
// filtered backdrop alone.
QByteArray scene(const char* backdrop, const char* panelContent = "") {
    return QByteArray(R"(
import QtQuick
import Tessik
Window {
    width: 400; height: 300; color: "black"
    Item {
        id: backdrop
        anchors.fill: parent
        %1
    }
    FrostBackdrop.source: backdrop
    FrostedPanel {
        objectName: "panel"
        x: 100; y: 70; width: 200; height: 160
        style: FrostStyles.copyWith(FrostStyles.menu, 26, 0)
        surface: "white"; onSurface: "black"
        shadowAlpha: 0
        %2
    }
}
)")
        .replace("%1", backdrop)
        .replace("%2", panelContent);
}

class FrostGl : public QuickFixture {};

TEST_F(FrostGl, RunsOnOpenGL) {
    ASSERT_TRUE(load(scene(kStripes)));
    const auto api = window()->rendererInterface()->graphicsApi();
    EXPECT_EQ(api, QSGRendererInterface::OpenGL) << "graphics API " << int(api);
    EXPECT_TRUE(find(QStringLiteral("frostBlur"))->property("active").toBool());
}

TEST_F(FrostGl, BlursOnlyBehindThePanel) {
    ASSERT_TRUE(load(scene(kStripes)));
    settle(200);
    const QImage img = grab();
    keep(img, QStringLiteral("gl-blur"));
    auto* panel = find(QStringLiteral("panel"));

    // Outside: the stripes untouched, pure red or pure blue.
    for (int x = 10; x < 90; ++x) {
        const QRgb p = img.pixel(x, 150);
        EXPECT_TRUE(near(p, kRed, 2) || near(p, kBlue, 2)) << x << " " << std::hex << p;
    }
    // Inside, away from the rim: red and blue mixed evenly, the stripes gone.
    int minRed = 255, maxRed = 0, minBlue = 255, maxBlue = 0;
    for (int y = 20; y < 140; y += 10) {
        for (int x = 20; x < 180; ++x) {
            const QRgb p = img.pixel(itemPoint(panel, x, y));
            minRed = std::min(minRed, qRed(p));
            maxRed = std::max(maxRed, qRed(p));
            minBlue = std::min(minBlue, qBlue(p));
            maxBlue = std::max(maxBlue, qBlue(p));
        }
    }
    EXPECT_LT(maxRed - minRed, 24);
    EXPECT_LT(maxBlue - minBlue, 24);
    EXPECT_GT(minRed, 60);
    EXPECT_GT(minBlue, 60);
    EXPECT_LT(maxRed, 200);
    EXPECT_LT(maxBlue, 200);
}

TEST_F(FrostGl, BlurSamplesWhatLiesDirectlyBehind) {
    // Red on the left half, blue on the right: the soft edge inside the panel
    // must be centred on the backdrop's edge, under the panel's middle.
    ASSERT_TRUE(load(scene(R"(Rectangle { width: 200; height: 300; color: "#d02020" }
        Rectangle { x: 200; width: 200; height: 300; color: "#2020d0" })")));
    settle(200);
    const QImage img = grab();
    keep(img, QStringLiteral("gl-blur-edge"));
    auto* panel = find(QStringLiteral("panel"));
    for (int y : {40, 80, 120}) {
        const QRgb middle = img.pixel(itemPoint(panel, 100, y));
        EXPECT_NEAR(qRed(middle), qBlue(middle), 24) << y;
        for (int d : {8, 20, 40}) {
            const QRgb left = img.pixel(itemPoint(panel, 100 - d, y));
            const QRgb right = img.pixel(itemPoint(panel, 100 + d, y));
            EXPECT_GT(qRed(left), qBlue(left)) << d;
            EXPECT_GT(qBlue(right), qRed(right)) << d;
            // Mirror images of each other.
            EXPECT_NEAR(qRed(left), qBlue(right), 12) << d;
        }
        // Far from the edge, still unmixed.
        EXPECT_LT(qBlue(img.pixel(itemPoint(panel, 10, y))), 60);
    }
}

TEST_F(FrostGl, ContentIsClippedToTheRoundedCorners) {
    ASSERT_TRUE(load(scene(kStripes, R"(Rectangle { x: -10; y: -10; width: 220; height: 180; color: "#00ff00" })")));
    settle(200);
    const QImage img = grab();
    keep(img, QStringLiteral("gl-clip"));
    auto* panel = find(QStringLiteral("panel"));
    // In the middle and along the straight edges the content shows.
    EXPECT_TRUE(near(img.pixel(itemPoint(panel, 100, 80)), 0xFF00FF00, 40));
    EXPECT_TRUE(near(img.pixel(itemPoint(panel, 100, 158)), 0xFF00FF00, 60));
    // Beyond the 16 px corner the backdrop shows instead, and nothing spills
    // past the panel's edges.
    for (QPoint corner : {QPoint(1, 1), QPoint(198, 1), QPoint(1, 158), QPoint(198, 158)}) {
        const QRgb p = img.pixel(itemPoint(panel, corner.x(), corner.y()));
        EXPECT_LT(qGreen(p), 80) << corner.x() << "," << corner.y() << " " << std::hex << p;
    }
    EXPECT_LT(qGreen(img.pixel(itemPoint(panel, 100, -4))), 40);
    EXPECT_LT(qGreen(img.pixel(itemPoint(panel, -4, 80))), 40);
}

TEST_F(FrostGl, PanelKeepsItsTranslucentFillOnlyWhileItBlurs) {
    // The same menu-level panel twice: once over the backdrop, blurred and
    // translucent, once inside it, where it cannot sample what it lies on.
    ASSERT_TRUE(load(QByteArray(R"(
import QtQuick
import Tessik
Window {
    width: 400; height: 300; color: "black"
    Item {
        id: backdrop
        anchors.fill: parent
        %1
        FrostedPanel {
            objectName: "inside"
            x: 220; y: 70; width: 160; height: 160
            style: FrostStyles.menu
            surface: "#202020"; onSurface: "white"; shadowAlpha: 0
        }
    }
    FrostBackdrop.source: backdrop
    FrostedPanel {
        objectName: "over"
        x: 20; y: 70; width: 160; height: 160
        style: FrostStyles.menu
        surface: "#202020"; onSurface: "white"; shadowAlpha: 0
    }
}
)").replace("%1", kStripes)));
    settle(200);
    const QImage img = grab();
    keep(img, QStringLiteral("gl-opaque-fallback"));
    auto* over = find(QStringLiteral("over"));
    auto* inside = find(QStringLiteral("inside"));
    EXPECT_TRUE(findItem(over, QStringLiteral("frostBlur"))->property("active").toBool());
    EXPECT_FALSE(findItem(inside, QStringLiteral("frostBlur"))->property("active").toBool());
    // Over the backdrop the blurred stripes tint the fill purple; inside, the
    // stripes are hidden by the opaque surface.
    const QRgb blurred = img.pixel(itemPoint(over, 80, 90));
    EXPECT_GT(qRed(blurred), 0x30);
    EXPECT_GT(qBlue(blurred), 0x30);
    for (int x = 20; x < 140; x += 3) {
        const QRgb p = img.pixel(itemPoint(inside, x, 90));
        EXPECT_TRUE(near(p, 0xFF202020, 4)) << x << " " << std::hex << p;
    }
}

TEST_F(FrostGl, TextStaysReadableOverTheBackdropThatFightsIt) {
    // The dark theme's dialogs over a white page, the light theme's over black:
    // what the blur and the fill leave behind the text must still read.
    struct Case {
        const char *name, *level, *backdrop, *surface, *ink;
    };
    const Case cases[] = {{"dark dialog over white", "dialog", "white", "#141414", "#e3e3e3"},
                          {"dark sheet over white", "sheet", "white", "#141414", "#e3e3e3"},
                          {"dark floating over white", "floating", "white", "#141414", "#e3e3e3"},
                          {"light dialog over black", "dialog", "black", "#faf9f6", "#1a1d1c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(QStringLiteral(R"(
import QtQuick
import Tessik
Window {
    width: 400; height: 300; color: "%1"
    Item { id: backdrop; anchors.fill: parent; Rectangle { anchors.fill: parent; color: "%1" } }
    FrostBackdrop.source: backdrop
    FrostedPanel {
        objectName: "panel"
        x: 100; y: 70; width: 200; height: 160
        style: FrostStyles.%2
        surface: "%3"; onSurface: "%4"; shadowAlpha: 0
    }
}
)")
                             .arg(QLatin1String(c.backdrop), QLatin1String(c.level), QLatin1String(c.surface),
                                  QLatin1String(c.ink))
                             .toUtf8()));
        settle(200);
        const QImage img = grab();
        keep(img, QStringLiteral("gl-contrast-%1-%2").arg(QLatin1String(c.level), QLatin1String(c.backdrop)));
        auto* panel = find(QStringLiteral("panel"));
        ASSERT_TRUE(findItem(panel, QStringLiteral("frostBlur"))->property("active").toBool());
        for (QPoint at : {QPoint(100, 30), QPoint(100, 88), QPoint(100, 140)}) {
            const QColor behindText = QColor::fromRgb(img.pixel(itemPoint(panel, at.x(), at.y())));
            EXPECT_GE(QVcontrastRatio(QColor(QLatin1String(c.ink)), behindText), 4.5)
                << at.y() << " " << behindText.name().toStdString();
        }
    }
}

// A submenu: built empty and hidden, then placed, filled and shown.
class FrostGlLate : public FrostGl, public ::testing::WithParamInterface<const char*> {};

TEST_P(FrostGlLate, APanelShownLaterStillBlurs) {
    ASSERT_TRUE(load(QByteArray(R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 400; height: 300; color: "black"
    Item {
        id: backdrop
        anchors.fill: parent
        %1
    }
    FrostBackdrop.source: backdrop
    property bool shown: false
    FrostedPanel {
        objectName: "panel"
        %2
        style: FrostStyles.copyWith(FrostStyles.menu, 26, 0)
        surface: "white"; onSurface: "black"
        shadowAlpha: 0
    }
    function open() { shown = true }
}
)").replace("%1", kStripes).replace("%2", GetParam())));
    settle(100);
    if (QByteArray(GetParam()).startsWith("visible")) {
        EXPECT_FALSE(find(QStringLiteral("frostGaussian"))) << "a hidden panel makes its blur once shown";
    }
    QMetaObject::invokeMethod(window(), "open");
    settle(200);
    EXPECT_TRUE(find(QStringLiteral("frostGaussian")));
    const QImage img = grab();
    keep(img, QStringLiteral("gl-late-panel"));
    auto* panel = find(QStringLiteral("panel"));
    ASSERT_EQ(panel->width(), 200);
    int minRed = 255, maxRed = 0;
    for (int x = 20; x < 180; ++x) {
        const int red = qRed(img.pixel(itemPoint(panel, x, 80)));
        minRed = std::min(minRed, red);
        maxRed = std::max(maxRed, red);
    }
    EXPECT_LT(maxRed - minRed, 24) << "the stripes behind show sharp";
}

INSTANTIATE_TEST_SUITE_P(Ways, FrostGlLate,
                         ::testing::Values("visible: win.shown; x: 100; y: 70; width: 200; height: 160",
                                           "x: 100; y: 70; width: 200; height: win.shown ? 160 : 0",
                                           "x: win.shown ? 100 : 0; y: win.shown ? 70 : 0; width: 200; height: 160",
                                           "visible: win.shown; x: win.shown ? 100 : 0; y: win.shown ? 70 : 0; width: 200; height: 160"));

// A panel that leaves the window, as a closed popup's background does: made
// outside the window and brought in (a popup made at start), or made inside
// it (one made as it opens). Leaving, nothing of it may keep the window: what
// keeps it keeps its textures to the end, where nothing frees them any more.
// Brought back, it still draws frosted and cut to its corners.
class FrostGlLeave : public FrostGl, public ::testing::WithParamInterface<bool> {};

QStringList itemsInAWindow(QQuickItem* item) {
    QStringList out;
    if (item->window()) out << QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(' ') + item->objectName();
    for (QQuickItem* child : item->childItems()) out += itemsInAWindow(child);
    return out;
}

TEST_P(FrostGlLeave, APanelThatLeavesTheWindowLetsGoOfIt) {
    const bool madeInside = GetParam();
    ASSERT_TRUE(load(QByteArray(R"(
import QtQuick
import Tessik
Window {
    width: 400; height: 300; color: "black"
    Item {
        id: backdrop
        anchors.fill: parent
        %1
    }
    FrostBackdrop.source: backdrop
    Item { id: host; anchors.fill: parent }
    property Item outside: Item {}
    property Item panel: null
    Component {
        id: made
        FrostedPanel {
            x: 100; y: 70; width: 200; height: 160
            style: FrostStyles.copyWith(FrostStyles.menu, 26, 0)
            surface: "white"; onSurface: "black"; shadowAlpha: 0
            Rectangle { x: -10; y: -10; width: 220; height: 180; color: "#00ff00" }
        }
    }
    function make(inside) { panel = made.createObject(inside ? host : outside) }
    function join() { panel.parent = host }
    function leave() { panel.parent = outside }
}
)").replace("%1", kStripes)));
    QMetaObject::invokeMethod(window(), "make", Q_ARG(QVariant, madeInside));
    if (!madeInside) QMetaObject::invokeMethod(window(), "join");
    settle(200);
    auto* panel = window()->property("panel").value<QQuickItem*>();
    ASSERT_TRUE(panel);
    ASSERT_FALSE(itemsInAWindow(panel).isEmpty());
    keep(grab(), QStringLiteral("gl-leave-in"));

    QMetaObject::invokeMethod(window(), "leave");
    settle(100);
    EXPECT_EQ(itemsInAWindow(panel), QStringList());

    QMetaObject::invokeMethod(window(), "join");
    settle(200);
    const QImage img = grab();
    keep(img, QStringLiteral("gl-leave-back"));
    EXPECT_TRUE(near(img.pixel(itemPoint(panel, 100, 80)), 0xFF00FF00, 40));
    for (QPoint corner : {QPoint(1, 1), QPoint(198, 158)}) {
        const QRgb p = img.pixel(itemPoint(panel, corner.x(), corner.y()));
        EXPECT_LT(qGreen(p), 80) << corner.x() << "," << corner.y() << " " << std::hex << p;
    }
    QMetaObject::invokeMethod(window(), "leave");
    settle(100);
    EXPECT_EQ(itemsInAWindow(panel), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Made, FrostGlLeave, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Inside" : "Outside"; });

TEST_F(FrostGl, BottomSheetIsFrostedOverTheWindow) {
    ASSERT_TRUE(load(R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 400; height: 300; color: "black"
    Item {
        id: backdrop
        anchors.fill: parent
        Repeater {
            model: 67
            Rectangle { x: index * 6; width: 6; height: 300; color: index % 2 ? "#2020d0" : "#d02020" }
        }
    }
    FrostBackdrop.source: backdrop
    Component { id: empty; Item { height: 120 } }
    function open() { FrostedSheets.showFrostedBottomSheet(empty, win.contentItem, "#000000", "#ffffff", {}) }
}
)"));
    QMetaObject::invokeMethod(window(), "open");
    // Until it has risen; animations run late on a loaded machine.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* overlay = find(QStringLiteral("frostedSheetOverlay"));
        return overlay && overlay->property("presented").toDouble() == 1.0;
    }, 5000));
    settle(50);
    const QImage img = grab();
    keep(img, QStringLiteral("gl-sheet"));
    // Above the sheet the scrim only darkens the stripes; inside it they are blurred away.
    EXPECT_GT(std::abs(qRed(img.pixel(30, 60)) - qRed(img.pixel(36, 60))), 60);
    // Down to the window's bottom edge, where the blur has nothing below to sample.
    for (int y : {250, 290, 299}) {
        int minRed = 255, maxRed = 0;
        for (int x = 60; x < 340; ++x) {
            const int red = qRed(img.pixel(x, y));
            minRed = std::min(minRed, red);
            maxRed = std::max(maxRed, red);
        }
        EXPECT_LT(maxRed - minRed, 16) << y;
    }
    for (auto* sheet = FrostedBottomSheetController::topSheet(); sheet; sheet = FrostedBottomSheetController::topSheet())
        sheet->dismiss();
    settle(300);
}

}  // namespace

int main(int argc, char** argv) {
    // A real window system and the default (GPU) scene graph.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_QUICK_BACKEND");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
