// A note holding a deck among its text, opened in a window of its own, shows
// the deck in its editor as a card: "Presentation", "3 slides · Open
// presentation". A click on the card shows the slides over the window; they
// go full screen and back, and the card's end button returns to the note,
// whose text is as it was. In English and Chinese.
#include "journeys/journey.h"
#include "journeys/mcp_client.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

namespace journeys::deck_card {

using namespace journeys::mcp;

const QString kPassword = QStringLiteral("deck-card-7");

bool counterReads(const ItemMap& m, const QString& text) {
    for (const Item& i : m.all(QStringLiteral("slidesCounter")))
        if (i.visible && i.text == text) return true;
    return false;
}

std::optional<QString> shownTitle(const ItemMap& m) {
    for (const Item& i : m.all(QStringLiteral("slideTitle")))
        if (i.visible) return i.text;
    return std::nullopt;
}

bool editorShowsText(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
        if (b.text.contains(text)) return true;
    return false;
}

class DeckCardJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(DeckCardJourney, ANotesDeckShowsAsACardThatOpensItsSlides) {
    const QString locale = QLatin1String(GetParam());
    const bool zh = locale.startsWith(QLatin1String("zh"));
    Journey j;
    const quint16 port = freePort();
    // One note at a time (no tabs): the note's menu offers its own window.
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()}, {"enableMultiTab", false}, {"ai", Json{{"agentApiPort", port}}}});
    const QString vault = j.folders().vault(QStringLiteral("Cards"));
    const QString subtitle = zh ? QStringLiteral("3 张幻灯片 · 打开演示") : QStringLiteral("3 slides · Open presentation");
    j.run([&] {
        AppRun* app = &j.start();
        QString token;
        j.step("create the vault and hand the Agent API's token to a client",
               [&] { token = createVaultAndCopyToken(j, *app, port, QStringLiteral("Cards"), kPassword); });
        j.step("the client writes a note with words and then a three-slide deck", [&] {
            const ToolReply made = callTool(port, token, "create_note", Json{{"title", "Talk notes"}, {"content", "Words before the deck."}});
            check(!made.isError && made.result.contains("id"), QStringLiteral("create_note: ") + describe(made));
            const std::string noteId = made.result["id"].get<std::string>();
            Json slides = Json::array();
            for (const char* t : {"Opening", "Middle part", "Closing words"})
                slides.push_back(Json{{"layout", "bullets"}, {"title", t}, {"bullets", Json::array({"A point"})}, {"speaker_notes", "Say it."}});
            slides[0]["layout"] = "cover";
            const ToolReply decked =
                callTool(port, token, "inject_slides", Json{{"noteId", noteId}, {"deckData", Json{{"version", 1}, {"slides", slides}}}});
            check(decked.result.contains("blockId"), QStringLiteral("inject_slides: ") + describe(decked));
            waitForVault(vault, kPassword, [](const VaultDump& d) {
                for (const Json& n : d.notes())
                    if (n.value("title", std::string()) == "Talk notes") {
                        for (const Json& b : n.value("blocks", Json::array()))
                            if (b.value("type", std::string()) == "deck") return true;
                    }
                return false;
            }, QStringLiteral("the deck in the vault"));
            noteRow(*app, "Talk notes");
        });
        std::unique_ptr<SubWindowRun> editor;
        j.step("the note's menu opens it in a window of its own", [&] {
            const Item row = noteRow(*app, "Talk notes");
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            std::optional<Item> entry;
            const QString open = zh ? QStringLiteral("在新窗口打开") : QStringLiteral("Open in New Window");
            app->waitUntil([&](const ItemMap& m) { return (entry = shownWithText(m, QStringLiteral("rowLabel"), open)).has_value(); },
                           QStringLiteral("the menu's Open in New Window"));
            app->click(*entry);
            editor = app->subWindow(QStringLiteral("editor1"));
        });
        j.step("the editor shows the words and the deck as a card", [&] {
            editor->waitUntil([](const ItemMap& m) { return editorShowsText(m, QStringLiteral("Words before the deck.")); },
                              QStringLiteral("the note's words in the editor window"), 60000);
            const Item card = editor->waitFor(QStringLiteral("deckCard"), [&](const Item& i) { return i.text == subtitle; });
            const QString title = zh ? QStringLiteral("演示文稿") : QStringLiteral("Presentation");
            check(shownWithText(editor->map(), QStringLiteral("editorCardText"), title + QLatin1Char('\n') + subtitle).has_value(),
                  QStringLiteral("the card's title and count"));
            // The map rounds a rectangle outward: the 96-high card, at a
            // fractional top, covers 97 rows.
            check(card.rect.height() == 96 || card.rect.height() == 97, QStringLiteral("the card is %1 high").arg(card.rect.height()));
            keepScreen(j, QStringLiteral("deck_card_") + locale, 400);
        });
        j.step("a click on the card shows the slides over the window", [&] {
            editor->click(QStringLiteral("deckCard"));
            editor->waitUntil([](const ItemMap& m) { return shownTitle(m) == QStringLiteral("Opening") && counterReads(m, "1 / 3"); },
                              QStringLiteral("the deck's first slide"), 30000);
            check(!editor->map().shown(QStringLiteral("slidesEditButton")).has_value(), QStringLiteral("no editing over the note"));
            editor->key(QStringLiteral("Right"));
            editor->waitUntil([](const ItemMap& m) { return shownTitle(m) == QStringLiteral("Middle part"); },
                              QStringLiteral("the next slide"));
            keepScreen(j, QStringLiteral("deck_card_slides_") + locale, 400);
        });
        j.step("full screen and back on the same slide", [&] {
            editor->key(QStringLiteral("f"));
            editor->waitFor(QStringLiteral("slidesFullscreenCinema"), [](const Item& i) { return i.visible; });
            editor->key(QStringLiteral("Right"));
            editor->waitUntil([](const ItemMap& m) { return counterReads(m, "3 / 3"); }, QStringLiteral("the last slide in full screen"));
            editor->key(QStringLiteral("Escape"));
            editor->waitGone(QStringLiteral("slidesFullscreenCinema"));
            editor->waitUntil([](const ItemMap& m) { return shownTitle(m) == QStringLiteral("Closing words"); },
                              QStringLiteral("the slides on the last one"));
        });
        j.step("the end button returns to the note, as it was", [&] {
            const Item slide = editor->waitFor(QStringLiteral("slideMain"), [](const Item& i) { return i.visible; });
            editor->clickAt(slide, QPoint(slide.rect.width() / 2, slide.rect.height() / 2 - 40));
            editor->click(QStringLiteral("slidesEndButton"));
            editor->waitGone(QStringLiteral("slideMain"));
            editor->waitFor(QStringLiteral("deckCard"), [&](const Item& i) { return i.text == subtitle; });
            check(editorShowsText(editor->map(), QStringLiteral("Words before the deck.")), QStringLiteral("the note's words"));
            keepScreen(j, QStringLiteral("deck_card_back_") + locale, 300);
        });
        j.step("the window closes", [&] {
            editor->key(QStringLiteral("alt+F4"));
            for (Deadline closed(20000); editor->running() && !closed.passed();) QThread::msleep(50);
            check(!editor->running(), QStringLiteral("the editor window did not end"));
        });
        EXPECT_EQ(quit(*app), 0);
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, DeckCardJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::deck_card
