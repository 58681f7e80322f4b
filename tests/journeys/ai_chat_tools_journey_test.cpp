// With tool calling switched on in the settings center, the model asks to
// rename the open note: the confirm card shows the change and waits, an
// Enter typed for the message field approves nothing, and Approve renames
// the note and shows the result card. Asked which note is open and how sync
// stands, the chat reads them with its tools and answers from what they
// report. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace journeys::ai_chat_tools {

const QString kPassword = QStringLiteral("tools-of-tin-6");

struct Look {
    const char* name;
    const char* locale;
    const char* title;
    // The chat's own words for what the tools did.
    const char* renamed;
    const char* currentNote;
    const char* readNoteTool;
    const char* noSync;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", "Seedling plan", "Renamed note to \"Seedling plan\".", "Current note: ", "get current note",
         "Sync is not configured."},
        {"chinese", "zh", "育苗计划", "已将笔记重命名为「育苗计划」。", "当前笔记：", "查看当前笔记", "尚未配置同步。"},
    };
    return all;
}

// The OpenAI-shaped reply that calls one tool with these arguments.
Json toolCall(const char* tool, const Json& arguments) {
    const Json call{{"id", "call_1"},
                    {"type", "function"},
                    {"function", {{"name", tool}, {"arguments", json::dumpString(arguments).toStdString()}}}};
    return Json{{"id", "chatcmpl-tool"},
                {"object", "chat.completion"},
                {"created", 1765000000},
                {"model", "test-chat"},
                {"choices", Json::array({Json{{"index", 0},
                                             {"message", {{"role", "assistant"}, {"content", nullptr}, {"tool_calls", Json::array({call})}}},
                                             {"finish_reason", "tool_calls"}}})},
                {"usage", {{"prompt_tokens", 10}, {"completion_tokens", 5}, {"total_tokens", 15}}}};
}

// The reply that asks for the note's new title.
Json renameCall(const QString& title) { return toolCall("set_note_title", Json{{"title", title.toStdString()}}); }

void clickTheNote(AppRun& app) {
    std::optional<Item> paragraph;
    app.waitUntil(
        [&](const ItemMap& m) {
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.kind == QLatin1String("paragraph") && b.text.contains(QLatin1String("seedlings"))) paragraph = b;
            }
            return paragraph.has_value();
        },
        QStringLiteral("the note's paragraph"), 60000);
    app.click(*paragraph);
    app.waitUntil(
        [](const ItemMap& m) {
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.focus) return true;
            }
            return false;
        },
        QStringLiteral("the caret in the note"));
}

bool answerShows(const ItemMap& m, const QString& words) {
    for (const Item& i : m.all(QStringLiteral("aiChatRichText"))) {
        if (i.visible && i.text.contains(words)) return true;
    }
    return false;
}

bool resultShows(const ItemMap& m, const QString& words) {
    for (const Item& i : m.all(QStringLiteral("aiChatResultText"))) {
        if (i.visible && i.text.contains(words)) return true;
    }
    return false;
}

bool toolLineShows(const ItemMap& m, const QString& words) {
    for (const Item& i : m.all(QStringLiteral("aiChatToolLine"))) {
        if (i.visible && i.text == words) return true;
    }
    return false;
}

class AiChatToolsJourney : public ::testing::TestWithParam<Look> {};

