#include "quick_fixture.h"
#include "widgets/frosted_bottom_sheet.h"
#include "widgets/frosted_menu.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using Options = FrostedBottomSheetController::Options;

namespace {

// A sheet as its view would size it: 1000 px available, content of the given height.
std::unique_ptr<FrostedBottomSheetController> sheet(Options o, double content = 300, double viewport = 0) {
    auto s = std::make_unique<FrostedBottomSheetController>(Qt::white, Qt::black, o);
    s->setAvailableHeight(1000);
    s->setContentHeight(content);
    s->setViewportHeight(viewport > 0 ? viewport : s->sheetHeight());
    return s;
}

// A pointer drag from y 500 through the given offsets, one move every 16 ms.
void drag(FrostedBottomSheetController& s, std::initializer_list<double> offsets, qint64 restBeforeRelease = 0) {
    qint64 t = 1000;
    s.dragStart(500, t);
    for (double d : offsets) s.dragMove(500 + d, t += 16);
    s.dragEnd(t + restBeforeRelease);
}

}  // namespace

TEST(FrostedSheetController, FixedSheetIsAsTallAsItsContentUpToTheCap) {
    EXPECT_EQ(sheet({}, 300)->sheetHeight(), 300);
    EXPECT_EQ(sheet({}, 2000)->sheetHeight(), 900);
    EXPECT_EQ(sheet({}, 0)->sheetHeight(), 0);
}

TEST(FrostedSheetController, DraggableSheetStartsAtItsInitialSizeWithinTheRange) {
    struct {
        double initial, expected;
    } cases[] = {{0.6, 600}, {0.4, 400}, {0.9, 900}, {0.1, 400}, {1.5, 900}, {std::nan(""), 600}};
    for (const auto& c : cases) {
        auto s = sheet({.draggable = true, .initialChildSize = c.initial});
        EXPECT_DOUBLE_EQ(s->sheetHeight(), c.expected) << c.initial;
        EXPECT_DOUBLE_EQ(s->initialChildSize(), c.expected / 1000) << c.initial;
    }
}

// A sheet given its own range is dragged within it, not within the default.
TEST(FrostedSheetController, ASheetsOwnRangeHoldsItsDrags) {
    auto s = sheet({.draggable = true, .initialChildSize = 0.6, .minChildSize = 0.3, .maxChildSize = 0.85}, 3000);
    EXPECT_DOUBLE_EQ(s->sheetHeight(), 600);
    s->dragStart(500, 0);
    s->dragMove(0, 16);  // up 500: stops at 0.85, the rest scrolls
    EXPECT_DOUBLE_EQ(s->extent(), 0.85);
    s->dragMove(2000, 32);  // far down: shrinks to 0.3 before the sheet moves
    EXPECT_DOUBLE_EQ(s->extent(), 0.3);
    s->dragEnd(400);
    // A range upside down keeps its lower end; the start is held inside it.
    auto odd = sheet({.draggable = true, .initialChildSize = 0.9, .minChildSize = 0.5, .maxChildSize = 0.2});
    EXPECT_DOUBLE_EQ(odd->sheetHeight(), 500);
}

TEST(FrostedSheetController, DraggingResizesThenScrollsThenPullsTheSheetDown) {
    // 1500 px of content; the viewport follows the sheet's height.
    auto s = sheet({.draggable = true}, 1500);
    QObject::connect(s.get(), &FrostedBottomSheetController::sheetHeightChanged, s.get(),
                     [&] { s->setViewportHeight(s->sheetHeight()); });
    s->dragStart(500, 0);
    s->dragMove(300, 16);  // up 200: grows to 0.8
    EXPECT_DOUBLE_EQ(s->extent(), 0.8);
    EXPECT_EQ(s->contentOffset(), 0);
    s->dragMove(100, 32);  // up 200 more: 100 to reach 0.9, 100 scrolls the content
    EXPECT_DOUBLE_EQ(s->extent(), 0.9);
    EXPECT_DOUBLE_EQ(s->contentOffset(), 100);
    s->dragMove(-2000, 48);  // scrolling stops at the end of the content
    EXPECT_DOUBLE_EQ(s->contentOffset(), 600);
    s->dragMove(-1200, 64);  // down 800: the content back to its top, then shrink by 200
    EXPECT_EQ(s->contentOffset(), 0);
    EXPECT_NEAR(s->extent(), 0.7, 1e-9);
    s->dragMove(-800, 80);  // down 400: shrink to 0.4, then the sheet itself moves down 100
    EXPECT_DOUBLE_EQ(s->extent(), 0.4);
    EXPECT_NEAR(s->dragOffset(), 100, 1e-9);
    EXPECT_TRUE(s->dragging());
    s->dragEnd(400);  // let go slowly, less than half its height down: back to rest
    EXPECT_FALSE(s->dragging());
    EXPECT_EQ(s->dragOffset(), 0);
    EXPECT_FALSE(s->closed());
}

