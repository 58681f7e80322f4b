// A new user's note shows no AI button until AI is set up; once the
// settings center points at the local model server, the strip's AI button
// opens its menu (its switches, the AI Assistant and the Knowledge
// Organizer), whose Tag Assistant switch is turned off and stays off in the
// settings file. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

namespace journeys::pane_ai {

const QString kPassword = QStringLiteral("sparkle-of-tin-3");

struct Look {
    const char* name;
    const char* locale;
    QStringList rows;
};

// The Tag Assistant's switch among the rows.
constexpr int kTagAssistantRow = 8;

const QList<Look>& looks() {
    // Without a selection the menu offers what works on the whole note,
    // then its switches and the organizer.
    static const QList<Look> all{
        {"english", "en", {QStringLiteral("Continue Writing"), QStringLiteral("AI Template..."), QStringLiteral("AI: Extract Key Points"),
                           QStringLiteral("AI: Extract Action Items"), QStringLiteral("AI: Generate Outline"), QStringLiteral("AI: Summary Card"),
                           QStringLiteral("Writing Suggestions"), QStringLiteral("Knowledge-Enhanced Writing"), QStringLiteral("Tag Assistant"),
                           QStringLiteral("AI Assistant"), QStringLiteral("Knowledge Organizer")}},
        {"chinese", "zh", {QStringLiteral("续写"), QStringLiteral("AI 模板..."), QStringLiteral("AI: 提取要点"), QStringLiteral("AI: 提取行动项"),
                           QStringLiteral("AI: 生成大纲"), QStringLiteral("AI: 摘要卡片"), QStringLiteral("写作建议"), QStringLiteral("知识库增强写作"),
                           QStringLiteral("标签助手"), QStringLiteral("AI 助手"), QStringLiteral("知识库整理")}},
    };
    return all;
}

QStringList shownRows(const ItemMap& m) {
    QStringList out;
    for (const Item& i : m.shownWithPrefix(QStringLiteral("rowLabel"))) out << i.text;
    return out;
}

class PaneAiJourney : public ::testing::TestWithParam<Look> {};

TEST_P(PaneAiJourney, TheAiButtonComesWithAProviderAndItsSwitchIsSaved) {
    const Look& look = GetParam();
    Journey j;
    ModelServer server;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"enableMultiTab", false}});
    const auto shot = [&](const char* what) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QStringLiteral("ai_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name))));
    };
    j.run([&] {
        AppRun& app = j.start();
        j.step("a new note: the strip has no AI button without a provider", [&] {
            createVault(app, QStringLiteral("Sparks"), kPassword);
            app.click(QStringLiteral("welcomeCollapse"));
            app.waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(app);
            app.type(QStringLiteral("Notes on the greenhouse and its seedlings."));
            app.waitFor(QStringLiteral("toolbar_heading"));
            check(!app.map().shown(QStringLiteral("toolbar_ai")).has_value(), QStringLiteral("an AI button without a provider"));
            shot("no_provider");
        });
        j.step("the settings center points AI at the local server", [&] { setUpLocalAi(app, j.desktop(), server.openAiBase(), {}); });
        j.step("the AI button shows before the heading menu and lists its switches", [&] {
            const Item ai = app.waitFor(QStringLiteral("toolbar_ai"));
            const Item heading = app.waitFor(QStringLiteral("toolbar_heading"));
            check(ai.rect.right() <= heading.rect.left() + 1, QStringLiteral("the AI button sits before the heading menu"));
            app.click(QStringLiteral("toolbarMenu_ai"));
            app.waitFor(QStringLiteral("frostedMenuPanel"));
            app.waitUntil([&](const ItemMap& m) { return shownRows(m).size() == look.rows.size(); }, QStringLiteral("the AI menu's rows"));
            const QStringList rows = shownRows(app.map());
            check(rows == look.rows, QStringLiteral("the AI menu lists ") + rows.join(u','));
            shot("menu");
        });
        j.step("Tag Assistant off: the menu closes and shows it unmarked next time", [&] {
            chooseMenuRow(app, look.rows[kTagAssistantRow]);
            app.click(QStringLiteral("toolbarMenu_ai"));
            app.waitFor(QStringLiteral("frostedMenuPanel"));
            app.waitUntil([&](const ItemMap& m) { return shownRows(m).size() == look.rows.size(); }, QStringLiteral("the AI menu again"));
            // Writing Suggestions is on by default; Tag Assistant now is not.
            const int marks = int(app.map().shownWithPrefix(QStringLiteral("checkMark")).size());
            check(marks == 1, QStringLiteral("marked switches: ") + QString::number(marks));
            shot("menu_after_switch");
            app.key(QStringLiteral("Escape"));
            app.waitGone(QStringLiteral("frostedMenuPanel"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        const QString settings = j.folders().support + QStringLiteral("/app_settings.json");
        EXPECT_EQ(jqCompact(settings, QStringLiteral("[.app.tagAssistantEnabled, .app.ai.ghostTextEnabled]")),
                  QStringLiteral("[false,true]"));
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, PaneAiJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::pane_ai
