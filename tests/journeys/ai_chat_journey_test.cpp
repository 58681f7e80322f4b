// A new user's chat beside a note, on the local model server: the AI menu's
// AI Assistant opens the floating panel on its empty state; a question
// streams back an answer with code and a table; the panel collapses to the
// capsule and Ctrl+Shift+A brings it back; after a restart the conversation
// opens again from the history, and its answer becomes a note of its own.
// Once in English, once in Chinese.
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

namespace journeys::ai_chat {

const QString kPassword = QStringLiteral("chat-of-brass-5");

struct Look {
    const char* name;
    const char* locale;
    const char* assistant;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", "AI Assistant"},
        {"chinese", "zh", "AI 助手"},
    };
    return all;
}

const char* kCodeAnswer =
    "Here is the watering loop:\n\n```python\nfor tray in trays:\n    water(tray)\n```\n\n"
    "| Tray | Seeds |\n|---|---|\n| A | 12 |\n| B | 9 |\n\nWater in the **morning**.";

bool hasTable(const ItemMap& m) {
    for (const Item& i : m.all(QStringLiteral("aiChatRichText"))) {
        if (i.visible && i.text.contains(QLatin1String("<table"))) return true;
    }
    return false;
}

// The note's paragraph, until it holds the caret: the editor's keys apply there.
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

class AiChatJourney : public ::testing::TestWithParam<Look> {};

TEST_P(AiChatJourney, AskStreamFloatAndReopenFromHistory) {
    const Look& look = GetParam();
    Journey j;
    QTemporaryDir answers;
    ModelServer server(Json{{"WATERING-LOOP", kCodeAnswer}}, answers.filePath(QStringLiteral("answers.json")));
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"enableMultiTab", false}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note, and AI pointed at the local server", [&] {
            createVault(*app, QStringLiteral("Greenhouse"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Trays of tomato seedlings by the window."));
            setUpLocalAi(*app, j.desktop(), server.openAiBase());
        });
        j.step("the AI menu's AI Assistant opens the chat on its empty state", [&] {
            app->click(QStringLiteral("toolbarMenu_ai"));
            app->waitFor(QStringLiteral("frostedMenuPanel"));
            chooseMenuRow(*app, QString::fromUtf8(look.assistant));
            app->waitFor(QStringLiteral("aiChatPanel"));
            app->waitFor(QStringLiteral("aiChatEmptyState"));
            app->waitFor(QStringLiteral("aiChatChipLit_currentNote"));
            keepScreen(j, QStringLiteral("empty_state_%1").arg(QLatin1String(look.name)));
        });
        j.step("a question streams back code and a table", [&] {
            app->click(QStringLiteral("aiChatField"));
            app->waitFor(QStringLiteral("aiChatField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Show me the WATERING-LOOP"));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("aiChatUserText"), [](const Item& i) { return i.text == u"Show me the WATERING-LOOP"; });
            app->waitFor(QStringLiteral("aiChatCodeText"), [](const Item& i) { return i.text.contains(QLatin1String("water(tray)")); }, 60000);
            app->waitUntil(hasTable, QStringLiteral("the answer's table"), 60000);
            app->waitGone(QStringLiteral("aiChatStreamingCaret"), 60000);
            app->waitFor(QStringLiteral("aiChatField"), [](const Item& i) { return i.focus && i.text.isEmpty(); });
            keepScreen(j, QStringLiteral("streamed_answer_%1").arg(QLatin1String(look.name)));
        });
        j.step("minimised, the chat is the capsule; Ctrl+Shift+A brings the panel back", [&] {
            app->click(QStringLiteral("aiChatMinimize"));
            app->waitGone(QStringLiteral("aiChatPanel"));
            app->waitFor(QStringLiteral("aiChatCapsule"));
            keepScreen(j, QStringLiteral("capsule_%1").arg(QLatin1String(look.name)));
            clickTheNote(*app);
            app->key(QStringLiteral("ctrl+shift+a"));
            app->waitFor(QStringLiteral("aiChatPanel"));
            app->waitFor(QStringLiteral("aiChatCodeText"));
            keepScreen(j, QStringLiteral("floating_panel_%1").arg(QLatin1String(look.name)));
        });
        j.step("the status hub's dot is there, faint while nothing happens", [&] {
            app->waitFor(QStringLiteral("smartSignalDot_idle"), {}, 30000);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });

        app = &j.start();
        j.step("after a restart the conversation opens again from the history", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("titleField"), {}, 60000);
            clickTheNote(*app);
            app->key(QStringLiteral("ctrl+shift+a"));
            app->waitFor(QStringLiteral("aiChatPanel"));
            app->waitFor(QStringLiteral("aiChatEmptyState"));
            // A 520 px panel is wide: its history is the side rail.
            app->waitFor(QStringLiteral("aiChatHistoryRail"));
            app->click(QStringLiteral("aiChatSession_0"));
            app->waitFor(QStringLiteral("aiChatUserText"), [](const Item& i) { return i.text == u"Show me the WATERING-LOOP"; }, 30000);
            app->waitFor(QStringLiteral("aiChatCodeText"));
            keepScreen(j, QStringLiteral("reopened_%1").arg(QLatin1String(look.name)));
        });
        j.step("the answer's New Note with Content makes a note of it", [&] {
            const Item answer = app->waitFor(QStringLiteral("aiChatAnswer"));
            pointerTo(j, answer, answer.centre());
            app->click(app->waitFor(QStringLiteral("aiChatNewNoteAnswer"), [](const Item& i) { return i.enabled; }));
            waitForVault(j.folders().vault(QStringLiteral("Greenhouse")), kPassword, [](const VaultDump& d) {
                // Its code and table are blocks of their own, not lines of marks.
                for (const Json& n : d.notes()) {
                    bool code = false, table = false, other = false;
                    for (const QString& line : VaultDump::blockLines(n)) {
                        code = code || (line.contains(QLatin1String("water(tray)")) && !line.startsWith(QLatin1String("paragraph")));
                        table = table || line.contains(QLatin1String("A | 12"));
                        other = other || line.contains(QLatin1String("seedlings"));
                    }
                    if (code && table && !other) return true;
                }
                return false;
            }, QStringLiteral("a note holding the answer's code and table"));
            keepScreen(j, QStringLiteral("answer_as_note_%1").arg(QLatin1String(look.name)));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, AiChatJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::ai_chat