TEST_P(AiChatToolsJourney, ARenameWaitsOnItsCardAndApproveRenamesTheNote) {
    const Look& look = GetParam();
    const QString title = QString::fromUtf8(look.title);
    Journey j;
    QTemporaryDir answers;
    // A tool's result is the last message the model then reads: the answers
    // after it come only when the tool reported what the keys name.
    const Json byPrompt{{"RENAME-IT", renameCall(title)},
                        {"WHICH-NOTE", toolCall("get_current_note", Json::object())},
                        {(QString::fromUtf8(look.currentNote) + title).toStdString(), "You have the seedling plan open."},
                        {"SYNC-STATE", toolCall("get_sync_status", Json::object())},
                        {look.noSync, "Sync is not set up for this vault yet."}};
    ModelServer server(byPrompt, answers.filePath(QStringLiteral("answers.json")));
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"enableMultiTab", false}});
    j.run([&] {
        AppRun& app = j.start();
        j.step("a note, AI on the local server and its tool calling switched on", [&] {
            createVault(app, QStringLiteral("Greenhouse"), kPassword);
            app.click(QStringLiteral("welcomeCollapse"));
            app.waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(app);
            app.type(QStringLiteral("Trays of tomato seedlings by the window."));
            setUpLocalAi(app, j.desktop(), server.openAiBase());
            app.key(QStringLiteral("ctrl+comma"));
            app.click(QStringLiteral("settingsNav_aiSettings"));
            app.click(scrollSettingsTo(app, j.desktop(), QStringLiteral("settingsAiToolCalling")));
            app.waitFor(QStringLiteral("settingsAiToolCalling"), [](const Item& i) { return i.checked == true; });
            app.click(QStringLiteral("settingsClose"));
            app.waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("the rename waits on its card while the message field keeps the keys", [&] {
            clickTheNote(app);
            app.key(QStringLiteral("ctrl+shift+a"));
            app.click(QStringLiteral("aiChatField"));
            app.type(QStringLiteral("Please RENAME-IT"));
            app.key(QStringLiteral("Return"));
            app.waitFor(QStringLiteral("aiChatConfirmText"), [&](const Item& i) { return i.text.contains(title); }, 60000);
            check(app.map().shown(QStringLiteral("aiChatField"))->focus, QStringLiteral("the message field keeps the keyboard"));
            app.key(QStringLiteral("Return"));
            app.waitFor(QStringLiteral("aiChatApprove"));
            check(app.map().shown(QStringLiteral("titleField"))->text != title, QStringLiteral("renamed before the approval"));
            keepScreen(j, QStringLiteral("confirm_card_%1").arg(QLatin1String(look.name)));
        });
        j.step("Approve renames the note and shows the result", [&] {
            app.click(QStringLiteral("aiChatApprove"));
            app.waitFor(QStringLiteral("aiChatResultCard"), {}, 60000);
            app.waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.text == title; }, 30000);
            check(resultShows(app.map(), QString::fromUtf8(look.renamed)), QStringLiteral("the result card does not tell the rename"));
            keepScreen(j, QStringLiteral("result_card_%1").arg(QLatin1String(look.name)));
        });
        j.step("asked which note is open, the chat reads the open note and names it", [&] {
            app.click(QStringLiteral("aiChatField"));
            app.type(QStringLiteral("Which note is open? WHICH-NOTE"));
            app.key(QStringLiteral("Return"));
            app.waitUntil([&](const ItemMap& m) { return answerShows(m, QStringLiteral("seedling plan open")); },
                          QStringLiteral("the answer naming the open note"), 60000);
            check(resultShows(app.map(), QString::fromUtf8(look.currentNote) + title),
                  QStringLiteral("no result card names the open note"));
            check(toolLineShows(app.map(), QString::fromUtf8(look.readNoteTool)), QStringLiteral("the tool's line is not in the interface's language"));
            keepScreen(j, QStringLiteral("current_note_%1").arg(QLatin1String(look.name)));
        });
        j.step("asked the sync status, the chat reads what the sync dot shows: not set up", [&] {
            app.click(QStringLiteral("aiChatField"));
            app.type(QStringLiteral("How is the SYNC-STATE"));
            app.key(QStringLiteral("Return"));
            app.waitUntil([&](const ItemMap& m) { return answerShows(m, QStringLiteral("not set up for this vault")); },
                          QStringLiteral("the answer on the sync status"), 60000);
            check(resultShows(app.map(), QString::fromUtf8(look.noSync)), QStringLiteral("no result card on the sync status"));
            app.waitFor(QStringLiteral("syncIcon"));
            keepScreen(j, QStringLiteral("sync_status_%1").arg(QLatin1String(look.name)));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, AiChatToolsJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::ai_chat_tools
