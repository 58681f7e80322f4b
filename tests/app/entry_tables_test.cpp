#include "app/launch_arguments.h"
#include "app/window_geometry.h"
#include "core/app_settings/app_settings.h"

#include <gtest/gtest.h>

namespace {

using Kind = SubWindowLaunch::Kind;

struct ArgsCase {
    const char* name;
    QStringList args;
    // None: the main window starts.
    std::optional<SubWindowLaunch> expected;
};

SubWindowLaunch launch(Kind kind, qint64 id, QString note = {}, QString path = {}, std::optional<QString> locale = {},
                       bool borderless = false) {
    SubWindowLaunch l;
    l.kind = kind;
    l.windowId = id;
    l.noteId = std::move(note);
    l.notePath = std::move(path);
    l.locale = std::move(locale);
    l.borderless = borderless;
    return l;
}

class LaunchArguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(LaunchArguments, PickTheWindowOfThisRun) {
    const auto got = launch_arguments::parseSubWindow(GetParam().args);
    const auto& want = GetParam().expected;
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!want) return;
    EXPECT_EQ(got->kind, want->kind);
    EXPECT_EQ(got->windowId, want->windowId);
    EXPECT_EQ(got->noteId, want->noteId);
    EXPECT_EQ(got->notePath, want->notePath);
    EXPECT_EQ(got->locale, want->locale);
    EXPECT_EQ(got->borderless, want->borderless);
}

