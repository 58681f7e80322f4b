// AI set up as a new user would, against the local model server: the
// settings center's custom OpenAI-compatible preset pointed at it, its models
// detected, an embedding model picked. Then the library's note rows end with
// the semantic score of a query, and the command palette names every AI
// command it offers (none whose view is not built), in English and then in
// Chinese; the search's status line leads
// from the date tree back to the titles list. With TESSIK_SAVE_GRABS naming a
// folder, the rows and the palette are kept as images in both languages.
#include "core/commands/command_tables.h"
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

namespace journeys::ai_provider {

const QString kPassword = QStringLiteral("model-lark-8");

struct AiCommand {
    const char* id;
    const char* en;
    const char* zh;
};

const AiCommand kAiCommands[] = {
    {"ai.generateTags", "AI Generate Tags", "AI 生成标签"},
    {"ai.generateSummary", "AI Generate Summary", "AI 生成摘要"},
    {"ai.openSettings", "AI Settings", "AI 设置"},
    {"ai.openPopover", "AI Panel", "AI 面板"},
    {"ai.openChatPanel", "AI Chat", "AI 对话"},
    {"ai.toggleGhostText", "Toggle Writing Suggestions", "切换写作建议"},
    {"ai.toggleRagWriting", "Toggle RAG Enhancement", "切换 RAG 增强"},
    {"ai.toggleTagAssistant", "Toggle Tag Assistant", "切换 Tag 助手"},
    {"ai.continueWriting", "Continue Writing", "续写"},
    {"ai.rewrite", "Rewrite", "改写"},
    {"ai.translate", "Translate", "翻译"},
    {"ai.summarize", "Summarize Selection", "总结选中内容"},
    {"ai.explain", "Explain", "解释"},
    {"ai.custom", "Custom Instruction", "自定义指令"},
    {"ai.template", "AI Template", "AI 模板"},
    {"ai.extractActionItems", "Extract Action Items", "提取行动项"},
    {"ai.extractKeyPoints", "Extract Key Points", "提取要点"},
    {"ai.extractOutline", "Extract Outline", "提取大纲"},
    {"ai.extractSummaryCard", "Summary Card", "摘要卡片"},
};

Journey* g_journey = nullptr;

void keep(const QString& name) {
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    if (!dir.isEmpty() && g_journey) g_journey->desktop().screenshot(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The query typed into the library's search field; waits for a note row
// whose end shows a score instead of a time, and gives every such row.
QStringList scoredRows(AppRun& app, const QString& query) {
    app.click(QStringLiteral("explorerSearchField"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(query);
    static const QRegularExpression score(QStringLiteral("^\\d{1,3}%$"));
    // Every note the search lists is a semantic hit here (nothing matches the
    // words as typed), so each listed row ends with its score.
    auto settled = [](const ItemMap& map) {
        const std::optional<Item> counter = map.shown(QStringLiteral("searchCounterText"));
        int scored = 0;
        for (const Item& i : map.shownWithPrefix(QStringLiteral("tileEnd_"))) scored += score.match(i.text).hasMatch();
        return counter && scored > 0 && counter->text == QString::number(scored);
    };
    const ItemMap m = app.waitUntil(settled, QStringLiteral("the listed rows show their semantic scores"), 60000);
    QStringList rows;
    for (const Item& i : m.shownWithPrefix(QStringLiteral("tileEnd_"))) {
        if (score.match(i.text).hasMatch()) rows << i.name.mid(8) + QLatin1Char(' ') + i.text;
    }
    return rows;
}

// The palette opened on "ai": every AI command the app offers shows with its
// label as the list is walked down with the arrow key, and none of those
// whose view is not built. Grabs the list at its top, half
// way and where the walk ends.
void paletteListsEveryAiCommand(AppRun& app, bool chinese, const QString& grab) {
    app.key(QStringLiteral("ctrl+shift+p"));
    app.waitFor(QStringLiteral("commandPaletteSearch"), [](const Item& i) { return i.focus; });
    app.type(QStringLiteral("ai"));
    app.waitFor(QStringLiteral("commandPaletteLabel_ai.generateTags"));
    keep(grab + QStringLiteral("_top"));
    QMap<QString, QString> seen;
    qsizetype offered = 0;
    for (const AiCommand& c : kAiCommands) offered += !commandsWithoutAView().contains(QString::fromLatin1(c.id));
    for (int down = 0; down <= 24 && seen.size() < offered; ++down) {
        for (const Item& i : app.map().shownWithPrefix(QStringLiteral("commandPaletteLabel_ai."))) {
            if (i.rect.height() > 0) seen.insert(i.name.mid(20), i.text);
        }
        if (down == 9) keep(grab + QStringLiteral("_middle"));
        app.key(QStringLiteral("Down"));
    }
    keep(grab + QStringLiteral("_end"));
    QStringList wrong;
    for (const AiCommand& c : kAiCommands) {
        if (commandsWithoutAView().contains(QString::fromLatin1(c.id))) {
            if (seen.contains(QString::fromLatin1(c.id))) wrong << QStringLiteral("%1 is offered").arg(QString::fromLatin1(c.id));
            continue;
        }
        const QString want = QString::fromUtf8(chinese ? c.zh : c.en);
        if (seen.value(QString::fromLatin1(c.id)) != want) {
            wrong << QStringLiteral("%1: \"%2\", not \"%3\"").arg(QString::fromLatin1(c.id), seen.value(QString::fromLatin1(c.id)), want);
        }
    }
    check(wrong.isEmpty(), QStringLiteral("the palette's AI commands: ") + wrong.join(QStringLiteral("; ")));
    app.key(QStringLiteral("Escape"));
    app.waitGone(QStringLiteral("commandPalette"));
}

TEST(AiProviderJourney, TheLocalServerSetUpInTheSettingsCenterScoresTheLibraryAndNamesTheOfferedAiCommands) {
    Journey j;
    g_journey = &j;
    j.run([&] {
        ModelServer server;
        AppRun& app = j.start();
        j.step("a vault with two notes", [&] {
            createVault(app, QStringLiteral("Models"), kPassword);
            newNoteWithTheCaretInItsBody(app);
            app.type(QStringLiteral("garden tomatoes basil and summer rain"));
            newNoteWithTheCaretInItsBody(app);
            app.type(QStringLiteral("budget spreadsheet for march"));
        });
        j.step("the settings center points the custom preset at the local server", [&] {
            app.key(QStringLiteral("ctrl+comma"));
            app.click(QStringLiteral("settingsNav_aiSettings"));
            app.click(QStringLiteral("settingsAiEnabled"));
            app.waitFor(QStringLiteral("settingsAiEnabled"), [](const Item& i) { return i.checked == true; });
            app.click(QStringLiteral("settingsAiPresetBox"));
            app.click(QStringLiteral("settingsAiPresetBox_custom"));
            app.click(QStringLiteral("settingsAiBaseUrlInput"));
            app.key(QStringLiteral("ctrl+a"));
            app.type(server.openAiBase());
            app.click(QStringLiteral("settingsAiApiKeyInput"));
            app.type(QStringLiteral("key-local"));
            app.click(QStringLiteral("settingsAiDetect"));
            app.click(QStringLiteral("settingsAiModelBox"));
            app.click(QStringLiteral("settingsAiModelBox_test-chat"));
            app.waitGone(QStringLiteral("settingsAiModelBox_test-chat"));
            keep(QStringLiteral("ai_provider_en"));
        });
        j.step("an embedding model from the server's list", [&] {
            scrollSettingsTo(app, j.desktop(), QStringLiteral("settingsAiEmbeddingPicker"));
            app.click(QStringLiteral("settingsAiEmbeddingPicker"));
            app.click(QStringLiteral("settingsAiEmbeddingModel_test-embed"));
            app.waitGone(QStringLiteral("settingsAiEmbeddingModel_test-embed"));
            keep(QStringLiteral("ai_embedding_en"));
            app.click(QStringLiteral("settingsClose"));
            app.waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("in the date tree a query ends the note's row with its score", [&] {
            app.click(QStringLiteral("modeTab_dateTree"));
            // Year, month and day open one below the other, as a user opens them.
            for (int level = 0; level < 4 && app.map().shownWithPrefix(QStringLiteral("dateTreeNote_")).isEmpty(); ++level) {
                const QList<Item> rows = app.waitUntil([](const ItemMap& m) { return !m.shownWithPrefix(QStringLiteral("dateTreeRow_")).isEmpty(); },
                                                       QStringLiteral("the date tree's rows"))
                                             .shownWithPrefix(QStringLiteral("dateTreeRow_"));
                app.click(rows.last());
            }
            app.waitUntil([](const ItemMap& m) { return m.shownWithPrefix(QStringLiteral("dateTreeNote_")).size() == 2; },
                          QStringLiteral("both notes under their day"));
            const QStringList rows = scoredRows(app, QStringLiteral("tomatoes basil garden summer rain"));
            check(!rows.isEmpty(), QStringLiteral("no scored rows"));
            app.waitFor(QStringLiteral("jumpToLibraryText"),
                        [](const Item& i) { return i.text.endsWith(QStringLiteral(" semantic results")); });
            keep(QStringLiteral("library_scores_en"));
        });
        j.step("the palette names every AI command it offers in English", [&] { paletteListsEveryAiCommand(app, false, QStringLiteral("palette_ai_en")); });
        j.step("in Chinese the rows and the palette too", [&] {
            switchToChinese(app);
            const QStringList rows = scoredRows(app, QStringLiteral("summer rain basil garden tomatoes"));
            check(!rows.isEmpty(), QStringLiteral("no scored rows"));
            keep(QStringLiteral("library_scores_zh"));
            // Away from the titles list the search's line leads back to it.
            app.click(app.waitFor(QStringLiteral("jumpToLibraryText"),
                                  [](const Item& i) { return i.text.endsWith(QStringLiteral(" 个语义匹配")); }));
            app.waitFor(QStringLiteral("searchStatusText"), [](const Item& i) { return i.text.endsWith(QStringLiteral(" 个语义匹配")); });
            app.waitFor(QStringLiteral("semanticHeader"));
            check(!app.map().shown(QStringLiteral("jumpToLibraryBanner")), QStringLiteral("the titles list still offers the way to it"));
            keep(QStringLiteral("library_jump_zh"));
            paletteListsEveryAiCommand(app, true, QStringLiteral("palette_ai_zh"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        g_journey = nullptr;
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::ai_provider
