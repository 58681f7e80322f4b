#include "quick_fixture.h"
#include "widgets/frosted_menu.h"

#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtTest/QTest>

#include <memory>

using frosted_menu::place;

TEST(FrostedMenuLayout, EstimatedHeight) {
    QList<FrostedMenuEntry::Kind> kinds(10, FrostedMenuEntry::Ordinary);
    kinds << FrostedMenuEntry::Header << FrostedMenuEntry::Header << FrostedMenuEntry::Divider;
    EXPECT_EQ(frosted_menu::estimatedHeight(kinds), 455);
    EXPECT_EQ(frosted_menu::estimatedHeight({}), 8);
    EXPECT_EQ(frosted_menu::estimatedHeight({FrostedMenuEntry::Custom, FrostedMenuEntry::ReadyMade}), 84);
}

TEST(FrostedMenuLayout, Placement) {
    struct {
        const char* what;
        QRectF anchor;
        QSizeF overlay;
        double estimate, width;
        std::optional<double> maxHeight;
        double left, top, maxH;
    } cases[] = {
        {"below the anchor", {100, 100, 40, 20}, {800, 600}, 200, 220, {}, 100, 126, 466},
        {"pushed in from the right edge", {700, 100, 40, 20}, {800, 600}, 200, 220, {}, 572, 126, 466},
        {"wider than the overlay starts at 8", {10, 100, 40, 20}, {200, 600}, 200, 220, {}, 8, 126, 466},
        {"above when there is no room below", {100, 500, 40, 20}, {800, 600}, 200, 220, {}, 100, 294, 486},
        {"above but never above 8", {100, 150, 40, 300}, {800, 500}, 455, 220, {}, 100, 8, 136},
        {"capped by menuMaxHeight", {100, 100, 40, 20}, {800, 600}, 455, 220, 120.0, 100, 126, 120},
    };
    for (const auto& c : cases) {
        const auto p = place(c.anchor, c.overlay, c.estimate, c.width, {0, 6}, c.maxHeight);
        EXPECT_DOUBLE_EQ(p.left, c.left) << c.what;
        EXPECT_DOUBLE_EQ(p.top, c.top) << c.what;
        EXPECT_DOUBLE_EQ(p.maxHeight, c.maxH) << c.what;
    }
}

