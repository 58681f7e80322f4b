#include "app/home_page/layout/mobile_bars.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace mb = mobile_bars;

namespace tessik::detail_mobile_bars_test {

QStringList ids(const QList<mb::Button>& buttons) {
    QStringList out;
    for (const auto& b : buttons) out << (b.id.isEmpty() ? QStringLiteral("|") : b.id);
    return out;
}

TEST(MobileBottomBar, HeightsSelectionAndTaps) {
    EXPECT_EQ(mb::bottomBarHeight(false), 72);
    EXPECT_EQ(mb::bottomBarHeight(true), 110);
    using A = ActivityItem;
    EXPECT_FALSE(mb::itemSelected(A::library, A::library, true)) << "editor in front: nothing selected";
    EXPECT_TRUE(mb::itemSelected(A::library, A::library, false));
    EXPECT_FALSE(mb::itemSelected(A::tags, A::library, false));
    EXPECT_EQ(mb::navTap(A::library, A::library, true), mb::NavTap::show) << "collapsed: Library comes to the front";
    EXPECT_EQ(mb::navTap(A::library, A::library, false), mb::NavTap::collapse);
    EXPECT_EQ(mb::navTap(A::calendar, A::library, false), mb::NavTap::show);
    EXPECT_TRUE(mb::accessoryShown(false, A::library, 3));
    EXPECT_FALSE(mb::accessoryShown(false, A::more, 3));
    EXPECT_FALSE(mb::accessoryShown(true, A::library, 3));
    EXPECT_FALSE(mb::accessoryShown(false, A::library, 0));
}

TEST(MobileKeyboardToolbar, WhenItShowsAndWhere) {
    struct Case {
        const char* what;
        mb::ToolbarInputs in;
        mb::Toolbar shown;
        double bottom;
    };
    mb::ToolbarInputs typing;
    typing.hasPane = true;
    typing.editorFocused = true;
    typing.safeBottom = 10;
    const auto with = [&](auto change) {
        mb::ToolbarInputs in = typing;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"wide", with([](auto& i) { i.narrow = false; }), mb::Toolbar::none, 0},
        {"chat open", with([](auto& i) { i.chatOpen = true; i.keyboardInset = 300; }), mb::Toolbar::none, 0},
        {"focused, hardware keyboard: over the bottom bar", typing, mb::Toolbar::keyboard, 82},
        {"keyboard inset 51: on the keyboard", with([](auto& i) { i.keyboardInset = 51; }), mb::Toolbar::keyboard, 51},
        {"keyboard inset 50: not yet", with([](auto& i) { i.keyboardInset = 50; }), mb::Toolbar::keyboard, 82},
        {"another field's keyboard", with([](auto& i) { i.editorFocused = false; i.keyboardInset = 300; }),
         mb::Toolbar::keyboard, 300},
        {"focus mode, no keyboard", with([](auto& i) { i.focusMode = true; }), mb::Toolbar::keyboard, 10},
        {"nothing focused, no keyboard", with([](auto& i) { i.editorFocused = false; }), mb::Toolbar::none, 0},
        {"no pane, no keyboard", with([](auto& i) { i.hasPane = false; }), mb::Toolbar::none, 0},
        {"a whiteboard in edit mode", with([](auto& i) { i.editorFocused = false; i.canvas = true; }),
         mb::Toolbar::canvasBar, 10},
    };
    for (const Case& c : cases) {
        const mb::ToolbarDecision d = mb::decideToolbar(c.in);
        EXPECT_EQ(d.shown, c.shown) << c.what;
        if (c.shown == mb::Toolbar::keyboard) {
            EXPECT_EQ(d.bottom, c.bottom) << c.what;
        }
    }
}

