#include "app/home_page/layout/layout_icon.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Above, each icon as a canvas drew it; below, the item that draws it now.
const char* kIcons = R"(
import QtQuick
import Tessik
Window {
    id: win
    property string name: "search"
    property color ink: "#5B7553"
    property real side: 18
    property int paints: 0
    width: 120; height: 130; visible: true; color: "#F9FAF3"
    Canvas {
        id: canvas
        objectName: "asCanvas"
        x: 10; y: 10; width: win.side; height: win.side
        onWidthChanged: requestPaint()
        Connections { target: win; function onNameChanged() { canvas.requestPaint() } function onInkChanged() { canvas.requestPaint() } }
        onPainted: win.paints++
        onPaint: {
            const c = getContext("2d")
            c.reset()
            const s = Math.min(width, height) / 24
            c.scale(s, s)
            c.strokeStyle = win.ink
            c.fillStyle = win.ink
            c.lineWidth = 2
            c.lineCap = "round"
            c.lineJoin = "round"
            c.beginPath()
            switch (win.name) {
            case "search": c.arc(10, 10, 6, 0, Math.PI * 2); c.moveTo(14.5, 14.5); c.lineTo(20, 20); c.stroke(); break
            case "filter": c.moveTo(4, 5); c.lineTo(20, 5); c.lineTo(14, 12); c.lineTo(14, 19); c.lineTo(10, 17); c.lineTo(10, 12); c.closePath(); c.stroke(); break
            case "close": c.moveTo(6, 6); c.lineTo(18, 18); c.moveTo(18, 6); c.lineTo(6, 18); c.stroke(); break
            case "chevron-up": c.moveTo(6, 15); c.lineTo(12, 9); c.lineTo(18, 15); c.stroke(); break
            case "chevron-left": c.moveTo(15, 6); c.lineTo(9, 12); c.lineTo(15, 18); c.stroke(); break
            case "chevron-right": c.moveTo(9, 6); c.lineTo(15, 12); c.lineTo(9, 18); c.stroke(); break
            case "arrow-down": c.moveTo(7, 10); c.lineTo(12, 15); c.lineTo(17, 10); c.closePath(); c.fill(); break
            case "arrow-right": c.moveTo(10, 7); c.lineTo(15, 12); c.lineTo(10, 17); c.closePath(); c.fill(); break
            case "note-add": c.moveTo(6, 3); c.lineTo(14, 3); c.lineTo(19, 8); c.lineTo(19, 21); c.lineTo(6, 21); c.closePath(); c.moveTo(12.5, 10); c.lineTo(12.5, 17); c.moveTo(9, 13.5); c.lineTo(16, 13.5); c.stroke(); break
            case "library": c.moveTo(4, 4); c.lineTo(4, 20); c.moveTo(9, 4); c.lineTo(9, 20); c.moveTo(13, 5); c.lineTo(17, 4); c.lineTo(21, 19); c.lineTo(17, 20); c.closePath(); c.stroke(); break
            case "view_list": c.moveTo(4, 6); c.lineTo(20, 6); c.moveTo(4, 12); c.lineTo(20, 12); c.moveTo(4, 18); c.lineTo(20, 18); c.stroke(); break
            case "view_agenda": c.rect(4, 4, 16, 6); c.rect(4, 14, 16, 6); c.stroke(); break
            case "pin": c.moveTo(9, 3); c.lineTo(15, 3); c.lineTo(14, 10); c.lineTo(17, 14); c.lineTo(7, 14); c.lineTo(10, 10); c.closePath(); c.moveTo(12, 14); c.lineTo(12, 21); c.stroke(); break
            case "sort": c.moveTo(4, 6); c.lineTo(20, 6); c.moveTo(4, 12); c.lineTo(15, 12); c.moveTo(4, 18); c.lineTo(10, 18); c.stroke(); break
            case "tune": c.moveTo(4, 6); c.lineTo(20, 6); c.moveTo(4, 12); c.lineTo(20, 12); c.moveTo(4, 18); c.lineTo(20, 18); c.moveTo(15, 4); c.lineTo(15, 8); c.moveTo(8, 10); c.lineTo(8, 14); c.moveTo(13, 16); c.lineTo(13, 20); c.stroke(); break
            }
        }
        Loader {
            anchors.centerIn: parent
            active: !icon.drawn
            sourceComponent: MaterialIcon {
                name: win.name
                size: Math.min(canvas.width, canvas.height)
                color: win.ink
            }
        }
    }
    LayoutIcon {
        id: icon
        objectName: "asItem"
        x: 10; y: 70; width: win.side; height: win.side
        name: win.name
        color: win.ink
    }
}
)";