TEST(FrostedSheetController, LettingGoClosesOnlyPastTheThresholds) {
    struct {
        const char* what;
        Options options;
        std::initializer_list<double> path;
        qint64 rest;
        bool closes;
    } cases[] = {
        // A fixed sheet 300 high.
        {"slow, under half its height", {}, {20, 40, 60, 80, 100, 120, 140}, 200, false},
        {"slow, over half its height", {}, {40, 80, 120, 160}, 200, true},
        {"a quick flick down", {}, {5, 25, 45}, 0, true},
        {"a flick down that stopped first", {}, {5, 25, 45}, 150, false},
        {"over half but flung back up", {}, {60, 120, 180, 240, 280, 300, 280, 260, 240, 220, 200, 180}, 0, false},
        // A draggable sheet at 0.6: only the part below its smallest size (400) counts.
        {"draggable, flung while shrinking", {.draggable = true}, {60, 120, 180}, 0, false},
        {"draggable, slowly pulled far below", {.draggable = true}, {100, 200, 300, 450}, 200, true},
        {"draggable, flung below its smallest size", {.draggable = true}, {100, 200, 230}, 0, true},
    };
    for (const auto& c : cases) {
        auto s = sheet(c.options, 300);
        QSignalSpy finished(s.get(), &FrostedBottomSheetController::finished);
        drag(*s, c.path, c.rest);
        EXPECT_EQ(s->closed(), c.closes) << c.what;
        EXPECT_EQ(finished.count(), c.closes ? 1 : 0) << c.what;
        if (c.closes) {
            EXPECT_FALSE(finished.at(0).at(0).isValid()) << c.what;
        } else {
            EXPECT_EQ(s->dragOffset(), 0) << c.what;
        }
    }
}

TEST(FrostedSheetController, WheelResizesAndScrollsButNeverDismisses) {
    auto s = sheet({.draggable = true}, 2000, 600);
    s->scroll(5000);  // down: shrinks to its smallest size and stays
    EXPECT_DOUBLE_EQ(s->extent(), 0.4);
    EXPECT_EQ(s->dragOffset(), 0);
    s->scroll(-600);  // up: grows to 0.9, the rest scrolls
    EXPECT_DOUBLE_EQ(s->extent(), 0.9);
    EXPECT_NEAR(s->contentOffset(), 100, 1e-9);
    EXPECT_FALSE(s->closed());
    // A fixed sheet leaves wheels to its content.
    auto fixed = sheet({}, 300);
    fixed->scroll(-100);
    EXPECT_EQ(fixed->sheetHeight(), 300);
}

TEST(FrostedSheetController, ClosesOnceWithTheFirstValue) {
    auto s = sheet({});
    QSignalSpy finished(s.get(), &FrostedBottomSheetController::finished);
    s->close(42);
    s->close(7);
    s->dismiss();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 42);
    EXPECT_EQ(s->result().toInt(), 42);
    // Drags after closing change nothing.
    drag(*s, {100, 200});
    EXPECT_EQ(s->dragOffset(), 0);
}

TEST(FrostedSheetController, TornDownWhileOpenStillAnswers) {
    QVariant got = QStringLiteral("pending");
    {
        FrostedBottomSheetController s(Qt::white, Qt::black, {});
        QObject::connect(&s, &FrostedBottomSheetController::finished, [&](const QVariant& v) { got = v; });
    }
    EXPECT_FALSE(got.isValid());
}

