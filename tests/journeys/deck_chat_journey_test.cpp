// A new user asks the language model (a local model server) about a deck an
// outside client wrote into a note through MCP (inject_slides): the slides'
// right edge offers the AI chat, a tap opens the window's floating chat with
// the deck note as its context, the question is answered there, and the deck
// stays as it was. Closing the deck's tab takes the chat with it. After a
// restart the deck is unchanged and its chat opens again on the note, a new
// conversation. In English and Chinese.
#include "journeys/journey.h"
#include "journeys/mcp_client.h"
#include "journeys/model_server.h"
#include "utils/json.h"

#include <gtest/gtest.h>

namespace journeys::deck_chat {

using namespace journeys::mcp;

const QString kPassword = QStringLiteral("deck-chat-31");
const char* kAnswer = "Close with a slide that asks for the budget.";

bool counterReads(const ItemMap& m, const QString& text) {
    for (const Item& i : m.all(QStringLiteral("slidesCounter")))
        if (i.visible && i.text == text) return true;
    return false;
}

std::optional<Json> deckOf(const VaultDump& dump, const char* title) {
    for (const Json& n : dump.notes()) {
        if (n.value("title", std::string()) != title) continue;
        for (const Json& b : n.value("blocks", Json::array()))
            if (b.value("type", std::string()) == "deck") return b.value("content", Json::object()).value("deck_data", Json());
    }
    return std::nullopt;
}

QStringList slideTitles(const Json& deck) {
    QStringList out;
    for (const Json& s : deck.value("slides", Json::array())) out << json::toQ(s.value("title", std::string()));
    return out;
}

// The slides' AI handle: the pointer over it first (its zone lights up
// under the pointer), then a click on its AI zone.
void tapAiHandle(Journey& j, AppRun& app) {
    const Item zone = app.waitFor(QStringLiteral("edgeAiZone"), [](const Item& i) { return i.visible && i.rect.height() > 20; });
    pointerTo(j, zone, zone.rect.center());
    app.click(zone);
}

// The chat panel open on the deck note: its current-note chip lit.
void waitForDeckChat(AppRun& app) {
    app.waitFor(QStringLiteral("aiChatPanelBox"), [](const Item& i) { return i.visible && i.rect.width() >= 360; });
    app.waitFor(QStringLiteral("aiChatChipLit_currentNote"));
}

class DeckChatJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(DeckChatJourney, TheDecksChatAnswersAboutItAndLeavesItAsItWas) {
    const QString locale = QLatin1String(GetParam());
    const bool zh = locale.startsWith(QLatin1String("zh"));
    Journey j;
    const quint16 port = freePort();
    ModelServer server(QString::fromUtf8(kAnswer));
    // The model is named here; the user turns AI on with the Agent API.
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()},
                                       {"ai", Json{{"agentApiPort", port},
                                                   {"enabled", false},
                                                   {"providerType", "ollama"},
                                                   {"baseUrl", server.base().toStdString()},
                                                   {"model", "test-chat"}}}});
    const QString vault = j.folders().vault(QStringLiteral("Pitch"));
    const QString question = zh ? QStringLiteral("这份演示还缺什么？") : QStringLiteral("What is missing from this deck?");
    const QStringList titles{QStringLiteral("The pitch"), QStringLiteral("The market"), QStringLiteral("The team")};
    j.run([&] {
        AppRun* app = &j.start();
        QString token;
        j.step("create the vault, turn AI and the Agent API on and hand its token to a client",
               [&] { token = createVaultAndCopyToken(j, *app, port, QStringLiteral("Pitch"), kPassword); });
        j.step("the client writes a three-slide deck into a new note; opened, it shows its slides", [&] {
            const ToolReply made = callTool(port, token, "create_note", Json{{"title", "Pitch deck"}, {"content", "For Monday."}});
            check(!made.isError && made.result.contains("id"), QStringLiteral("create_note: ") + describe(made));
            Json slides = Json::array();
            for (const QString& t : titles)
                slides.push_back(Json{{"layout", "bullets"}, {"title", t.toStdString()}, {"bullets", Json::array({"A point"})}, {"speaker_notes", "Say it."}});
            const ToolReply decked = callTool(port, token, "inject_slides",
                                              Json{{"noteId", made.result["id"]}, {"deckData", Json{{"version", 1}, {"slides", slides}}}});
            check(decked.result.contains("blockId"), QStringLiteral("inject_slides: ") + describe(decked));
            waitForVault(vault, kPassword, [](const VaultDump& d) { return deckOf(d, "Pitch deck").has_value(); },
                         QStringLiteral("the injected deck in the vault"));
            app->click(noteRow(*app, "Pitch deck"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "1 / 3"); }, QStringLiteral("the deck's first slide"));
            app->waitFor(QStringLiteral("slidesAiHandle"));
        });
        j.step("the slides' AI handle opens the chat on the deck note; the question is answered there", [&] {
            tapAiHandle(j, *app);
            waitForDeckChat(*app);
            app->waitFor(QStringLiteral("aiChatEmptyState"));
            keepScreen(j, QStringLiteral("deck_chat_open_") + locale, 400);
            app->click(QStringLiteral("aiChatField"));
            app->waitFor(QStringLiteral("aiChatField"), [](const Item& i) { return i.focus; });
            app->type(question);
            app->waitFor(QStringLiteral("aiChatField"), [&](const Item& i) { return i.text == question; });
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("aiChatUserText"), [&](const Item& i) { return i.text == question; });
            app->waitFor(QStringLiteral("aiChatRichText"), [](const Item& i) { return i.text.contains(QLatin1String("budget")); }, 60000);
            app->waitGone(QStringLiteral("aiChatStreamingCaret"), 60000);
            // The slide itself: the bar with its counter hides 3 s after the
            // pointer last moved over the slides, which typing under load outlasts.
            const std::optional<Item> slide = app->map().shown(QStringLiteral("slideMain"));
            check(slide && slide->rect.width() > 100, QStringLiteral("the slides beside the chat"));
            keepScreen(j, QStringLiteral("deck_chat_answer_") + locale, 400);
        });
        j.step("closing the deck's tab takes its chat with it", [&] {
            app->click(QStringLiteral("tabClose0"));
            app->waitGone(QStringLiteral("slideMain"));
            app->waitGone(QStringLiteral("aiChatPanelBox"));
        });
        j.step("opened again, the deck's chat is a new conversation; its close button closes it and the slides turn as before", [&] {
            app->click(noteRow(*app, "Pitch deck"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "1 / 3"); }, QStringLiteral("the deck's first slide"));
            tapAiHandle(j, *app);
            waitForDeckChat(*app);
            app->waitFor(QStringLiteral("aiChatEmptyState"));
            app->click(QStringLiteral("aiChatClose"));
            app->waitGone(QStringLiteral("aiChatPanelBox"));
            const Item slide = app->waitFor(QStringLiteral("slideMain"), [](const Item& i) { return i.visible && i.rect.width() > 100; });
            app->click(slide);
            app->key(QStringLiteral("Right"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "2 / 3"); }, QStringLiteral("the second slide"));
            EXPECT_EQ(quit(*app), 0);
            const std::optional<Json> deck = deckOf(readVault(vault, kPassword), "Pitch deck");
            check(deck.has_value(), QStringLiteral("the note's deck"));
            check(slideTitles(*deck) == titles, QStringLiteral("the deck changed: ") + slideTitles(*deck).join(u'|'));
        });
        j.step("after a restart the deck is as it was and its chat opens again on the note", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(noteRow(*app, "Pitch deck"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "1 / 3"); }, QStringLiteral("the deck of three slides"));
            tapAiHandle(j, *app);
            waitForDeckChat(*app);
            // The deck's chat keeps no conversation of its own.
            app->waitFor(QStringLiteral("aiChatEmptyState"));
            keepScreen(j, QStringLiteral("deck_chat_restarted_") + locale, 400);
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, DeckChatJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::deck_chat
