#include "app/home_page/layout/title_tile_parts.h"

#include "models/note_model.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace {

// Two rows of the titles list over the same values: above, the parts as
// text items, a rectangle and anchors; below, the one item that draws them.
const char* kRows = R"(
import QtQuick
import Tessik
Window {
    id: win
    property bool current: false
    property bool iconShown: true
    property string icon: "description"
    property color iconInk: "#8a6d3b"
    property string time: "2023-11-21"
    property color timeInk: "#66000000"
    property color accent: "#5B7553"
    property string family: Qt.application.font.family
    width: 400; height: 90; visible: true; color: "#F9FAF3"
    Item {
        objectName: "drawnAsText"
        x: 0; y: 4; width: 356; height: 34
        Rectangle {
            visible: win.current
            width: 2; height: parent.height - 8
            anchors.verticalCenter: parent.verticalCenter
            color: win.accent
        }
        MaterialIcon {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: win.iconShown
            name: win.icon
            size: 16
            color: win.iconInk
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            horizontalAlignment: Text.AlignRight
            text: win.time
            font.family: win.family
            font.pixelSize: 11
            color: win.timeInk
        }
    }
    TitleTileParts {
        objectName: "drawnAsParts"
        x: 0; y: 48; width: 356; height: 34
        current: win.current
        accent: win.accent
        iconShown: win.iconShown
        icon: win.icon
        iconColor: win.iconInk
        time: win.time
        timeColor: win.timeInk
        fontFamily: win.family
    }
}
)";

QImage rowOf(const QImage& grab, const QQuickItem* row) {
    const qreal dpr = grab.devicePixelRatio();
    return grab.copy(QRect(QPoint(0, int(row->y() * dpr)), QSize(int(row->width() * dpr), int(row->height() * dpr))));
}

}  // namespace