TEST(FrostedMenuLayout, WidthFollowsTheWidestRowWithinTheOverlay) {
    const struct {
        const char* what;
        double requested, natural, overlay, width;
    } cases[] = {
        {"rows that fit keep the width asked for", 250, 180, 800, 250},
        {"a wider row widens it, to whole pixels", 250, 301.2, 800, 302},
        {"no wider than the overlay leaves", 250, 900, 600, 584},
        {"never narrower than asked, even in a small overlay", 250, 400, 200, 250},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(frosted_menu::fittedWidth(c.requested, c.natural, c.overlay), c.width) << c.what;
}

TEST(FrostedMenuEntry, KindsAndRowColours) {
    FrostedMenuEntry plain;
    EXPECT_EQ(plain.kind(), FrostedMenuEntry::Ordinary);
    std::unique_ptr<FrostedMenuEntry> divider(FrostedMenuEntry::divider());
    EXPECT_EQ(divider->kind(), FrostedMenuEntry::Divider);
    EXPECT_FALSE(divider->choosable());
    std::unique_ptr<FrostedMenuEntry> header(FrostedMenuEntry::header(QStringLiteral("Tags")));
    EXPECT_EQ(header->kind(), FrostedMenuEntry::Header);
    EXPECT_FALSE(header->enabled);
    // A builder wins over every other marker.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    FrostedMenuEntry custom;
    custom.isDivider = true;
    custom.builder = &component;
    EXPECT_EQ(custom.kind(), FrostedMenuEntry::Custom);

    const QColor ink(0x20, 0x30, 0x40);
    EXPECT_EQ(frosted_menu::labelColor(plain, ink).alpha(), 217);  // 0.85
    plain.color = Qt::red;
    EXPECT_EQ(frosted_menu::labelColor(plain, ink), QColor(Qt::red));
    EXPECT_EQ(frosted_menu::iconColor(plain, ink), QColor(Qt::red));
    plain.iconColor = Qt::blue;
    EXPECT_EQ(frosted_menu::iconColor(plain, ink), QColor(Qt::blue));
    plain.enabled = false;
    EXPECT_EQ(frosted_menu::labelColor(plain, ink).alpha(), 77);  // 0.3
    EXPECT_EQ(frosted_menu::iconColor(plain, ink).alpha(), 77);
}

namespace {
const QByteArray kMenuScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 480; height: 360; color: "#8090a0"
    property var result: "pending"
    property var result2: "pending"
    property int underTaps: 0
    property var chosen: []
    Item { id: bg; anchors.fill: parent }
    FrostBackdrop.source: bg
    MouseArea { anchors.fill: parent; onPressed: win.underTaps++ }
    Rectangle { id: anchor; objectName: "anchor"; x: 40; y: 40; width: 60; height: 24; color: "#335" }
    FrostedMenuButton {
        id: button
        objectName: "button"
        x: 400; y: 300
        surface: "#FAF9F6"; onSurface: "#1E2320"
        itemBuilder: function() { return [FrostedMenus.entry({label: "Pin", value: "pin"}),
                                          FrostedMenus.entry({label: "Nothing"})] }
        onSelected: function(value) { win.chosen.push(value) }
    }
    function open(entries, options) {
        const m = FrostedMenus.showFrostedMenu(anchor, entries, "#1E2320", "#FAF9F6", options || {})
        if (m) m.finished.connect(function(v) { win.result = v === undefined ? "none" : v })
        return m
    }
    function longSample() {
        return [FrostedMenus.entry({label: "Copy Internal Link to the Clipboard", icon: "cloud", shortcut: "Ctrl+Shift+C", value: "c"}),
                FrostedMenus.entry({label: "Pin", value: "p"})]
    }
    function sample() {
        return [
            FrostedMenus.header("Note", "cloud"),
            FrostedMenus.entry({label: "Open", value: "open", icon: "cloud", shortcut: "Ctrl+O"}),
            FrostedMenus.entry({label: "Checked", value: "checked", checked: true}),
            FrostedMenus.divider(),
            FrostedMenus.entry({label: "Disabled", value: "disabled", enabled: false}),
            FrostedMenus.entry({label: "Delete", value: "delete", color: "#BA1A1A"})
        ]
    }
}
)";
}  // namespace

class FrostedMenuView : public QuickFixture {
protected:
    QObject* open(const QString& opts = QStringLiteral("{}")) {
        QVariant menu;
        QMetaObject::invokeMethod(window(), "open", Q_RETURN_ARG(QVariant, menu),
                                  Q_ARG(QVariant, call("sample")), Q_ARG(QVariant, evaluate(opts)));
        settle(200);
        return menu.value<QObject*>();
    }
    QVariant call(const char* fn) {
        QVariant out;
        QMetaObject::invokeMethod(window(), fn, Q_RETURN_ARG(QVariant, out));
        return out;
    }
    QVariant evaluate(const QString& js) { return engine_.evaluate(QStringLiteral("(") + js + QStringLiteral(")")).toVariant(); }
    QVariant result() { return window()->property("result"); }
    QQuickItem* row(int i) { return find(QStringLiteral("frostedMenuRow%1").arg(i)); }
    void tapAt(QQuickItem* item, QPointF p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(window(), b, {}, itemPoint(item, p.x(), p.y()));
        settle();
    }
};

