// The format painter's state: what it copies, how arming once or locked and
// an application move it between idle and armed, and which changes its
// editor hears of.
#include "core/editor/format_painter_manager.h"

#include <gtest/gtest.h>

namespace format_painter_manager_test {

using docedit::AttributionList;
using docedit::named;

struct Counts {
    int changed = 0;
    int disarmed = 0;
    bool operator==(const Counts&) const = default;
};

struct Painter {
    Counts counts;
    FormatPainterManager manager{[this] { ++counts.changed; }, [this] { ++counts.disarmed; }};
};

QStringList ids(const AttributionList& list) {
    QStringList out;
    for (const auto& a : list) out << a->id();
    return out;
}

TEST(FormatPainterManager, CopiesOnlyTheInlineFormattingItCanApply) {
    Painter p;
    const AttributionList given{named(QStringLiteral("bold")), std::make_shared<docedit::LinkAttribution>(QStringLiteral("https://a.b")),
                                std::make_shared<docedit::QvTextColorAttribution>(QStringLiteral("#ff0000")),
                                std::make_shared<docedit::QvMathInlineAttribution>(QStringLiteral("x^2")),
                                std::make_shared<docedit::WikiLinkAttribution>(QStringLiteral("Other")),
                                std::make_shared<docedit::QvFontSizeAttribution>(1.25), named(QStringLiteral("h1_body")),
                                named(QStringLiteral("inline_code"))};
    EXPECT_TRUE(p.manager.arm(std::nullopt, given));
    const AttributionList copied = p.manager.copiedAttributions();
    EXPECT_EQ(ids(copied), (QStringList{"bold", "text_color", "font_size", "inline_code"}));
    // The values come along with the typed attributions.
    EXPECT_EQ(copied[1]->toString(), given[2]->toString());
    EXPECT_EQ(copied[2]->toString(), given[5]->toString());

    // A copy handed out cannot change what the painter holds.
    AttributionList taken = p.manager.copiedAttributions();
    taken.clear();
    EXPECT_EQ(p.manager.copiedAttributions().size(), 4);
}

TEST(FormatPainterManager, ArmingOnceLockedAndApplyingFollowTheStateTable) {
    const BlockFormat h3{QStringLiteral("paragraph"), 3, {}, 0};
    const AttributionList bold{named(QStringLiteral("bold"))};
    const AttributionList italics{named(QStringLiteral("italics"))};

    Painter p;
    // Idle: neither disarm nor an application says anything.
    p.manager.disarm();
    p.manager.onApplied();
    EXPECT_EQ(p.counts, (Counts{0, 0}));
    EXPECT_FALSE(p.manager.isArmed());

    // Armed once: one application returns it to idle, with both callbacks.
    EXPECT_TRUE(p.manager.arm(h3, bold));
    EXPECT_TRUE(p.manager.isArmed());
    EXPECT_FALSE(p.manager.isLocked());
    EXPECT_EQ(p.counts, (Counts{1, 0}));
    p.manager.onApplied();
    EXPECT_FALSE(p.manager.isArmed());
    EXPECT_TRUE(p.manager.copiedAttributions().isEmpty());
    EXPECT_FALSE(p.manager.blockFormat());
    EXPECT_EQ(p.counts, (Counts{2, 1}));

    // Locked: applications keep it armed with the same format and say nothing.
    EXPECT_TRUE(p.manager.armLocked(h3, bold));
    p.manager.onApplied();
    p.manager.onApplied();
    EXPECT_TRUE(p.manager.isArmed());
    EXPECT_TRUE(p.manager.isLocked());
    EXPECT_EQ(ids(p.manager.copiedAttributions()), QStringList{"bold"});
    EXPECT_EQ(p.manager.blockFormat(), h3);
    EXPECT_EQ(p.counts, (Counts{3, 1}));

    // Arming an armed painter replaces content and lock.
    EXPECT_TRUE(p.manager.arm(std::nullopt, italics));
    EXPECT_FALSE(p.manager.isLocked());
    EXPECT_EQ(ids(p.manager.copiedAttributions()), QStringList{"italics"});
    EXPECT_FALSE(p.manager.blockFormat());
    EXPECT_EQ(p.counts, (Counts{4, 1}));

    // Empty sets still arm; a disarm from any armed state calls both.
    EXPECT_TRUE(p.manager.armLocked(std::nullopt, {}));
    EXPECT_TRUE(p.manager.isArmed());
    p.manager.disarm();
    EXPECT_FALSE(p.manager.isArmed());
    EXPECT_FALSE(p.manager.isLocked());
    EXPECT_EQ(p.counts, (Counts{6, 2}));
}

TEST(FormatPainterManager, TextsForLogs) {
    const struct {
        BlockFormat format;
        const char* text;
    } cases[] = {
        {{QStringLiteral("paragraph"), 3, {}, 0}, "H3"},
        {{QStringLiteral("paragraph"), std::nullopt, {}, 0}, "Paragraph"},
        {{QStringLiteral("task"), std::nullopt, {}, 1}, "Task"},
        {{QStringLiteral("listItem"), std::nullopt, QStringLiteral("unordered"), 0}, "UnorderedList"},
        {{QStringLiteral("listItem"), std::nullopt, QStringLiteral("ordered"), 2}, "OrderedList"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.format.toString(), QLatin1String(c.text));

    Painter p;
    EXPECT_EQ(p.manager.toString(), QStringLiteral("FormatPainterManager(armed: false, locked: false, inline: [], block: none)"));
    p.manager.armLocked(BlockFormat{QStringLiteral("task"), std::nullopt, {}, 0},
                        {named(QStringLiteral("bold")), named(QStringLiteral("underline"))});
    EXPECT_EQ(p.manager.toString(),
              QStringLiteral("FormatPainterManager(armed: true, locked: true, inline: [bold, underline], block: Task)"));
}

}  // namespace format_painter_manager_test
