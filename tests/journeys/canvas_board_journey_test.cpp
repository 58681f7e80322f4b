// An outside AI client puts a whiteboard holding every key of the board's
// format into a note through MCP (the official SDK); the user opens the note
// from the library, scrolls down past the board with the wheel over it,
// writes a line under it and quits. After a restart
// the library's search finds the note by a card's text, the note shows the
// line, and the vault holds the board key for key and value for value, in
// its order. In English and Chinese.
#include "journeys/journey.h"
#include "journeys/mcp_client.h"
#include "support/helpers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace journeys::canvas_board {

using namespace journeys::mcp;

const QString kPassword = QStringLiteral("board-pegs-5");
const QString kLine = QStringLiteral("Packed the stove and the pegs.");

Json everyKeyBoard() {
    QFile f(testSourcePath(QStringLiteral("models/canvas/fixtures/every_key.json")));
    check(f.open(QIODevice::ReadOnly), QStringLiteral("the board fixture"));
    return json::parse(f.readAll()).value_or(Json());
}

std::optional<Json> storedBoard(const Json& note) {
    for (const Json& b : note.value("blocks", Json::array())) {
        if (b.value("type", std::string()) == "canvas") return b["content"].value("canvas_data", Json());
    }
    return std::nullopt;
}

// The board stands 420 high under the note's text, and what lies after it
// is below the window's edge: the wheel over the board's picture scrolls the
// note, a notch at a time, until `shows`.
ItemMap wheelOverBoardUntil(Journey& j, AppRun& app, const std::function<bool(const ItemMap&)>& shows, const QString& what) {
    const Item preview = app.waitFor(QStringLiteral("canvasBlockPreview"));
    const QPoint over = preview.windowGeometry.topLeft() + preview.centre();
    j.desktop().xdo({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    for (int notch = 0; notch < 12 && !shows(app.settledMap()); ++notch) j.desktop().xdo({QStringLiteral("click"), QStringLiteral("5")});
    return app.waitUntil(shows, what);
}

bool lineUnderBoardShowsWhole(const ItemMap& map) {
    const QList<Item> blocks = map.shownWithPrefix(QStringLiteral("editorBlock"));
    return blocks.size() >= 2 && blocks.last().text.isEmpty() && blocks.last().kind == QLatin1String("paragraph") &&
           blocks.last().rect.height() >= 20;
}

class CanvasBoardJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(CanvasBoardJourney, ABoardPutInThroughMcpKeepsEveryKeyThroughAnEditAndARestart) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    const quint16 port = freePort();
    writeSettings(j, locale, port);
    const Json board = everyKeyBoard();
    QString token;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault, turn the Agent API on with consent and copy the token",
               [&] { token = createVaultAndCopyToken(j, *app, port, QStringLiteral("Boards"), kPassword); });
        j.step("the client makes a note and puts the board into it", [&] {
            const ToolReply made = callTool(port, token, "create_note", Json{{"title", "Trip board"}, {"content", "Plan for the weekend."}});
            check(!made.isError && made.result.contains("id"), QStringLiteral("create_note: ") + describe(made));
            const std::string noteId = made.result["id"].get<std::string>();
            const ToolReply drawn = callTool(port, token, "inject_canvas", Json{{"noteId", noteId}, {"canvasData", board}});
            check(!drawn.isError && drawn.result.value("nodeCount", 0) == 5, QStringLiteral("inject_canvas: ") + describe(drawn));
        });
        j.step("the user opens the note from the library and writes a line under the board", [&] {
            app->click(noteRow(*app, "Trip board"));
            app->waitUntil([](const ItemMap& map) { return blockWith(map, QStringLiteral("Plan for the weekend.")).has_value(); },
                           QStringLiteral("the note's text"));
            const Item under = wheelOverBoardUntil(j, *app, lineUnderBoardShowsWhole, QStringLiteral("the line under the board"))
                                   .shownWithPrefix(QStringLiteral("editorBlock"))
                                   .last();
            app->clickAt(under, QPoint(30, under.rect.height() / 2));
            app->waitUntil(
                [](const ItemMap& map) {
                    const QList<Item> blocks = map.shownWithPrefix(QStringLiteral("editorBlock"));
                    return !blocks.isEmpty() && blocks.last().focus;
                },
                QStringLiteral("the caret under the board"));
            app->type(kLine);
            app->waitUntil([](const ItemMap& map) { return blockWith(map, kLine).has_value(); }, QStringLiteral("the line shows"));
        });
        j.step("save and quit", [&] {
            app->key(QStringLiteral("ctrl+s"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("after a restart the library's search finds the note by a card's text", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("explorerSearchField"));
            app->type(QStringLiteral("Lantern"));
            app->waitFor(QStringLiteral("explorerSearchField"), [](const Item& i) { return i.text == QLatin1String("Lantern"); });
            app->waitUntil(
                [](const ItemMap& map) {
                    const QList<Item> titles = map.shownWithPrefix(QStringLiteral("tileTitle"));
                    return titles.size() == 1 && titles.first().text == QLatin1String("Trip board");
                },
                QStringLiteral("the note listed by the card's text"), 30000);
        });
        j.step("the note shows the line after the restart", [&] {
            app->click(noteRow(*app, "Trip board"));
            wheelOverBoardUntil(j, *app, [](const ItemMap& map) { return blockWith(map, kLine).has_value(); },
                                QStringLiteral("the line after the restart"));
        });
        j.step("after quitting, the vault holds the board as the client wrote it, and the line under it", [&] {
            EXPECT_EQ(quit(*app), 0);
            const VaultDump dump = readVault(j.folders().vault(QStringLiteral("Boards")), kPassword);
            std::optional<Json> note;
            for (const Json& n : dump.notes())
                if (n.value("title", std::string()) == "Trip board") note = n;
            check(note.has_value(), QStringLiteral("no note of that title"));
            const std::optional<Json> stored = storedBoard(*note);
            check(stored.has_value(), QStringLiteral("no board in the note"));
            // Equal as values, key order included: the client's JSON writes
            // whole reals as integers, which readers take alike.
            EXPECT_TRUE(*stored == board) << json::dump(*stored).toStdString() << "\n" << json::dump(board).toStdString();
            const QStringList lines = VaultDump::blockLines(*note);
            const qsizetype at = lines.indexOf(QStringLiteral("canvas: "));
            check(at >= 0 && lines.indexOf(QStringLiteral("paragraph: ") + kLine) > at,
                  QStringLiteral("the line is not under the board:\n") + lines.join(u'\n'));
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, CanvasBoardJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::canvas_board
