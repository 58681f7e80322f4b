#include "app/launch_arguments.h"
#include "app/window_geometry.h"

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

}  // namespace
