// The editor's floating pieces without a window: where the toolbar, the
// context menu, its submenus, the header field menu and the slash menu go,
// which rows they show, and the small rules behind colours, sizes, start
// numbers and the painter's double tap.
#include "core/editor/editor_menus.h"
#include "core/editor/insert_menu.h"
#include "support/helpers.h"
#include "support/node_oracle.h"
#include "utils/bilingual.h"
#include "utils/json.h"

#include <gtest/gtest.h>

namespace editor_menus_test {

using namespace editor_menus;

QStringList ids(const QList<MenuRow>& rows) {
    QStringList out;
    for (const auto& r : rows) out << (r.kind == MenuRow::Gap ? QStringLiteral("-") : r.id);
    return out;
}

const MenuRow& row(const QList<MenuRow>& rows, const QString& id) {
    for (const auto& r : rows) {
        if (r.id == id) return r;
    }
    static const MenuRow none;
    ADD_FAILURE() << "no row " << id.toStdString();
    return none;
}

TEST(SelectionToolbarPlacement, GapTopEdgeAndShortWindow) {
    struct Case {
        QSizeF window;
        QRectF selection;
        bool expanded;
        QString submenu;
        double left, top, maxWidth;
    };
    const QList<Case> cases = {
        // 600 wide: gap 2 above the selection; 599: gap 14.
        // (Left is held at W - 520 - 10.)
        {{600, 800}, {200, 300, 100, 20}, false, {}, 70, 300 - 48 - 2, 520},
        {{599, 800}, {200, 300, 100, 20}, false, {}, 69, 300 - 48 - 14, 520},
        // Near the top: under the selection.
        {{1000, 800}, {200, 40, 100, 20}, false, {}, 110, 60 + 2, 520},
        // Expanded with a colour panel: 96 + 96 high.
        {{1000, 800}, {500, 400, 100, 20}, true, QStringLiteral("highlight"), 410, 400 - 192 - 2, 520},
        {{1000, 800}, {500, 400, 100, 20}, false, QStringLiteral("ai"), 410, 400 - 96 - 2, 520},
        // Left clamps to 10 and to W - maxWidth - 10; a narrow window limits the width.
        {{1000, 800}, {20, 400, 10, 20}, false, {}, 10, 350, 520},
        {{1000, 800}, {900, 400, 10, 20}, false, {}, 470, 350, 520},
        {{400, 800}, {300, 400, 10, 20}, false, {}, 10, 400 - 48 - 14, 380},
        // A window shorter than the toolbar keeps it at the top margin.
        {{1000, 60}, {200, 20, 100, 20}, true, {}, 110, 10, 520},
    };
    for (const auto& c : cases) {
        const auto p = placeSelectionToolbar(c.window, c.selection, c.expanded, c.submenu);
        EXPECT_DOUBLE_EQ(p.left, c.left) << c.window.width() << " " << c.selection.left();
        EXPECT_DOUBLE_EQ(p.top, c.top) << c.window.width() << " " << c.selection.top();
        EXPECT_DOUBLE_EQ(p.maxWidth, c.maxWidth);
    }
}

TEST(ContextMenuPlacement, EdgesUpwardTopLimitAndScrolling) {
    const ContextMenuFlags plain;
    ContextMenuFlags full;
    full.aiAvailable = true;
    full.orderedItem = true;
    // Right edge: W - 268; narrow window: 8.
    EXPECT_DOUBLE_EQ(placeContextMenu({1000, 900}, {900, 10}, 8, 892, plain).left, 1000 - 268);
    EXPECT_DOUBLE_EQ(placeContextMenu({270, 900}, {100, 10}, 8, 892, plain).left, 8);
    // 13 rows: 13 × 38 + 22.
    const auto up = placeContextMenu({1000, 900}, {100, 700}, 8, 892, full);
    EXPECT_DOUBLE_EQ(up.estimatedHeight, 516);
    EXPECT_DOUBLE_EQ(up.top, 700 - 516);
    EXPECT_FALSE(up.needsScroll);
    // No room either side: top limit.
    const auto squeezed = placeContextMenu({1000, 700}, {100, 400}, 30, 692, full);
    EXPECT_DOUBLE_EQ(squeezed.top, 30);
    EXPECT_FALSE(squeezed.needsScroll);
    // Taller than the band: scrolls within it.
    const auto scrolling = placeContextMenu({1000, 400}, {100, 100}, 8, 392, full);
    EXPECT_DOUBLE_EQ(scrolling.top, 8);
    EXPECT_TRUE(scrolling.needsScroll);
    EXPECT_DOUBLE_EQ(scrolling.availableHeight, 384);
    // Room below: at the pointer.
    EXPECT_DOUBLE_EQ(placeContextMenu({1000, 900}, {100, 50}, 8, 892, plain).top, 50);
}

TEST(ContextMenuRows, ShownEnabledAndSubmenuRowTops) {
    ContextMenuFlags f;
    EXPECT_EQ(ids(contextMenuRows(f)),
              (QStringList{"-", "cut", "copy", "paste", "pastePlain", "-", "format", "paragraph", "insert", "-", "find",
                           "print", "history", "-"}))
        << "no export row without an export view";
    const auto rows = contextMenuRows(f);
    EXPECT_FALSE(row(rows, "cut").enabled);
    EXPECT_FALSE(row(rows, "paste").enabled);
    EXPECT_TRUE(row(rows, "find").enabled);
    f.hasPasteable = true;
    f.hasRange = true;
    f.canExport = true;
    EXPECT_TRUE(row(contextMenuRows(f), "cut").enabled);
    EXPECT_TRUE(row(contextMenuRows(f), "pastePlain").enabled);
    EXPECT_TRUE(row(contextMenuRows(f), "export").enabled);
    EXPECT_EQ(ids(contextMenuRows(f)).indexOf(QStringLiteral("export")),
              ids(contextMenuRows(f)).indexOf(QStringLiteral("print")) + 1);

    EXPECT_DOUBLE_EQ(contextSubmenuItemTop("format", f), 163);
    EXPECT_DOUBLE_EQ(contextSubmenuItemTop("paragraph", f), 201);
    EXPECT_DOUBLE_EQ(contextSubmenuItemTop("insert", f), 239);
    f.orderedItem = true;
    EXPECT_DOUBLE_EQ(contextSubmenuItemTop("listNumber", f), 277);
    f.aiAvailable = true;
    EXPECT_DOUBLE_EQ(contextSubmenuItemTop("ai", f), 277);
    EXPECT_DOUBLE_EQ(contextSubmenuItemTop("listNumber", f), 315);
}

TEST(SubmenuPlacement, BesideFlippedCentredAndKeptInBand) {
    // Right of the main panel, overlapping by 4, level with the row.
    EXPECT_EQ(placeSubmenu(100, 50, 163, 280, 300, 1200, 8, 892), QPointF(356, 209));
    // No room on the right: left of the main panel.
    EXPECT_EQ(placeSubmenu(700, 50, 163, 280, 300, 1000, 8, 892), QPointF(424, 209));
    // Neither side: centred.
    EXPECT_EQ(placeSubmenu(150, 50, 163, 280, 300, 600, 8, 892), QPointF(160, 209));
    // Too low: its bottom at the limit; taller than the band: at the top limit.
    EXPECT_EQ(placeSubmenu(100, 500, 163, 280, 300, 1200, 8, 892).y(), 592);
    EXPECT_EQ(placeSubmenu(100, 50, 201, 200, 742, 1200, 40, 600).y(), 40);
    // Narrower than the submenu plus margins: starts at the margin.
    EXPECT_EQ(placeSubmenu(8, 50, 163, 280, 100, 270, 8, 892).x(), 8);
}

TEST(SubmenuRows, HeadingMarksListNumberAndAiEnabling) {
    const auto none = paragraphSubmenuRows(std::nullopt);
    for (const auto& r : none) EXPECT_FALSE(r.selected) << r.id.toStdString();
    EXPECT_TRUE(row(paragraphSubmenuRows(0), "heading0").selected);
    EXPECT_TRUE(row(paragraphSubmenuRows(3), "heading3").selected);
    EXPECT_FALSE(row(paragraphSubmenuRows(3), "heading0").selected);
    EXPECT_EQ(paragraphSubmenuRows(1).size(), 16 + 3);

    EXPECT_FALSE(row(listNumberSubmenuRows(false), "listContinue").enabled);
    EXPECT_TRUE(row(listNumberSubmenuRows(true), "listContinue").enabled);
    EXPECT_TRUE(row(listNumberSubmenuRows(false), "listRestart").enabled);

    const auto ai = aiSubmenuRows(false);
    EXPECT_TRUE(row(ai, "aiContinue").enabled);
    EXPECT_FALSE(row(ai, "aiRewrite").enabled);
    EXPECT_FALSE(row(ai, "aiAsk").enabled);
    EXPECT_TRUE(row(ai, "aiSummaryCard").enabled);

    EXPECT_FALSE(row(formatSubmenuRows(false), "clearFormatting").enabled);
    EXPECT_TRUE(row(formatSubmenuRows(false), "bold").enabled);
    EXPECT_TRUE(row(formatSubmenuRows(true), "clearFormatting").enabled);
    EXPECT_EQ(submenuFrame("format").width, 280);
    EXPECT_EQ(submenuFrame("listNumber").height, 158);
}

TEST(HeaderFieldMenu, RowsAndPlacement) {
    EXPECT_EQ(ids(headerFieldMenuRows(false, false)), QStringList{"selectAll"});
    EXPECT_EQ(ids(headerFieldMenuRows(true, false)), (QStringList{"cut", "copy", "selectAll"}));
    EXPECT_EQ(ids(headerFieldMenuRows(true, true)), (QStringList{"cut", "copy", "paste", "selectAll"}));
    // Four rows: 176 high, above the pointer.
    EXPECT_EQ(placeHeaderFieldMenu({1000, 800}, {400, 400}, 4), QRectF(310, 400 - 176 - 8, 180, 176));
    // Near the top: below the pointer; near the right edge: 10 from it.
    EXPECT_EQ(placeHeaderFieldMenu({1000, 800}, {400, 100}, 4).top(), 108);
    EXPECT_EQ(placeHeaderFieldMenu({1000, 800}, {995, 400}, 1).left(), 810);
    // Near the bottom: kept 10 above it.
    EXPECT_EQ(placeHeaderFieldMenu({1000, 800}, {400, 5}, 1).top(), 13);
}

TEST(SlashMenu, PlacementBelowAboveAndClamped) {
    // 14 rows: 340 estimated; below the caret.
    EXPECT_EQ(placeSlashMenu(QRectF(100, 100, 2, 20), {1000, 800}, 14), QPointF(100, 128));
    // Not enough room below, enough above: above.
    EXPECT_EQ(placeSlashMenu(QRectF(100, 600, 2, 20), {1000, 800}, 14), QPointF(100, 600 - 342 - 8));
    // One row counts as 48; clamped to the right edge.
    EXPECT_EQ(placeSlashMenu(QRectF(900, 700, 2, 20), {1000, 800}, 1), QPointF(742, 728));
}

TEST(SlashMenu, TriggerMatchesTheEcmaScriptPattern) {
    const QStringList prefixes = {QStringLiteral("/"),     QStringLiteral("/ta"),  QStringLiteral("/t_a9"),
                                  QStringLiteral("x/ta"),  QStringLiteral("/ ta"), QStringLiteral("/tä"),
                                  QStringLiteral("/表格"), QStringLiteral(""),     QStringLiteral("//"),
                                  QStringLiteral("/ta "),  QStringLiteral("/A-b"), QStringLiteral("/\u0661")};
    Json request = Json::object();
    request["prefixes"] = Json::array();
    for (const auto& p : prefixes) request["prefixes"].push_back(p.toStdString());
    const Json answer = askNode({testSourcePath(QStringLiteral("core/editor/oracle/slash_oracle.js"))}, request);
    ASSERT_TRUE(answer.is_object());
    for (int i = 0; i < prefixes.size(); ++i) {
        const Json& expected = answer["queries"][i];
        const auto got = slashQuery(prefixes[i]);
        if (expected.is_null()) {
            EXPECT_FALSE(got.has_value()) << prefixes[i].toStdString();
        } else {
            ASSERT_TRUE(got.has_value()) << prefixes[i].toStdString();
            EXPECT_EQ(got->toStdString(), expected.get<std::string>());
        }
    }
}

TEST(InsertMenu, FilterByLabelInUseOrId) {
    auto filtered = [](const QString& q) {
        QStringList out;
        for (const auto& item : filterInsertMenuItems(q)) out << item.id;
        return out;
    };
    setInterfaceChinese(false);
    EXPECT_EQ(filtered("").size(), 14);
    // "Horizontal" holds "ta" too, and "attach" does.
    EXPECT_EQ(filtered(" TA "), (QStringList{"hr", "table", "attach"}));
    EXPECT_EQ(filtered("code"), (QStringList{"codeInline", "fenceCode"}));
    EXPECT_EQ(filtered("zz"), QStringList{});
    EXPECT_EQ(filtered("co"), (QStringList{"codeInline", "fenceCode", "fold", "decoration"}));
    EXPECT_EQ(filtered(" HR "), QStringList{"hr"});
    EXPECT_EQ(filtered("\t  "), filtered(""));
    // The Chinese labels hold no ASCII letters: the ids still match.
    setInterfaceChinese(true);
    EXPECT_EQ(filtered("ta"), (QStringList{"table", "attach"}));
    EXPECT_EQ(filtered(QStringLiteral("代码")), (QStringList{"codeInline", "fenceCode"}));
    EXPECT_EQ(filtered("co"), (QStringList{"codeInline", "fenceCode", "decoration"}));
    setInterfaceChinese(false);

    int calls = 0;
    InsertMenuActions actions;
    actions.table = [&] { ++calls; };
    ASSERT_TRUE(actions.forId("table"));
    actions.forId("table")();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(actions.forId("image"));
    EXPECT_FALSE(actions.forId("todo"));
}

TEST(MenuColours, RecentListsNamesAndRows) {
    QStringList recent;
    for (const char* hex : {"FFEB3B", "FFD54F", "FFE0B2", "FFCCBC", "FFCDD2"}) pushRecentColor(recent, hex);
    EXPECT_EQ(recent, (QStringList{"FFCDD2", "FFCCBC", "FFE0B2"}));
    pushRecentColor(recent, "FFE0B2");
    EXPECT_EQ(recent, (QStringList{"FFE0B2", "FFCDD2", "FFCCBC"}));

    setInterfaceChinese(false);
    EXPECT_EQ(colorLabelFor("lavender"), "Lavender");
    EXPECT_EQ(colorLabelFor("nope"), "nope");
    EXPECT_EQ(recentColorName("FFD54F"), "Gold");
    EXPECT_EQ(recentColorName("123456"), "123456");
    setInterfaceChinese(true);
    EXPECT_EQ(colorLabelFor("violet"), QStringLiteral("紫罗兰"));
    setInterfaceChinese(false);

    const auto& palette = blocks::highlightColorPalette();
    EXPECT_EQ(warmKeys(palette).last(), "magenta");
    EXPECT_EQ(coolKeys(palette).first(), "purple");
    const auto warm = buildColorRow(palette, warmKeys(palette));
    ASSERT_EQ(warm.size(), 8);
    EXPECT_EQ(warm.first(), std::make_pair(QStringLiteral("FFEB3B"), QStringLiteral("Yellow")));
    EXPECT_EQ(buildColorRow(palette, {"gold", "unknown"}).size(), 1);
}

TEST(MenuFontSizes, CustomSizesLabelsAndStartNumbers) {
    struct Case {
        const char* text;
        std::optional<double> size;
    };
    for (const Case& c : {Case{"7", std::nullopt}, Case{"97", std::nullopt}, Case{"8", 8.0}, Case{"96", 96.0},
                          Case{" 12.5 ", 12.5}, Case{"abc", std::nullopt}, Case{"", std::nullopt},
                          Case{"nan", std::nullopt}}) {
        EXPECT_EQ(parseCustomFontSize(c.text), c.size) << c.text;
    }
    EXPECT_EQ(formatFontSize(32), "32");
    EXPECT_EQ(formatFontSize(13.6), "13.6");
    EXPECT_EQ(fontSizePresets().size(), 12);

    EXPECT_EQ(parseStartNumber("0"), std::nullopt);
    EXPECT_EQ(parseStartNumber("12"), 12);
    EXPECT_EQ(parseStartNumber("-3"), std::nullopt);
    EXPECT_EQ(parseStartNumber("1.5"), std::nullopt);

    EXPECT_TRUE(painterTapLocks(399));
    EXPECT_FALSE(painterTapLocks(400));
    EXPECT_FALSE(painterTapLocks(std::nullopt));
}

}  // namespace editor_menus_test