TEST(TitleTileParts, DrawsEachPartWhereTheTextItemsDrewIt) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kRows, QUrl(QStringLiteral("qrc:/test/TitleTileRows.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    auto* text = root->findChild<QQuickItem*>(QStringLiteral("drawnAsText"));
    auto* parts = root->findChild<QQuickItem*>(QStringLiteral("drawnAsParts"));
    ASSERT_TRUE(text && parts);

    struct Case {
        const char* name;
        bool current;
        bool iconShown;
        const char* icon;
        const char* time;
        const char* iconInk;
        const char* timeInk;
    };
    // Times of each width a row shows (one wider than its box), the current
    // row's bar, the icon hidden while rows are picked, a dark ink.
    const Case cases[] = {
        {"a date", false, true, "description", "2023-11-21", "#8a6d3b", "#66000000"},
        {"a time of today", false, true, "task_alt", "09:41", "#8a6d3b", "#66000000"},
        {"a month and day", true, true, "slideshow", "12-28", "#1e88e5", "#66000000"},
        {"picking, current", true, false, "description", "2026-12-21", "#8a6d3b", "#66FFFFFF"},
        {"wider than the box", false, true, "check_circle", "2088-08-08 08:08", "#E0E0E0", "#99000000"},
        {"no time", false, true, "description", "", "#8a6d3b", "#66000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->setProperty("current", c.current);
        root->setProperty("iconShown", c.iconShown);
        root->setProperty("icon", QString::fromLatin1(c.icon));
        root->setProperty("time", QString::fromLatin1(c.time));
        root->setProperty("iconInk", QColor(QString::fromLatin1(c.iconInk)));
        root->setProperty("timeInk", QColor(QString::fromLatin1(c.timeInk)));
        QTest::qWait(30);
        const QImage grab = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
        const QImage want = rowOf(grab, text);
        const QImage got = rowOf(grab, parts);
        ASSERT_EQ(want.size(), got.size());
        int differing = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < want.height(); ++y) {
            for (int x = 0; x < want.width(); ++x) {
                if (want.pixel(x, y) == got.pixel(x, y)) continue;
                if (differing++ == 0) firstX = x, firstY = y;
            }
        }
        EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
        // Not two blank rows: the parts draw something where they show.
        EXPECT_NE(want, QImage(want.size(), want.format())) << "the reference row drew nothing";
    }
}

TEST(TitleTileParts, EachPartShowsOnlyWhileItHasSomethingToShow) {
    TitleTileParts parts;
    parts.setSize(QSizeF(300, 34));
    EXPECT_TRUE(parts.barRect().isEmpty());
    EXPECT_TRUE(parts.iconRect().isEmpty()) << "no icon named";
    EXPECT_TRUE(parts.timeRect().isEmpty());
    parts.setCurrent(true);
    parts.setIcon(QStringLiteral("description"));
    parts.setTime(QStringLiteral("09:41"));
    EXPECT_EQ(parts.barRect(), QRectF(0, 4, 2, 26));
    EXPECT_EQ(parts.iconRect(), QRectF(8, 9, 16, 16));
    EXPECT_EQ(parts.timeRect().right(), 292) << "8 px from the right edge";
    parts.setIconShown(false);
    EXPECT_TRUE(parts.iconRect().isEmpty()) << "the select box takes the icon's place";
    parts.setSize(QSizeF(200, 34));
    EXPECT_EQ(parts.timeRect().right(), 192) << "it follows the row's width";
}

// Over a look, the parts show their row's tile of the look's model (its
// icon, the icon's paper colour or else the look's ink, its time, the
// current bar) with the look's inks, and follow the row's index, the
// model's resets and the look.
TEST(TitleTileParts, ShowTheirRowsTileAndFollowTheRowTheModelAndTheLook) {
    const auto note = [](const char* title, int day) {
        NoteMeta meta(QString::fromLatin1(title));
        meta.updatedMs = 1700000000000LL + day * 86400000LL;
        return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(QLatin1String(title)), meta,
                                           QString());
    };
    const QList<std::shared_ptr<NoteEntry>> notes{note("papered", 3), note("plain", 1)};
    note_tiles::Context ctx;
    ctx.now = QDateTime::fromMSecsSinceEpoch(1790000000000LL);
    ctx.currentFile = notes[1]->file();
    ctx.paperHexOf = [](const NoteEntry& n) { return n.title() == QLatin1String("papered") ? QStringLiteral("#FFF59D") : QString(); };
    TitlesListModel titles;
    titles.setNotes(notes, ctx);
    const note_tiles::Tile papered = titles.tileAt(0);
    const note_tiles::Tile plain = titles.tileAt(1);
    ASSERT_FALSE(papered.iconColor.isEmpty()) << "the paper gives the icon a colour";
    ASSERT_NE(papered.timeText, plain.timeText);

    TitleTileLook look;
    look.setTitles(&titles);
    look.setAccent(QColor(0x5B7553));
    look.setIconInk(QColor(0x8a6d3b));
    look.setTimeInk(QColor(0x66000000));
    TitleTileParts parts;
    parts.setSize(QSizeF(300, 34));
    parts.setLook(&look);
    parts.setRow(0);
    EXPECT_EQ(parts.icon(), papered.icon);
    EXPECT_EQ(parts.iconColor(), QColor::fromString(papered.iconColor));
    EXPECT_EQ(parts.time(), papered.timeText);
    EXPECT_FALSE(parts.current());
    EXPECT_EQ(parts.accent(), QColor(0x5B7553));
    EXPECT_EQ(parts.timeColor(), QColor(0x66000000));

    parts.setRow(1);
    EXPECT_EQ(parts.time(), plain.timeText);
    EXPECT_EQ(parts.iconColor(), QColor(0x8a6d3b)) << "no paper: the look's ink";
    EXPECT_TRUE(parts.current());
    EXPECT_FALSE(parts.barRect().isEmpty());

    // A refresh resets the model: the same row now holds the other note.
    titles.setNotes({notes[1], notes[0]}, ctx);
    EXPECT_EQ(parts.time(), papered.timeText);
    EXPECT_FALSE(parts.current());
    look.setIconInk(QColor(0x1e88e5));
    look.setIconsShown(false);
    parts.setRow(0);
    EXPECT_EQ(parts.iconColor(), QColor(0x1e88e5));
    EXPECT_TRUE(parts.iconRect().isEmpty()) << "the select box takes the icon's place";

    // A row the model no longer has, or no model: nothing to show.
    parts.setRow(2);
    EXPECT_TRUE(parts.time().isEmpty());
    EXPECT_FALSE(parts.current());
    parts.setRow(0);
    look.setTitles(nullptr);
    EXPECT_TRUE(parts.icon().isEmpty());
    EXPECT_TRUE(parts.timeRect().isEmpty());
}
