#include "core/window_manager/sub_window_args.h"

#include <gtest/gtest.h>

namespace {

QStringList args(const QString& id, const QString& json) { return {QStringLiteral("multi_window"), id, json}; }

}  // namespace

TEST(SubWindowArgsTest, WellFormedArgumentsOfEachKind) {
    EXPECT_EQ(sub_window_args::parse({}), std::nullopt);
    EXPECT_EQ(sub_window_args::parse({QStringLiteral("--verbose")}), std::nullopt);

    const auto editor = sub_window_args::parse(
        args("7", R"({"type":"editor","note_id":"n-1","note_path":"/home/u/Vault/notes/n-1.md.enc"})"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowId, 7);
    EXPECT_EQ(editor->type, SubWindowArgs::Type::editor);
    EXPECT_EQ(editor->noteId, QStringLiteral("n-1"));
    EXPECT_EQ(editor->notePath, QStringLiteral("/home/u/Vault/notes/n-1.md.enc"));
    // What a main window writes reads back the same.
    EXPECT_EQ(sub_window_args::parse(editor->toArguments())->toJson(), editor->toJson());

    const auto slides = sub_window_args::parse(
        args("12", R"({"type":"slides","note_id":"d","note_path":"/v/notes/d.json.enc","borderless":true})"));
    ASSERT_TRUE(slides);
    EXPECT_TRUE(slides->borderless);

    for (const char* locale : {"", "system", "en", "zh_CN", "zh-Hant-TW"}) {
        SCOPED_TRACE(locale);
        const auto guide = sub_window_args::parse(
            args("3", QStringLiteral(R"({"type":"user_guide","locale":"%1"})").arg(QLatin1String(locale))));
        ASSERT_TRUE(guide);
        EXPECT_EQ(guide->locale, QLatin1String(locale));
    }
}

TEST(SubWindowArgsTest, MalformedArgumentsAreRefused) {
    const QString note = QStringLiteral(R"({"type":"editor","note_id":"n","note_path":"/v/notes/n.md.enc"})");
    const QList<QStringList> bad{
        {QStringLiteral("multi_window")},
        {QStringLiteral("multi_window"), QStringLiteral("1")},
        args("0", note),
        args("-4", note),
        args("1e3", note),
        args(" 5", note),
        args("99999999999", note),
        args("1", QStringLiteral("[1]")),
        args("1", QStringLiteral("{not json")),
        args("1", QStringLiteral(R"({"type":"terminal"})")),
        args("1", QStringLiteral(R"({"type":"editor","note_id":"n"})")),
        args("1", QStringLiteral(R"({"type":"editor","note_id":"../n","note_path":"/v/notes/../n.md.enc"})")),
        args("1", QStringLiteral(R"({"type":"editor","note_id":"n","note_path":"notes/n.md.enc"})")),
        args("1", QStringLiteral(R"({"type":"editor","note_id":"n","note_path":"/v/notes/../../etc/n.md.enc"})")),
        args("1", QStringLiteral(R"({"type":"editor","note_id":"n","note_path":"/etc/passwd"})")),
        args("1", QStringLiteral(R"({"type":"editor","note_id":"n","note_path":"/v/notes/other.md.enc"})")),
        args("1", QStringLiteral(R"({"type":"editor","note_id":7,"note_path":"/v/notes/7.md.enc"})")),
        args("1", QStringLiteral(R"({"type":"user_guide","locale":"en; rm -rf /"})")),
        args("1", QStringLiteral(R"({"type":"user_guide","locale":["en"]})")),
        args("1", QStringLiteral(R"({"type":"user_guide","pad":"%1"})").arg(QString(70000, QLatin1Char('x')))),
        {QStringLiteral("multi_window"), QStringLiteral("1"), note, QStringLiteral("extra")},
    };
    for (const QStringList& a : bad) {
        SCOPED_TRACE(a.join(QLatin1Char(' ')).left(120).toStdString());
        try {
            sub_window_args::parse(a);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.code(), QStringLiteral("bad_window_args"));
        }
    }
}