namespace {

const char* kSheetScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 400; height: 500; color: "#8090a0"
    property var result: "pending"
    property int underTaps: 0
    property var controller: null
    MouseArea { anchors.fill: parent; onClicked: win.underTaps++ }
    TextInput { objectName: "editor"; x: 10; y: 10; width: 100; height: 20; text: "note" }

    Component {
        id: form
        Column {
            property var sheet
            property var scrollController
            objectName: "sheetContent"
            Rectangle { width: parent.width; height: 100; color: "#ff0000" }
            Rectangle {
                objectName: "okButton"
                width: parent.width; height: 20; color: "#0000ff"
                MouseArea { anchors.fill: parent; onClicked: sheet.close("ok") }
            }
        }
    }
    Component {
        id: tall
        Column {
            property var scrollController
            objectName: "sheetContent"
            Repeater { model: 40; Rectangle { width: 100; height: 50; color: index % 2 ? "#303030" : "#e0e0e0" } }
        }
    }
    Item {
        id: pane
        objectName: "pane"
        x: 0; y: 0; width: 400; height: 200
        FrostedSheetHost.host: true
    }

    function open(builder, options, from) {
        const c = FrostedSheets.showFrostedBottomSheet(builder === "tall" ? tall : form, from || win.contentItem,
                                                       "#1e2320", "#faf9f6", options)
        win.controller = c
        if (c)
            c.finished.connect(function(v) { win.result = v === undefined ? "none" : v })
        return c
    }
}
)";

}  // namespace

class FrostedSheetView : public QuickFixture {
protected:
    void TearDown() override {
        // Close what a test left open while its window is still there.
        while (auto* open = FrostedBottomSheetController::topSheet()) open->dismiss();
        waitUntilStill();
    }
    QObject* open(const char* builder = "form", const QString& opts = QStringLiteral("{}"),
                  const char* from = nullptr) {
        QVariant c;
        const QVariant fromItem = from ? QVariant::fromValue<QObject*>(find(QString::fromLatin1(from))) : QVariant();
        QMetaObject::invokeMethod(window(), "open", Q_RETURN_ARG(QVariant, c), Q_ARG(QVariant, QString::fromLatin1(builder)),
                                  Q_ARG(QVariant, engine_.evaluate(QStringLiteral("(") + opts + QStringLiteral(")")).toVariant()),
                                  Q_ARG(QVariant, fromItem));
        waitUntilStill();
        return c.value<QObject*>();
    }
    // Until every sheet has risen or gone and none is moving back to rest
    // (animations run late on a loaded machine, which can hold the process for
    // seconds).
    void waitUntilStill() {
        const bool still = QTest::qWaitFor([&] {
            QList<QQuickItem*> overlays;
            collect(window()->contentItem(), overlays);
            for (QQuickItem* o : overlays) {
                auto* c = o->property("controller").value<FrostedBottomSheetController*>();
                if (!c || c->closed() || o->property("presented").toDouble() != 1.0) return false;
                if (o->property("shownOffset").toDouble() != c->dragOffset()) return false;
            }
            return true;
        }, 30000);
        ASSERT_TRUE(still);
        settle(20);
    }
    static void collect(QQuickItem* item, QList<QQuickItem*>& out) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == QLatin1String("frostedSheetOverlay")) out.append(child);
            collect(child, out);
        }
    }
    QString result() const { return window()->property("result").toString(); }
    QQuickItem* sheetItem() const { return find(QStringLiteral("frostedSheet")); }
    QRectF sceneRect(QQuickItem* item) const { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    void dragHandle(double dy, int steps, int msPerStep) {
        const QPoint start = itemPoint(sheetItem(), 200, 8);
        QTest::mousePress(window(), Qt::LeftButton, {}, start);
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(window(), start + QPoint(0, int(dy * i / steps)), msPerStep);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, {}, start + QPoint(0, int(dy)), msPerStep);
        waitUntilStill();
    }
};

