// The metadata line's decisions: tag overflow, dot colours, dates, the
// actions area and sheet, cover paste tests and retry delays.
#include "core/blocks/note_header_meta.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <QtCore/QDateTime>
#include <gtest/gtest.h>

namespace note_header_meta_test {

using namespace note_header_meta;
using namespace std::chrono_literals;

TEST(NoteHeaderMetaTest, TagOverflow) {
    const QStringList five{"a", "b", "c", "d", "e"};
    struct Case {
        const char* name;
        TagOverflow got;
        QStringList shown;
        int hidden;
        QString names;
    };
    const Case cases[] = {
        {"wide", tagListOverflow(five, false, false), {"a", "b", "c"}, 2, "d, e"},
        {"narrow", tagListOverflow(five, true, false), {"a", "b"}, 3, "c, d, e"},
        {"expanded", tagListOverflow(five, true, true), five, 0, ""},
        {"three wide", tagListOverflow({"a", "b", "c"}, false, false), {"a", "b", "c"}, 0, ""},
        {"newspaper two", compactTagListOverflow({"a", "b"}, false), {"a", "b"}, 0, ""},
        {"newspaper three", compactTagListOverflow({"a", "b", "c"}, false), {"a", "b"}, 1, "c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.shown, c.shown) << c.name;
        EXPECT_EQ(c.got.hiddenCount, c.hidden) << c.name;
        EXPECT_EQ(c.got.hiddenNames, c.names) << c.name;
    }
}

TEST(NoteHeaderMetaTest, DotColourFallsBackToAFixedHueForGreyStyles) {
    // A fixed name keeps a fixed hue: the value is pinned, not just compared with itself.
    const QColor light = fallbackTagColor(QStringLiteral("work"), false);
    const QVHsl hsl = QVcolorToHSL(light);
    EXPECT_NEAR(hsl.hue, 264, 1.0);
    EXPECT_NEAR(hsl.saturation, 0.55, 0.01);
    EXPECT_NEAR(hsl.lightness, 0.45, 0.01);
    EXPECT_NEAR(QVcolorToHSL(fallbackTagColor(QStringLiteral("work"), true)).lightness, 0.65, 0.01);

    const QColor grey(0x9E, 0x9E, 0x9E);
    EXPECT_EQ(tagDotColor(grey, QStringLiteral("work"), false), light);
    EXPECT_EQ(tagDotColor(std::nullopt, QStringLiteral("work"), false), light);
    const QColor red(0xE5, 0x39, 0x35);
    EXPECT_EQ(tagDotColor(red, QStringLiteral("work"), false), red);
}

TEST(NoteHeaderMetaTest, CreatedDateTooltipInBothLanguages) {
    const qint64 ms = QDateTime(QDate(2024, 3, 5), QTime(14, 30)).toMSecsSinceEpoch();
    EXPECT_EQ(formatCreatedDate(ms), QStringLiteral("03/05/2024"));
    setInterfaceChinese(false);
    EXPECT_EQ(createdTooltip(ms), QStringLiteral("Created at: 03/05/2024\nClick to modify"));
    EXPECT_EQ(backlinkTooltip(3), QStringLiteral("3 notes reference this page"));
    setInterfaceChinese(true);
    EXPECT_EQ(createdTooltip(ms), QStringLiteral("创建于：03/05/2024\n点击修改"));
    EXPECT_EQ(kindDisplayName(NoteKind::reference), QStringLiteral("资料"));
    setInterfaceChinese(false);
}

TEST(NoteHeaderMetaTest, ActionsArea) {
    using A = HeaderAction;
    struct Case {
        const char* name;
        ActionsAreaInput in;
        QList<HeaderAction> expected;
    };
    const Case cases[] = {
        {"hidden line, no states", {false, false, false, false, true, false, false, false, 0}, {}},
        {"hidden line keeps the badge", {false, false, false, false, true, false, false, false, 2}, {A::backlinkBadge}},
        {"pinned line, pointer away", {false, true, false, false, true, true, true, false, 1},
         {A::backlinkBadge, A::unlockNote, A::unpinNote}},
        {"pointer on header", {false, true, true, false, true, false, false, false, 0}, {A::date}},
        {"pointer on actions", {false, true, true, true, true, false, true, false, 0},
         {A::date, A::lockNote, A::makeHidden, A::unpinNote}},
        {"narrow", {true, true, true, false, true, true, true, true, 4}, {A::backlinkBadge, A::more}},
        {"narrow without links", {true, true, true, false, true, true, true, true, 0}, {A::more}},
    };
    for (const auto& c : cases) EXPECT_EQ(actionsArea(c.in), c.expected) << c.name;
}

TEST(NoteHeaderMetaTest, NarrowSheetListsTheStatesOfTheMoment) {
    setInterfaceChinese(false);
    const qint64 ms = QDateTime(QDate(2024, 3, 5), QTime(9, 0)).toMSecsSinceEpoch();
    QStringList texts;
    for (const auto& r : narrowActionsSheetRows(true, ms, true, true)) texts << r.text;
    EXPECT_EQ(texts, (QStringList{"Unlock Note", "Created at: 03/05/2024\nClick to modify", "Unpin Note", "Hidden"}));
    texts.clear();
    for (const auto& r : narrowActionsSheetRows(false, std::nullopt, false, false)) texts << r.text;
    EXPECT_EQ(texts, (QStringList{"Lock Note", "Pin Note", "Visible"}));
}

TEST(NoteHeaderMetaTest, ImagePathAndUrlTests) {
    struct Case {
        const char* text;
        bool path;
        bool url;
    };
    const Case cases[] = {
        {"/home/me/pic.webp", true, false},
        {"C:\\shots\\A.PNG", true, false},
        {"/tmp/report.pdf", false, false},
        {"https://x.org/a/Photo.JPG?size=large#top", false, true},
        {"HTTP://x.org/p.gif", true, true},
        {"https://x.org/page", false, false},
        {"https://x.org/page?f=a.png", true, false},  // only the path counts
        {"ftp://x.org/a.png", true, false},
        {"https://exa mple.org/a.png", true, false},  // not a URI
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isImagePath(QString::fromUtf8(c.text)), c.path) << c.text;
        EXPECT_EQ(isImageUrl(QString::fromUtf8(c.text)), c.url) << c.text;
    }
}

TEST(NoteHeaderMetaTest, RetryDelaysAndBlockIds) {
    const QList<std::chrono::milliseconds> expected{120ms, 250ms, 500ms, 800ms, 1200ms, 2000ms, 3000ms, 3000ms};
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(coverRetryDelay(i), expected[i]) << i;
    EXPECT_EQ(shortBlockId(QStringLiteral("n_1712345678901_3")), QStringLiteral("n_171234\u2026"));
    EXPECT_EQ(shortBlockId(QStringLiteral("n_171234")), QStringLiteral("n_171234"));
}

}  // namespace note_header_meta_test