QImage areaOf(const QImage& grab, const QQuickItem* item) {
    const qreal dpr = grab.devicePixelRatio();
    return grab.copy(QRect(QPoint(int(item->x() * dpr), int(item->y() * dpr)),
                           QSize(int(item->width() * dpr), int(item->height() * dpr))));
}

struct Difference {
    int pixels = 0;
    int largest = 0;  // of any channel
    int inked = 0;    // pixels of the reference off the background
};

Difference compare(const QImage& want, const QImage& got, QRgb background) {
    Difference d;
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = want.pixel(x, y);
            const QRgb b = got.pixel(x, y);
            if (a != background) ++d.inked;
            if (a == b) continue;
            ++d.pixels;
            d.largest = std::max({d.largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return d;
}

}  // namespace

TEST(LayoutIconLook, DrawsEachIconAsTheCanvasAndTheGlyphDid) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kIcons, QUrl(QStringLiteral("qrc:/test/LayoutIcons.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    auto* canvas = root->findChild<QQuickItem*>(QStringLiteral("asCanvas"));
    auto* item = root->findChild<QQuickItem*>(QStringLiteral("asItem"));
    ASSERT_TRUE(canvas && item);
    const QRgb background = qRgb(0xF9, 0xFA, 0xF3);

    struct Case {
        const char* name;
        double side;
        const char* ink;
        bool glyph;
    };
    // Every line icon at the sizes the frame shows them, a dark and a light
    // ink, and glyph names, which go to the icon font (odd sizes too: the
    // glyph's square is centred as anchors centred it).
    const Case cases[] = {
        {"search", 18, "#5B7553", false},    {"filter", 16, "#5B7553", false},
        {"close", 12, "#1D1B20", false},     {"chevron-up", 18, "#49454F", false},
        {"chevron-left", 14, "#49454F", false}, {"chevron-right", 14, "#E6E1E5", false},
        {"arrow-down", 12, "#5B7553", false}, {"arrow-right", 16, "#5B7553", false},
        {"note-add", 22, "#5B7553", false},  {"library", 20, "#1D1B20", false},
        {"view_list", 16, "#1D1B20", false}, {"view_agenda", 16, "#1D1B20", false},
        {"pin", 48, "#8a6d3b", false},       {"sort", 16, "#49454F", false},
        {"tune", 16, "#5B7553", false},      {"tag", 20, "#5B7553", true},
        {"lightbulb", 20, "#49454F", true},  {"auto_awesome", 13, "#5B7553", true},
        {"auto_awesome", 15, "#5B7553", true}, {"refresh", 17, "#5B7553", true}, {"description", 14, "#5B7553", true},
        {"dashboard", 48, "#5B7553", true}, {"add", 17, "#5B7553", true}, {"label", 13, "#5B7553", true}, {"unfold_more", 18, "#5B7553", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int paintsBefore = root->property("paints").toInt();
        root->setProperty("name", QString::fromLatin1(c.name));
        root->setProperty("side", c.side);
        root->setProperty("ink", QColor(QString::fromLatin1(c.ink)));
        if (!c.glyph) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("paints").toInt() > paintsBefore; }));
        }
        QTest::qWait(30);
        const QImage grab = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QImage want = areaOf(grab, canvas);
        const QImage got = areaOf(grab, item);
        ASSERT_EQ(want.size(), got.size());
        EXPECT_EQ(item->property("drawn").toBool(), !c.glyph);
        const Difference d = compare(want, got, background);
        EXPECT_GT(d.inked, 8) << "the reference drew nothing";
        EXPECT_EQ(d.pixels, 0) << "of " << d.inked << " inked, largest channel step " << d.largest;
    }
}

TEST(LayoutIconLook, TheFirstFrameAlreadyHasTheIcon) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Tessik
Window {
    width: 60; height: 40; visible: true; color: "white"
    LayoutIcon { x: 4; y: 4; width: 18; height: 18; name: "search"; color: "black" }
    LayoutIcon { x: 30; y: 4; width: 18; height: 18; name: "tag"; color: "black" }
    LayoutIcon { objectName: "unknown"; x: 4; y: 24; width: 12; height: 12; name: "no-such-icon"; color: "black" }
})", QUrl(QStringLiteral("qrc:/test/FirstIcons.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    const QImage first = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    const auto inkIn = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += first.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    EXPECT_GT(inkIn(QRect(4, 4, 18, 18)), 20) << "the line icon";
    EXPECT_GT(inkIn(QRect(30, 4, 18, 18)), 20) << "the glyph";
    EXPECT_EQ(inkIn(QRect(0, 24, 60, 16)), 0) << "a name neither drawn nor in the font shows nothing";
}