TEST_F(FrostedMenuView, RendersRowsByKindAtTheAnchor) {
    ASSERT_TRUE(load(kMenuScene));
    ASSERT_TRUE(open());
    auto* panel = find(QStringLiteral("frostedMenuPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 220);
    const QPointF topLeft = panel->mapToScene(QPointF(0, 0));
    EXPECT_EQ(topLeft, QPointF(40, 40 + 24 + 6));
    // Rows: header 30ish, ordinary 38, divider 7; the column adds 4 + 4.
    ASSERT_TRUE(row(5));
    EXPECT_EQ(row(3)->height(), 7);
    EXPECT_NEAR(row(1)->height(), 38, 2);
    EXPECT_TRUE(find(QStringLiteral("frostBlur")));
    // The checked row is bold with a check mark; the disabled one is faint.
    auto* checkedLabel = findItem(row(2), QStringLiteral("rowLabel"));
    EXPECT_EQ(checkedLabel->property("font").value<QFont>().weight(), 600);
    EXPECT_TRUE(findItem(row(2), QStringLiteral("checkMark"))->isVisible());
    EXPECT_FALSE(findItem(row(1), QStringLiteral("checkMark"))->isVisible());
    auto* disabledLabel = findItem(row(4), QStringLiteral("rowLabel"));
    EXPECT_NEAR(disabledLabel->property("color").value<QColor>().alphaF(), 0.3, 0.01);
    QImage img = grab();
    keep(img, QStringLiteral("menu-open"));
    // Rounded corner of radius 12: the very corner shows the window behind.
    EXPECT_TRUE(near(img.pixel(itemPoint(panel, 0, 0)), qRgb(0x80, 0x90, 0xa0), 2));
}

// A label longer than the width asked for widens the menu, shortcut and
// all, and the menu is placed again to stay inside the window.
TEST_F(FrostedMenuView, ALongLabelWidensTheMenuInsteadOfBeingCut) {
    ASSERT_TRUE(load(kMenuScene));
    QVariant menu;
    QMetaObject::invokeMethod(window(), "open", Q_RETURN_ARG(QVariant, menu), Q_ARG(QVariant, call("longSample")),
                              Q_ARG(QVariant, evaluate(QStringLiteral("{width: 150}"))));
    settle(200);
    ASSERT_TRUE(menu.value<QObject*>());
    auto* panel = find(QStringLiteral("frostedMenuPanel"));
    ASSERT_TRUE(panel);
    EXPECT_GT(panel->width(), 150);
    EXPECT_LE(panel->mapToScene(QPointF(panel->width(), 0)).x(), 480 - 8) << "inside the window";
    auto* label = findItem(row(0), QStringLiteral("rowLabel"));
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->property("truncated").toBool());
    EXPECT_GE(label->width(), label->implicitWidth());
    EXPECT_EQ(row(1)->width(), row(0)->width()) << "every row takes the menu's width";
}

TEST_F(FrostedMenuView, ChoosingClosesWithTheValue) {
    ASSERT_TRUE(load(kMenuScene));
    ASSERT_TRUE(open());
    EXPECT_TRUE(FrostedMenuController::openMenu());
    tapAt(row(4), {60, 15});  // disabled: ignored
    EXPECT_EQ(result().toString(), QStringLiteral("pending"));
    tapAt(row(5), {60, 15});
    EXPECT_EQ(result().toString(), QStringLiteral("delete"));
    EXPECT_FALSE(FrostedMenuController::openMenu());
    EXPECT_FALSE(find(QStringLiteral("frostedMenuPanel")) && find(QStringLiteral("frostedMenuPanel"))->isVisible());
}

TEST_F(FrostedMenuView, EscapeAndOutsideTapsDismiss) {
    ASSERT_TRUE(load(kMenuScene));
    ASSERT_TRUE(open());
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(result().toString(), QStringLiteral("none"));

    window()->setProperty("result", QStringLiteral("pending"));
    ASSERT_TRUE(open());
    const int under = window()->property("underTaps").toInt();
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(400, 20));
    settle();
    EXPECT_EQ(result().toString(), QStringLiteral("none"));
    // The same press reached the view underneath.
    EXPECT_EQ(window()->property("underTaps").toInt(), under + 1);

    window()->setProperty("result", QStringLiteral("pending"));
    ASSERT_TRUE(open());
    QTest::mouseClick(window(), Qt::RightButton, {}, QPoint(400, 20));
    settle();
    EXPECT_EQ(result().toString(), QStringLiteral("none"));
}