TEST(MobileKeyboardToolbar, ButtonsByOrientationPageInkAndPane) {
    setInterfaceChinese(false);
    mb::ToolbarInputs in;
    in.hasPane = true;
    in.width = 390;
    in.height = 800;
    EXPECT_EQ(ids(mb::toolbarButtons(in)),
              (QStringList{"heading", "|", "bullet", "ordered", "task", "quote", "|", "insert", "more", "space", "hideKeyboard"}))
        << "portrait: no Undo, Redo, Find; no Handwrite without page ink";
    in.width = 800;
    in.height = 390;
    in.penAvailable = true;
    EXPECT_EQ(ids(mb::toolbarButtons(in)),
              (QStringList{"heading", "|", "bullet", "ordered", "task", "quote", "|", "insert", "|", "handwrite", "|", "undo",
                           "redo", "find", "more", "space", "hideKeyboard"}));
    in.hasPane = false;
    for (const mb::Button& b : mb::toolbarButtons(in)) {
        if (b.id.isEmpty() || b.id == QLatin1String("space")) continue;
        EXPECT_EQ(b.enabled, b.id == QLatin1String("hideKeyboard")) << b.id.toStdString();
        EXPECT_NE(b.id, QLatin1String("handwrite")) << "no pane, no Handwrite";
    }
}

TEST(MobileSheets, ColumnsItemCountsAndHeadings) {
    setInterfaceChinese(false);
    EXPECT_EQ(mb::gridColumns(390, 800), 2);
    EXPECT_EQ(mb::gridColumns(800, 390), 4);
    EXPECT_EQ(mb::insertSheetItems({}).size(), 14);
    EXPECT_EQ(mb::insertSheetItems({"whiteboard", "drawing"}).size(), 12);
    EXPECT_EQ(mb::moreSheetItems(false).size(), 7);
    ASSERT_EQ(mb::moreSheetItems(true).size(), 8);
    EXPECT_EQ(mb::moreSheetItems(true).last().label, "Handwrite");
    EXPECT_EQ(mb::kGridActionDelay, std::chrono::milliseconds(250));
    const auto rows = mb::headingRows();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[1].label, "Heading 2");
    EXPECT_EQ(rows[1].fontSize, 18);
    EXPECT_EQ(rows[1].weight, 700);
    EXPECT_EQ(rows[5].fontSize, 10);
    EXPECT_EQ(rows[5].weight, 600);
    EXPECT_EQ(rows[6].level, 0);
    setInterfaceChinese(true);
    EXPECT_EQ(mb::headingRows()[0].label, "标题 1");
    EXPECT_EQ(mb::headingRows()[6].label, "清除标题");
    setInterfaceChinese(false);
}

TEST(MobileCanvasSheet, TilesFollowTheWhiteboard) {
    const auto enabled = [](const mb::CanvasFacts& f) {
        QStringList on;
        for (const auto& t : mb::canvasMoreTiles(f)) {
            if (!t.id.isEmpty() && t.enabled) on << t.id;
        }
        return on;
    };
    mb::CanvasFacts empty;
    empty.present = true;
    EXPECT_EQ(enabled(empty), (QStringList{"webEmbed", "lineStyle", "importJson"})) << "an empty whiteboard";
    mb::CanvasFacts one = empty;
    one.nodeCount = 3;
    one.hasSelection = true;
    one.selectedNodes = 1;
    EXPECT_TRUE(enabled(one).contains("cut"));
    EXPECT_TRUE(enabled(one).contains("duplicate"));
    EXPECT_FALSE(enabled(one).contains("group"));
    one.selectedNodes = 2;
    EXPECT_TRUE(enabled(one).contains("group"));
    EXPECT_EQ(mb::canvasMoreTiles(one).size(), 13) << "no AI: no AI Generate and no divider before it";
    one.aiAvailable = true;
    EXPECT_EQ(mb::canvasMoreTiles(one).size(), 15);
    mb::CanvasFacts edgeOnly = empty;
    edgeOnly.hasSelection = true;
    EXPECT_TRUE(mb::canvasSelectClears(edgeOnly)) << "only an edge selected: the button clears";
    EXPECT_FALSE(mb::canvasSelectClears(empty));
    mb::CanvasFacts gone;
    gone.hasSelection = true;
    EXPECT_EQ(enabled(gone), (QStringList{"webEmbed", "lineStyle", "importJson"})) << "the whiteboard went away";
}

}  // namespace tessik::detail_mobile_bars_test
