#include "widgets/ink_canvas/ink_canvas_settings_panel.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QVariantMap>

namespace ink_canvas_settings_panel_test {

// A panel over a look, its changes recorded.
struct Rig {
    QList<InkCanvasLook> changes;
    InkCanvasSettingsPanel panel;
    explicit Rig(InkCanvasLook look, InkPageLook page = {})
        : panel(look, page, [this](const InkCanvasLook& l) { changes << l; }) {}
    QStringList selectedKeys() const {
        QStringList out;
        for (const QVariant& o : panel.options())
            if (o.toMap().value(QStringLiteral("selected")).toBool()) out << o.toMap().value(QStringLiteral("key")).toString();
        return out;
    }
};

InkCanvasLook look(const char* paper, const char* lineColor = "", double lineHeight = 28) {
    return {QString::fromLatin1(paper), QStringLiteral("solid"), QString::fromLatin1(lineColor), lineHeight, false};
}

TEST(InkCanvasSettingsPanel, TheMainViewsRowsFollowThePaper) {
    struct Case {
        const char* paper;
        bool lines;
        bool snap;
        const char* label;
    };
    for (const Case& c : {Case{"blank", false, false, "Blank"}, Case{"cream", false, false, "Cream"},
                          Case{"kraft", false, false, "Kraft"}, Case{"line", true, false, "Lined"},
                          Case{"cornell", true, false, "Cornell"}, Case{"todo", true, false, "Todo List"},
                          Case{"grid", true, true, "Grid"}, Case{"dotgrid", true, true, "Dot Grid"},
                          Case{"poster", false, false, "poster"}}) {
        Rig r(look(c.paper));
        EXPECT_EQ(r.panel.showLineRows(), c.lines) << c.paper;
        EXPECT_EQ(r.panel.showSnapSwitch(), c.snap) << c.paper;
        EXPECT_EQ(r.panel.paperLabel(), QString::fromLatin1(c.label)) << c.paper;
    }
    setInterfaceChinese(true);
    EXPECT_EQ(Rig(look("cream")).panel.paperLabel(), QStringLiteral("奶油纸"));
    EXPECT_EQ(Rig(look("line")).panel.lineColorText(), QStringLiteral("跟随纸面"));
    setInterfaceChinese(false);
}

TEST(InkCanvasSettingsPanel, PickersEmitOnlyWhatDiffersAndLeadBack) {
    // A stored paper the list does not offer selects nothing; Blank is a change.
    Rig cream(look("cream"));
    cream.panel.show(QStringLiteral("paperStyle"));
    EXPECT_EQ(cream.panel.options().size(), 5);
    EXPECT_TRUE(cream.selectedKeys().isEmpty());
    cream.panel.pick(QStringLiteral("blank"));
    ASSERT_EQ(cream.changes.size(), 1);
    EXPECT_EQ(cream.changes[0].paperStyle, QStringLiteral("blank"));
    EXPECT_EQ(cream.panel.view(), QStringLiteral("main"));

    struct Spacing {
        double stored;
        QStringList selected;
        double tapped;
        bool emits;
    };
    for (const Spacing& s : {Spacing{30, {}, 28, true}, Spacing{28.3, {"28"}, 28, false}}) {
        Rig r(look("line", "", s.stored));
        r.panel.show(QStringLiteral("lineSpacing"));
        EXPECT_EQ(r.selectedKeys(), s.selected) << s.stored;
        r.panel.pick(QString::number(s.tapped));
        EXPECT_EQ(r.changes.size(), s.emits ? 1 : 0) << s.stored;
        EXPECT_EQ(r.panel.view(), QStringLiteral("main"));
    }

    // Colours compare as capitals; a colour without "#" shows but selects nothing.
    Rig lower(look("line", "#9e9e9e"));
    lower.panel.show(QStringLiteral("lineColor"));
    EXPECT_EQ(lower.selectedKeys(), QStringList({"#9E9E9E"}));
    lower.panel.pick(QStringLiteral("#9E9E9E"));
    EXPECT_TRUE(lower.changes.isEmpty());
    Rig bare(look("line", "9E9E9E"));
    EXPECT_EQ(bare.panel.lineColorText(), QStringLiteral("9E9E9E"));
    EXPECT_EQ(bare.panel.lineColorSample(), QStringLiteral("#ff9e9e9e"));
    bare.panel.show(QStringLiteral("lineColor"));
    EXPECT_TRUE(bare.selectedKeys().isEmpty());
    // The extended view goes back to the colours, then to the main view;
    // its swatch leads to the main view and stores the text as listed.
    bare.panel.show(QStringLiteral("lineColorMore"));
    EXPECT_EQ(bare.panel.options().size(), 36);
    bare.panel.back();
    EXPECT_EQ(bare.panel.view(), QStringLiteral("lineColor"));
    bare.panel.back();
    EXPECT_EQ(bare.panel.view(), QStringLiteral("main"));
    bare.panel.show(QStringLiteral("lineColorMore"));
    bare.panel.pick(QStringLiteral("#1A1C2C"));
    ASSERT_EQ(bare.changes.size(), 1);
    EXPECT_EQ(bare.changes[0].lineColorHex, QStringLiteral("#1A1C2C"));
    EXPECT_EQ(bare.panel.view(), QStringLiteral("main"));
    // Following the paper again empties the text.
    bare.panel.show(QStringLiteral("lineColor"));
    bare.panel.pick(QString());
    EXPECT_EQ(bare.changes.last().lineColorHex, QString());
    EXPECT_EQ(bare.panel.lineColorSample(), QString());

    Rig grid(look("grid"));
    grid.panel.toggleSnap();
    grid.panel.toggleSnap();
    ASSERT_EQ(grid.changes.size(), 2);
    EXPECT_TRUE(grid.changes[0].snapToGrid);
    EXPECT_FALSE(grid.changes[1].snapToGrid);
}

TEST(InkCanvasSettingsPanel, ResetCopiesThePagesPaperAndAlwaysReports) {
    struct Case {
        const char* pagePaper;
        const char* paper;
    };
    for (const Case& c : {Case{"", "dotgrid"}, Case{"papyrus", "dotgrid"}, Case{"kraft", "kraft"}, Case{"line", "line"}}) {
        Rig r(look("grid", "#212121", 40), {QString::fromLatin1(c.pagePaper), QStringLiteral("wavy"), QString()});
        r.panel.resetToPage();
        ASSERT_EQ(r.changes.size(), 1);
        EXPECT_EQ(r.changes[0].paperStyle, QString::fromLatin1(c.paper)) << c.pagePaper;
        EXPECT_EQ(r.changes[0].lineStyle, QStringLiteral("wavy"));
        EXPECT_EQ(r.changes[0].lineColorHex, QString()) << "the lines follow the paper";
        EXPECT_EQ(r.changes[0].lineHeight, 28);
    }
    Rig same(look("dotgrid"), {QStringLiteral("dotgrid"), QStringLiteral("solid"), QString()});
    same.panel.resetToPage();
    EXPECT_EQ(same.changes.size(), 1) << "also when nothing changes";

    struct Hex {
        const char* text;
        std::optional<quint32> argb;
    };
    for (const Hex& h : {Hex{"#9E9E9E", 0xFF9E9E9E}, Hex{" 80FF0000 ", 0x80FF0000}, Hex{"#F00", std::nullopt},
                         Hex{"", std::nullopt}, Hex{"#GG0000", std::nullopt}, Hex{"##9E9E9E", std::nullopt}})
        EXPECT_EQ(InkCanvasSettingsPanel::parseHex(QString::fromLatin1(h.text)), h.argb) << h.text;
}

}  // namespace ink_canvas_settings_panel_test
