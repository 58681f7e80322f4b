// The AI toggles as a new user reaches them: the command palette finds each
// by its label, in English and then in Chinese, Enter flips its setting, and
// the settings center's AI pane shows the switch moved; the settings file
// keeps the last state. With TESSIK_SAVE_GRABS naming a folder, the palette
// and the pane are kept as images in both languages.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace journeys::ai_commands {

const QString kPassword = QStringLiteral("toggle-kite-5");

struct Toggle {
    const char* command;
    const char* query;
    const char* label;
    const char* zhQuery;
    const char* zhLabel;
    const char* settingsSwitch;
    const char* key;
    const char* fileKey;  // in the "ai" group of the settings file, else at its top
    bool inAiGroup;
};

const Toggle kToggles[] = {
    {"ai.toggleGhostText", "toggle writing", "Toggle Writing Suggestions", "切换写作建议", "切换写作建议", "settingsAiGhostText",
     "aiGhostTextEnabled", "ghostTextEnabled", true},
    {"ai.toggleRagWriting", "toggle rag", "Toggle RAG Enhancement", "RAG", "切换 RAG 增强", "settingsAiRagWriting",
     "aiRagWritingEnabled", "ragWritingEnabled", true},
    {"ai.toggleTagAssistant", "toggle tag assistant", "Toggle Tag Assistant", "Tag 助手", "切换 Tag 助手", "settingsAiTagAssistant",
     "tagAssistantEnabled", "tagAssistantEnabled", false},
};

Journey* g_journey = nullptr;

void keep(const QString& name) {
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    if (!dir.isEmpty() && g_journey) g_journey->desktop().screenshot(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void runFromPalette(AppRun& app, const QString& command, const QString& query, const QString& label, const QString& grab = {}) {
    app.key(QStringLiteral("ctrl+shift+p"));
    app.waitFor(QStringLiteral("commandPaletteSearch"), [](const Item& i) { return i.focus; });
    app.type(query);
    const QString row = QStringLiteral("commandPaletteLabel_") + command;
    app.waitFor(row, [&](const Item& i) { return i.text == label; });
    if (!grab.isEmpty()) keep(grab);
    app.click(QStringLiteral("commandPaletteRow_") + command);
    app.waitGone(QStringLiteral("commandPalette"));
}

std::optional<bool> switchState(AppRun& app, const QString& name, const QString& grab = {}) {
    app.key(QStringLiteral("ctrl+comma"));
    app.click(QStringLiteral("settingsNav_aiSettings"));
    // The feature switches sit below the provider's fields: the wheel brings
    // them up, as a user scrolls to them.
    const Item top = app.waitFor(QStringLiteral("settingsAiEnabled"));
    for (int turn = 0; turn < 40 && !app.map().shown(name); ++turn) app.clickAt(top, QPoint(top.rect.width() / 2, 4), 5);
    const Item sw = app.waitFor(name);
    const std::optional<bool> on = sw.checked;
    if (!grab.isEmpty()) keep(grab);
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
    return on;
}

TEST(AiCommandsJourney, ThePaletteFlipsEachAiToggleInBothLanguagesAndTheSettingsCenterShowsIt) {
    Journey j;
    g_journey = &j;
    j.run([&] {
        AppRun& app = j.start();
        j.step("create the vault and open a note", [&] {
            createVault(app, QStringLiteral("Toggles"), kPassword);
            newNoteWithTheCaretInItsBody(app);
        });
        QMap<QString, bool> before;
        j.step("the AI assistant is turned on in the settings center", [&] {
            app.key(QStringLiteral("ctrl+comma"));
            app.click(QStringLiteral("settingsNav_aiSettings"));
            app.click(QStringLiteral("settingsAiEnabled"));
            app.waitFor(QStringLiteral("settingsAiEnabled"), [](const Item& i) { return i.checked == true; });
            app.click(QStringLiteral("settingsClose"));
            app.waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("the AI pane shows each toggle's starting state", [&] {
            for (const Toggle& t : kToggles) {
                const std::optional<bool> on = switchState(app, QString::fromLatin1(t.settingsSwitch));
                check(on.has_value(), QStringLiteral("the switch reports no state"));
                before[QString::fromLatin1(t.key)] = *on;
            }
        });
        j.step("in English the palette finds each toggle and Enter flips it", [&] {
            for (const Toggle& t : kToggles) {
                runFromPalette(app, QString::fromLatin1(t.command), QString::fromUtf8(t.query), QString::fromUtf8(t.label),
                               QStringLiteral("palette_en_") + QString::fromLatin1(t.command));
                const std::optional<bool> on = switchState(app, QString::fromLatin1(t.settingsSwitch), QStringLiteral("pane_en"));
                check(on == !before[QString::fromLatin1(t.key)], QStringLiteral("%1 did not flip").arg(QString::fromLatin1(t.command)));
            }
        });
        j.step("in Chinese the palette finds them by their Chinese labels and flips them back", [&] {
            switchToChinese(app);
            for (const Toggle& t : kToggles) {
                runFromPalette(app, QString::fromLatin1(t.command), QString::fromUtf8(t.zhQuery), QString::fromUtf8(t.zhLabel),
                               QStringLiteral("palette_zh_") + QString::fromLatin1(t.command));
                const std::optional<bool> on = switchState(app, QString::fromLatin1(t.settingsSwitch), QStringLiteral("pane_zh"));
                check(on == before[QString::fromLatin1(t.key)], QStringLiteral("%1 did not flip back").arg(QString::fromLatin1(t.command)));
            }
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        g_journey = nullptr;
        QFile f(j.folders().support + QStringLiteral("/app_settings.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const Json appSection = json::parseObject(f.readAll()).value_or(Json::object()).value("app", Json::object());
        for (const Toggle& t : kToggles) {
            const Json& group = t.inAiGroup ? appSection.value("ai", Json::object()) : appSection;
            const bool stored = group.value(t.fileKey, !before[QString::fromLatin1(t.key)]);
            EXPECT_EQ(stored, before[QString::fromLatin1(t.key)]) << t.key;
        }
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::ai_commands