INSTANTIATE_TEST_SUITE_P(
    Dispatch, LaunchArguments,
    ::testing::Values(
        ArgsCase{"Editor", {"multi_window", "7", R"({"type":"editor","note_id":"n1","note_path":"/v/notes/n1.md.enc"})"},
                 launch(Kind::editor, 7, "n1", "/v/notes/n1.md.enc")},
        ArgsCase{"GuideWithLocale", {"multi_window", "3", R"({"type":"user_guide","locale":"zh"})"},
                 launch(Kind::userGuide, 3, {}, {}, QStringLiteral("zh"))},
        ArgsCase{"GuideWithNullLocale", {"multi_window", "3", R"({"type":"user_guide","locale":null})"},
                 launch(Kind::userGuide, 3)},
        ArgsCase{"SlidesBorderless", {"multi_window", "9", R"({"type":"slides","note_id":"d","note_path":"/v/notes/d.md.enc","borderless":true})"},
                 launch(Kind::slides, 9, "d", "/v/notes/d.md.enc", {}, true)},
        ArgsCase{"BorderlessAsTextIsFalse",
                 {"multi_window", "9", R"({"type":"slides","note_id":"d","note_path":"/v/notes/d.md.enc","borderless":"true"})"},
                 launch(Kind::slides, 9, "d", "/v/notes/d.md.enc", {}, false)},
        ArgsCase{"PathOfAnotherNote",
                 {"multi_window", "9", R"({"type":"editor","note_id":"d","note_path":"/v/notes/e.md.enc"})"}, std::nullopt},
        ArgsCase{"NoteIdThatIsAPath",
                 {"multi_window", "9", R"({"type":"editor","note_id":"../d","note_path":"/v/notes/d.md.enc"})"}, std::nullopt},
        ArgsCase{"NoArguments", {}, std::nullopt},
        ArgsCase{"OnlyTwoArguments", {"multi_window", "7"}, std::nullopt},
        ArgsCase{"NotMultiWindow", {"--verbose", "7", R"({"type":"editor","note_id":"n","note_path":"p"})"}, std::nullopt},
        ArgsCase{"UnknownType", {"multi_window", "7", R"({"type":"settings"})"}, std::nullopt},
        ArgsCase{"WindowIdNotAnInteger", {"multi_window", "seven", R"({"type":"user_guide"})"}, std::nullopt},
        ArgsCase{"NotAJsonObject", {"multi_window", "7", R"(["editor"])"}, std::nullopt},
        ArgsCase{"NotJson", {"multi_window", "7", "{type: editor"}, std::nullopt},
        ArgsCase{"NoteIdMissing", {"multi_window", "7", R"({"type":"editor","note_path":"p"})"}, std::nullopt},
        ArgsCase{"NoteIdWronglyTyped", {"multi_window", "7", R"({"type":"editor","note_id":5,"note_path":"p"})"},
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowGeometry, EightyFivePercentOfTheScreenWithinTheLimits) {
    struct Row {
        std::optional<QSizeF> screen;
        QSize window;
    };
    const Row rows[] = {
        {QSizeF(1000, 700), QSize(850, 595)},
        {QSizeF(2000, 1200), QSize(1200, 800)},
        // 0.85 × 700 is below 680: the full size, not the minimum.
        {QSizeF(700, 900), QSize(1200, 800)},
        {QSizeF(1000, 560), QSize(1200, 800)},
        {QSizeF(800, 565), QSize(680, 480)},
        {QSizeF(1440, 900), QSize(1200, 765)},
        {std::nullopt, QSize(1200, 800)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(window_geometry::initialSize(r.screen), r.window)
            << (r.screen ? r.screen->width() : -1) << "x" << (r.screen ? r.screen->height() : -1);
    }
}

TEST(WindowGeometry, AnEditorWindowOpensBesideTheMainWindowInsideASmallScreen) {
    struct Row {
        std::optional<QPoint> main;
        QPoint expected;
    };
    const Row rows[] = {
        // 860 would pass the 768 of the screen: y falls back to 60.
        {QPoint(0, 0), QPoint(60, 60)},
        {QPoint(200, 300), QPoint(100, 60)},
        {QPoint(100, -100), QPoint(160, -40)},
        {QPoint(106, 0), QPoint(166, 60)},
        {QPoint(107, 0), QPoint(100, 60)},
        {std::nullopt, QPoint(100, 100)},
    };
    for (const Row& r : rows) {
        const QRect frame = window_geometry::editorWindowFrame(r.main);
        EXPECT_EQ(frame.topLeft(), r.expected) << (r.main ? r.main->x() : -1) << "," << (r.main ? r.main->y() : -1);
        EXPECT_EQ(frame.size(), QSize(1200, 800));
    }
}

TEST(WindowGeometry, TheStoredFrameComesBackHeldInsideTheScreen) {
    struct Row {
        const char* name;
        bool remember;
        std::optional<double> x, y, w, h;
        std::optional<bool> maximized;
        std::optional<QSize> room;
        std::optional<QRect> frame;
        bool maximize;
    };
    const QSize screen(1440, 900);
    const Row rows[] = {
        {"kept as it was", true, 100, 50, 1000, 700, false, screen, QRect(100, 50, 1000, 700), false},
        {"a missing corner counts as 0", true, std::nullopt, std::nullopt, 1000, 700, std::nullopt, screen,
         QRect(0, 0, 1000, 700), false},
        {"too narrow: not applied, yet maximised", true, 10, 10, 200, 1000, true, screen, std::nullopt, true},
        {"larger than the screen: 0.95 of it, from the top", true, 0, 0, 3000, 2000, false, screen,
         QRect(0, 0, 1368, 855), false},
        {"right edge left of 100: centred", true, -950, 100, 1000, 700, false, screen, QRect(220, 100, 1000, 700), false},
        {"x past the screen: centred", true, 1400, 100, 1000, 700, false, screen, QRect(220, 100, 1000, 700), false},
        {"above the top: centred", true, 100, -30, 1000, 700, false, screen, QRect(220, 100, 1000, 700), false},
        {"foot within 40 of the bottom: raised", true, 100, 180, 1000, 700, false, screen, QRect(100, 160, 1000, 700),
         false},
        {"no screen: as stored", true, 5000, 5000, 1000, 700, false, std::nullopt, QRect(5000, 5000, 1000, 700), false},
        {"no size stored", true, 100, 100, std::nullopt, 700, true, screen, std::nullopt, false},
        {"remember off", false, 100, 50, 1000, 700, true, screen, std::nullopt, false},
    };
    for (const Row& r : rows) {
        AppSettings s;
        s.rememberWindowLayout = r.remember;
        s.mainWindowX = r.x;
        s.mainWindowY = r.y;
        s.mainWindowWidth = r.w;
        s.mainWindowHeight = r.h;
        s.mainWindowMaximized = r.maximized;
        const window_geometry::RestoredLayout got = window_geometry::restoredLayout(s, r.room);
        EXPECT_EQ(got.frame, r.frame) << r.name;
        EXPECT_EQ(got.maximize, r.maximize) << r.name;
    }
}

TEST(WindowGeometry, AMaximisedWindowKeepsItsLastNormalFrame) {
    AppSettings s;
    s = window_geometry::withLayout(s, QRect(10, 20, 900, 600), false);
    EXPECT_EQ(s.mainWindowX, 10.0);
    EXPECT_EQ(s.mainWindowWidth, 900.0);
    EXPECT_EQ(s.mainWindowMaximized, false);
    s = window_geometry::withLayout(s, QRect(0, 0, 1440, 900), true);
    EXPECT_EQ(s.mainWindowMaximized, true);
    EXPECT_EQ(s.mainWindowX, 10.0);
    EXPECT_EQ(s.mainWindowHeight, 600.0);
}

}  // namespace