TEST_F(FrostedSheetView, FixedSheetRisesToTheHeightOfItsContent) {
    ASSERT_TRUE(load(kSheetScene));
    ASSERT_TRUE(open());
    auto* sheet = sheetItem();
    ASSERT_TRUE(sheet);
    // Handle (8 + 4 + 4) and content (120), resting on the bottom edge.
    EXPECT_EQ(sceneRect(sheet), QRectF(0, 500 - 136, 400, 136));
    auto* handle = find(QStringLiteral("sheetHandle"));
    ASSERT_TRUE(handle && handle->isVisible());
    EXPECT_EQ(sceneRect(handle), QRectF(182, 500 - 136 + 8, 36, 4));
    EXPECT_EQ(sceneRect(find(QStringLiteral("sheetContent"))), QRectF(0, 500 - 120, 400, 120));
    EXPECT_TRUE(find(QStringLiteral("frostBlur")));
    EXPECT_EQ(sheet->property("topLeftRadius").toDouble(), 18);
    EXPECT_EQ(sheet->property("bottomLeftRadius").toDouble(), 0);

    const QImage img = grab();
    keep(img, QStringLiteral("sheet-fixed"));
    // The scrim darkens what lies above the sheet; the content shows in the sheet.
    const QRgb above = img.pixel(200, 100);
    EXPECT_LT(qBlue(above), 0xa0 - 20);
    EXPECT_GT(qRed(img.pixel(200, 420)), 200);
    // Rounded top corners: the very corner shows the scrimmed window.
    EXPECT_TRUE(near(img.pixel(0, 500 - 136), above, 6));

    // The content closes the sheet with its value.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(200, 490));
    waitUntilStill();
    EXPECT_EQ(result(), QStringLiteral("ok"));
    EXPECT_FALSE(sheetItem());
    EXPECT_FALSE(FrostedSheets().isSheetOpen());
}

TEST_F(FrostedSheetView, WithoutHandleTheContentStartsAtTheTop) {
    ASSERT_TRUE(load(kSheetScene));
    ASSERT_TRUE(open("form", QStringLiteral("{showHandle: false}")));
    EXPECT_FALSE(find(QStringLiteral("sheetHandle"))->isVisible());
    EXPECT_EQ(sceneRect(sheetItem()), QRectF(0, 380, 400, 120));
    EXPECT_EQ(sceneRect(find(QStringLiteral("sheetContent"))).top(), 380);
}

TEST_F(FrostedSheetView, ScrimTapAndEscapeDismiss) {
    ASSERT_TRUE(load(kSheetScene));
    ASSERT_TRUE(open());
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(200, 100));
    waitUntilStill();
    EXPECT_EQ(result(), QStringLiteral("none"));
    // The scrim is modal: the tap did not reach the window beneath.
    EXPECT_EQ(window()->property("underTaps").toInt(), 0);
    EXPECT_FALSE(sheetItem());

    // The sheet takes the keyboard and gives it back when it closes.
    auto* editor = find(QStringLiteral("editor"));
    editor->forceActiveFocus();
    window()->setProperty("result", QStringLiteral("pending"));
    ASSERT_TRUE(open());
    EXPECT_FALSE(editor->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Escape);
    waitUntilStill();
    EXPECT_EQ(result(), QStringLiteral("none"));
    EXPECT_TRUE(editor->hasActiveFocus());
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("note"));
}

TEST_F(FrostedSheetView, EscapeClosesOnlyTheSheetInFront) {
    ASSERT_TRUE(load(kSheetScene));
    auto* first = qobject_cast<FrostedBottomSheetController*>(open());
    auto* second = qobject_cast<FrostedBottomSheetController*>(open("tall", QStringLiteral("{draggable: true}")));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(FrostedBottomSheetController::topSheet(), second);
    QTest::keyClick(window(), Qt::Key_Escape);
    settle(50);
    EXPECT_FALSE(first->closed());
    EXPECT_EQ(FrostedBottomSheetController::topSheet(), first);
    first->close(1);
    waitUntilStill();
}