TEST_F(FrostedMenuView, OpeningASecondMenuDismissesTheFirst) {
    ASSERT_TRUE(load(kMenuScene));
    QObject* first = open();
    ASSERT_TRUE(first);
    QVariant firstResult = QStringLiteral("pending");
    QObject::connect(qobject_cast<FrostedMenuController*>(first), &FrostedMenuController::finished,
                     [&](const QVariant& v) { firstResult = v; });
    QObject* second = open(QStringLiteral("{globalPosition: Qt.point(300, 200)}"));
    ASSERT_TRUE(second);
    EXPECT_FALSE(firstResult.isValid());
    EXPECT_EQ(FrostedMenuController::openMenu(), second);
    QQuickItem* panel = find(QStringLiteral("frostedMenuPanel"));
    ASSERT_TRUE(panel);
    qobject_cast<FrostedMenuController*>(second)->dismiss();
    settle();
}

// A menu opened from an item of a view that Qt is still making a little at a
// time between frames shows its rows and takes a tap meanwhile: made in that
// item's context, its rows waited for the rest of the view, and on a busy
// machine the menu stood empty, or its rows took no tap, for seconds.
TEST_F(FrostedMenuView, AMenuOpenedFromAViewStillBeingMadeShowsItsRowsMeanwhile) {
    QQmlIncubationController slices;
    QQuickItem* anchor = openAViewStillBeingMade(slices, 480, 360);
    ASSERT_TRUE(anchor);
    ASSERT_TRUE(stillBeingMade());
    ASSERT_EQ(anchor->window(), window());
    auto* open = new FrostedMenuEntry;
    open->label = QStringLiteral("Open");
    open->value = QStringLiteral("open");
    auto* remove = new FrostedMenuEntry;
    remove->label = QStringLiteral("Delete");
    remove->value = QStringLiteral("delete");
    QVariant chosen = QStringLiteral("pending");
    FrostedMenuController* menu = showFrostedMenu(anchor, {open, remove}, Qt::black, Qt::white, {},
                                                  [&](const QVariant& v) { chosen = v; });
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->panel());
    settle();
    nextFrame();
    // The column's padding alone is 8.
    EXPECT_GT(menu->panel()->height(), 8 + 2 * 30);
    ASSERT_TRUE(row(1));
    tapAt(row(1), {60, 15});
    EXPECT_EQ(chosen.toString(), QStringLiteral("delete"));
    EXPECT_TRUE(stillBeingMade()) << "nothing here waited for the view";
    finishMaking(slices);
}

// The owner of an open menu's entries goes (a note's header built again, a
// view torn down): the menu closes as dismissed and, laid out again, reads
// none of them. It kept their pointers and read them freed.
TEST_F(FrostedMenuView, AMenuWhoseEntriesGoClosesAndReadsNoneOfThem) {
    ASSERT_TRUE(load(kMenuScene));
    auto owner = std::make_unique<QObject>();
    QList<FrostedMenuEntry*> entries;
    for (const char* value : {"note", "journal", "task"}) {
        auto* e = new FrostedMenuEntry(owner.get());
        e->label = QString::fromLatin1(value);
        e->value = e->label;
        entries << e;
    }
    QVariant chosen = QStringLiteral("pending");
    QPointer<FrostedMenuController> menu =
        showFrostedMenu(find(QStringLiteral("button")), entries, Qt::black, Qt::white, {},
                        [&](const QVariant& v) { chosen = v; });
    ASSERT_TRUE(menu);
    settle();
    ASSERT_TRUE(row(2));
    owner.reset();
    EXPECT_FALSE(chosen.isValid()) << "the menu was not dismissed";
    EXPECT_FALSE(FrostedMenuController::openMenu());
    ASSERT_TRUE(menu) << "it goes later, as any closed menu";
    EXPECT_TRUE(menu->entries().isEmpty());
    menu->fitContent(400);
    menu->activate(1);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(menu);
}

