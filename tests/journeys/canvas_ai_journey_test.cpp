// A new user asks the language model (a local model server) for a
// whiteboard's cards: a board added with "/" and made live, the empty
// board's right-click menu's AI Generate, a topic typed into its dialog and
// Generate; the cards arrive laid out and linked. After quitting the vault
// holds them, and after a restart the board shows them. In English and Chinese.
#include "journeys/canvas_steps.h"
#include "journeys/journey.h"
#include "journeys/model_server.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

namespace journeys::canvas_ai {

using canvas::atRest;

const QString kPassword = QStringLiteral("canvas-ai-77");

struct Look {
    const char* locale;
    QString title;
    QString filter;  // typed after "/" to narrow the menu
    QString aiGenerate;
    QString generate;
};

// What the model answers: five planets' cards and how they relate.
const char* kAnswer =
    R"({"nodes":[{"id":"1","label":"Sun"},{"id":"2","label":"Mercury"},{"id":"3","label":"Venus"},{"id":"4","label":"Earth"},)"
    R"({"id":"5","label":"Moon"}],"edges":[{"from":"1","to":"2","label":"holds"},{"from":"1","to":"3","label":"holds"},)"
    R"({"from":"1","to":"4","label":"holds"},{"from":"4","to":"5","label":"holds"}]})";

const QStringList kCards{"Sun", "Mercury", "Venus", "Earth", "Moon"};

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

bool everyCard(const ItemMap& m) {
    for (const QString& c : kCards)
        if (!m.shown(QStringLiteral("canvasNode_") + c)) return false;
    return true;
}

std::optional<Json> storedBoard(const Json& note) {
    for (const Json& b : note.value("blocks", Json::array())) {
        if (b.value("type", std::string()) == "canvas") return b["content"].value("canvas_data", Json());
    }
    return std::nullopt;
}

void runJourney(const Look& look) {
    Journey j;
    ModelServer server(QString::fromUtf8(kAnswer));
    writeAppSettings(j.folders(), Json{{"locale", look.locale},
                                       {"ai", Json{{"enabled", true},
                                                   {"providerType", "ollama"},
                                                   {"baseUrl", server.base().toStdString()},
                                                   {"model", "test-chat"}}}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note with a whiteboard added by \"/\", made live by a double click", [&] {
            createVault(*app, QStringLiteral("Skies"), kPassword);
            newNoteWithBodyAndTitle(*app, look.title, QStringLiteral("Plan"));
            app->key(QStringLiteral("End"));
            app->key(QStringLiteral("Return"));
            canvas::insertBoardWithSlash(*app, look.filter);
            canvas::makeBoardLive(*app);
        });
        j.step("the empty board's AI Generate asks for a topic; Generate brings the cards, laid out and linked", [&] {
            const Item board = atRest(*app, QStringLiteral("canvasBlockBoard"));
            app->rightClickAt(board, QPoint(board.rect.width() / 2, board.rect.height() / 2));
            std::optional<Item> row;
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("canvasMenuLabel")))
                    if (i.text == look.aiGenerate) row = i;
                return row.has_value();
            }, QStringLiteral("the menu's AI Generate"));
            app->click(*row);
            app->waitFor(QStringLiteral("aiTopicField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("The inner solar system"));
            app->waitFor(QStringLiteral("aiTopicField"), [](const Item& i) { return i.text == QLatin1String("The inner solar system"); });
            shot(j, QStringLiteral("ai_topic"));
            app->click(app->waitFor(QStringLiteral("okButton"), [&](const Item& i) { return i.text == look.generate; }));
            app->waitGone(QStringLiteral("aiTopicField"));
            app->waitUntil(everyCard, QStringLiteral("the model's five cards"), 30000);
            app->waitGone(QStringLiteral("canvasBlockAiBusy"));
            shot(j, QStringLiteral("ai_cards"));
        });
        j.step("leave the board and quit; the vault holds the cards and their edges", [&] {
            app->key(QStringLiteral("Escape"));
            app->key(QStringLiteral("Escape"));
            app->waitFor(QStringLiteral("canvasBlockPreview"));
            app->key(QStringLiteral("ctrl+s"));
            EXPECT_EQ(quit(*app), 0);
            const VaultDump dump = readVault(j.folders().vault(QStringLiteral("Skies")), kPassword);
            std::optional<Json> note;
            for (const Json& n : dump.notes())
                if (json::toQ(n.value("title", std::string())) == look.title) note = n;
            check(note.has_value(), QStringLiteral("no note of that title"));
            const std::optional<Json> stored = storedBoard(*note);
            check(stored.has_value(), QStringLiteral("no board in the note"));
            const Json& nodes = (*stored)["nodes"];
            ASSERT_EQ(nodes.size(), 5u) << json::dump(*stored).toStdString();
            for (qsizetype i = 0; i < kCards.size(); ++i) EXPECT_EQ(json::toQ(nodes[i].value("text", std::string())), kCards[i]);
            EXPECT_EQ(nodes[0].value("shape", std::string()), "hexagon") << "the Sun holds the most edges";
            ASSERT_EQ((*stored)["edges"].size(), 4u);
            EXPECT_EQ((*stored)["edges"][0].value("label", std::string()), "holds");
        });
        j.step("after a restart the board shows the five cards", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, look.title));
            // The board's text names its cards, shown or scrolled below the window's edge.
            app->waitFor(QStringLiteral("canvasBlock"), [](const Item& i) {
                for (const QString& c : kCards)
                    if (!i.text.split(u'\n').contains(c)) return false;
                return true;
            });
            shot(j, QStringLiteral("after_restart"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(CanvasAiJourney, InEnglish) {
    runJourney({"en", QStringLiteral("Sky board"), QStringLiteral("whiteb"), QStringLiteral("AI Generate"), QStringLiteral("Generate")});
}

TEST(CanvasAiJourney, InChinese) {
    runJourney({"zh", QStringLiteral("星空白板"), QStringLiteral("canvas"), QStringLiteral("AI 生成"), QStringLiteral("生成")});
}

}  // namespace journeys::canvas_ai