TEST_F(FrostedSheetView, DraggableSheetOpensAtItsInitialSizeAndFollowsTheHandle) {
    ASSERT_TRUE(load(kSheetScene));
    ASSERT_TRUE(open("tall", QStringLiteral("{draggable: true}")));
    EXPECT_EQ(sceneRect(sheetItem()), QRectF(0, 200, 400, 300));  // 0.6 of 500
    // Content is 2000 high: it fills the sheet below the handle and is cut there.
    auto* content = find(QStringLiteral("sheetContent"));
    EXPECT_EQ(content->height(), 2000);
    EXPECT_EQ(sceneRect(content).top(), 216);

    dragHandle(-100, 5, 16);  // up: grows to 0.8
    EXPECT_EQ(sceneRect(sheetItem()), QRectF(0, 100, 400, 400));
    dragHandle(-300, 10, 16);  // up past 0.9: stops there and scrolls the rest
    EXPECT_EQ(sceneRect(sheetItem()).top(), 50);
    EXPECT_LT(sceneRect(content).top(), 50 + 16);
    dragHandle(60, 6, 40);  // slowly down: the content scrolls back first
    EXPECT_EQ(sceneRect(sheetItem()).top(), 50);
    EXPECT_EQ(result(), QStringLiteral("pending"));
    keep(grab(), QStringLiteral("sheet-draggable"));
}

TEST_F(FrostedSheetView, DraggingTheSheetDownFarEnoughClosesIt) {
    ASSERT_TRUE(load(kSheetScene));
    ASSERT_TRUE(open());
    dragHandle(30, 6, 40);  // a little, slowly: springs back
    ASSERT_EQ(result(), QStringLiteral("pending"));
    EXPECT_EQ(sceneRect(sheetItem()).top(), 364);
    dragHandle(100, 10, 40);  // past half of its 136 px
    EXPECT_EQ(result(), QStringLiteral("none"));
    EXPECT_FALSE(sheetItem());

    window()->setProperty("result", QStringLiteral("pending"));
    ASSERT_TRUE(open());
    dragHandle(30, 3, 10);  // a quick flick down
    EXPECT_EQ(result(), QStringLiteral("none"));
}

TEST_F(FrostedSheetView, OpensInItsHostUnlessAskedForTheWindow) {
    ASSERT_TRUE(load(kSheetScene));
    auto* pane = find(QStringLiteral("pane"));
    auto* c = qobject_cast<FrostedBottomSheetController*>(open("tall", QStringLiteral("{draggable: true}"), "pane"));
    ASSERT_TRUE(c);
    EXPECT_EQ(sheetItem()->parentItem()->parentItem(), pane);
    EXPECT_EQ(sceneRect(sheetItem()), QRectF(0, 80, 400, 120));  // 0.6 of the pane's 200
    c->close(QVariant());
    waitUntilStill();
    ASSERT_TRUE(open("tall", QStringLiteral("{draggable: true, useRootNavigator: true}"), "pane"));
    EXPECT_EQ(sceneRect(sheetItem()).height(), 300);
}

TEST_F(FrostedSheetView, OpeningASheetClosesAnOpenMenuAndBadInputNeverOpens) {
    ASSERT_TRUE(load(kSheetScene));
    QVariant menuResult = QStringLiteral("pending");
    showFrostedMenu(window()->contentItem(), {}, Qt::black, Qt::white, FrostedMenuController::Options{.globalPosition = QPointF(10, 10), .menuMaxHeight = {}},
                    [&](const QVariant& v) { menuResult = v; });
    ASSERT_TRUE(FrostedMenuController::openMenu());
    ASSERT_TRUE(open());
    EXPECT_FALSE(FrostedMenuController::openMenu());
    EXPECT_FALSE(menuResult.isValid());

    QVariant got = QStringLiteral("pending");
    QQuickItem detached;
    QQmlComponent builder(&engine_);
    builder.setData("import QtQuick\nItem {}", QUrl());
    EXPECT_FALSE(showFrostedBottomSheet(&builder, &detached, Qt::black, Qt::white, {}, [&](const QVariant& v) { got = v; }));
    EXPECT_FALSE(got.isValid());
    got = QStringLiteral("pending");
    QQmlComponent notAnItem(&engine_);
    notAnItem.setData("import QtQml\nQtObject {}", QUrl());
    EXPECT_FALSE(showFrostedBottomSheet(&notAnItem, window()->contentItem(), Qt::black, Qt::white, {},
                                        [&](const QVariant& v) { got = v; }));
    EXPECT_FALSE(got.isValid());
}