// A popover row (a colour or size panel) opened low in the window: placed by
// the row estimate alone it went below its point and ran off the window's
// foot; placed by its laid-out height it opens above and stays whole.
TEST_F(FrostedMenuView, ATallCustomRowOpenedLowStaysInsideTheWindow) {
    ASSERT_TRUE(load(kMenuScene));
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(&engine_, entry);
    body->setData("import QtQuick\nRectangle { objectName: \"tallBody\"; implicitWidth: 200; implicitHeight: 240; color: \"#c33\" }\n",
                  QUrl(QStringLiteral("qrc:/tall_body.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = window()->contentItem()->mapToGlobal(QPointF(60, 300));
    o.width = 220;
    FrostedMenuController* menu =
        showFrostedMenu(find(QStringLiteral("anchor")), {entry}, Qt::black, Qt::white, o, nullptr);
    ASSERT_TRUE(menu);
    settle(200);
    auto* panel = find(QStringLiteral("frostedMenuPanel"));
    ASSERT_TRUE(panel);
    const QRectF shown(panel->mapToScene(QPointF(0, 0)), panel->size());
    EXPECT_GE(shown.height(), 240) << "the whole row shows, unscrolled";
    EXPECT_LE(shown.bottom(), 360 - 8) << "inside the window's foot";
    EXPECT_LT(shown.top(), 300) << "opened above its point";
    menu->dismiss();
    settle();
}

TEST_F(FrostedMenuView, ButtonReportsOnlyChosenValues) {
    ASSERT_TRUE(load(kMenuScene));
    auto* button = find(QStringLiteral("button"));
    tapAt(button, {18, 18});
    settle(150);
    ASSERT_TRUE(FrostedMenuController::openMenu());
    // Opened near the bottom-right corner: moved left and up into the window.
    auto* panel = find(QStringLiteral("frostedMenuPanel"));
    const QPointF p = panel->mapToScene(QPointF(0, 0));
    EXPECT_EQ(p.x(), 480 - 220 - 8);
    EXPECT_LT(p.y(), 300);
    tapAt(row(1), {60, 15});  // "Nothing": no value
    EXPECT_TRUE(window()->property("chosen").toList().isEmpty());
    tapAt(button, {18, 18});
    settle(150);
    tapAt(row(0), {60, 15});
    EXPECT_EQ(window()->property("chosen").toList(), QVariantList{QStringLiteral("pin")});
}

TEST_F(FrostedMenuView, UnanchoredMenuDoesNotOpen) {
    ASSERT_TRUE(load(kMenuScene));
    EXPECT_EQ(showFrostedMenu(nullptr, {}, Qt::black, Qt::white, {}, nullptr), nullptr);
    QVariant got = QStringLiteral("pending");
    QQuickItem detached;  // no window
    // Entries without an owner belong to the menu, so a menu that cannot open
    // frees them; an entry with an owner stays its owner's.
    QObject owner;
    QPointer<FrostedMenuEntry> unowned = FrostedMenuEntry::header(QStringLiteral("Table"));
    QPointer<FrostedMenuEntry> owned = FrostedMenuEntry::divider(&owner);
    showFrostedMenu(&detached, {unowned.data(), owned.data()}, Qt::black, Qt::white, {},
                    [&](const QVariant& v) { got = v; });
    EXPECT_FALSE(got.isValid());
    EXPECT_TRUE(unowned.isNull());
    EXPECT_FALSE(owned.isNull());
}
