// An outside AI client asks generate_canvas, through MCP (the official SDK),
// for a whiteboard in four notes: a mind map, a flowchart, a network and a
// loop, with the app's AI pointed at the local model server. Each stored
// board is placed by the engine its answer names in "layoutApplied", not on
// the grid: no two nodes overlap, the view is fitted to the drawing, and the
// flowchart's edges point down. After a restart the library lists the notes
// and its search finds a board by a card's text. In English and Chinese.
#include "journeys/journey.h"
#include "journeys/mcp_client.h"
#include "journeys/model_server.h"
#include "support/helpers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QRectF>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

namespace journeys::canvas_generation {

using namespace journeys::mcp;

const QString kPassword = QStringLiteral("board-lamps-7");

struct Board {
    const char* title;
    const char* topic;
    const char* kind;
    QStringList labels;
    QList<std::pair<int, int>> edges;
    const char* engine;
};

struct Look {
    const char* locale;
    // The note's own text, written by the client.
    const char* body;
    const char* search;
    std::vector<Board> boards;
};

std::vector<Look> looks() {
    return {
        {"en",
         "Drawn by the assistant.",
         "Lantern",
         {{"Weekend trip", "Weekend trip plan", "mind map", {"Weekend trip", "Lantern and tent", "Food", "Route", "Weather"},
           {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, "tree"},
          {"Order handling", "Order handling steps", "flowchart", {"Order in", "Check stock", "Pack", "Reorder", "Ship"},
           {{0, 1}, {1, 2}, {1, 3}, {2, 4}, {3, 4}}, "layered"},
          {"Team links", "Team links map", "network", {"Ada", "Ben", "Cleo", "Dev", "Eli"}, {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {1, 4}},
           "forceDirected"},
          {"Habit loop", "Habit loop cycle", "process", {"Cue", "Craving", "Routine", "Reward"}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}},
           "forceDirected"}}},
        {"zh",
         "由助手绘制。",
         "灯笼",
         {{"周末出行", "周末出行计划", "mind map", {"周末出行", "灯笼与帐篷", "食物", "路线", "天气"}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, "tree"},
          {"订单处理", "订单处理步骤", "flowchart", {"收到订单", "检查库存", "打包", "补货", "发货"}, {{0, 1}, {1, 2}, {1, 3}, {2, 4}, {3, 4}},
           "layered"},
          {"团队关系", "团队关系图", "network", {"阿达", "本", "克莱奥", "德夫", "伊莱"}, {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {1, 4}},
           "forceDirected"},
          {"习惯回路", "习惯回路循环", "process", {"提示", "渴望", "行动", "奖励"}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, "forceDirected"}}},
    };
}

// The model's answer for a board, in the vocabulary the tool asks for.
QString answerFor(const Board& b) {
    Json nodes = Json::array(), edges = Json::array();
    for (int i = 0; i < int(b.labels.size()); ++i) nodes.push_back(Json{{"id", std::to_string(i)}, {"label", b.labels[i].toStdString()}});
    for (const auto& [from, to] : b.edges) edges.push_back(Json{{"from", std::to_string(from)}, {"to", std::to_string(to)}});
    return QString::fromUtf8(json::dump(Json{{"kind", b.kind}, {"nodes", nodes}, {"edges", edges}}));
}

std::optional<Json> storedBoard(const Json& note) {
    for (const Json& b : note.value("blocks", Json::array())) {
        if (b.value("type", std::string()) == "canvas") return b["content"].value("canvas_data", Json());
    }
    return std::nullopt;
}

QRectF rectOf(const Json& n) { return QRectF(n["x"].get<double>(), n["y"].get<double>(), n["width"].get<double>(), n["height"].get<double>()); }

// The stored board is laid out: boxes apart, the view fitted to the
// drawing's top left (not the grid's 0, 0 at zoom 1), and for a top-down
// layout every edge leaving its source's bottom for a target below it.
void checkLaidOut(const Board& b, const Json& canvas) {
    const QString what = QString::fromUtf8(b.title);
    const Json& nodes = canvas["nodes"];
    check(nodes.size() == size_t(b.labels.size()), what + QStringLiteral(": nodes ") + QString::number(nodes.size()));
    QHash<QString, QRectF> at;
    double minX = 1e300, minY = 1e300;
    for (const Json& n : nodes) {
        const QRectF r = rectOf(n);
        for (auto it = at.constBegin(); it != at.constEnd(); ++it) {
            check(!it->intersects(r), what + QStringLiteral(": ") + it.key() + QStringLiteral(" lies over ") + json::str(n, "id"));
        }
        at.insert(json::str(n, "id"), r);
        minX = std::min(minX, r.left());
        minY = std::min(minY, r.top());
    }
    const Json& vp = canvas["viewport"];
    check(vp["x"].get<double>() == 80 - minX && vp["y"].get<double>() == 80 - minY,
          what + QStringLiteral(": the view is not fitted: ") + QString::fromUtf8(json::dump(vp)));
    // The grid fallback puts the second node at x 200, y 0 and the first at the origin.
    check(!(rectOf(nodes[0]).topLeft() == QPointF(0, 0) && rectOf(nodes[1]).topLeft() == QPointF(200, 0)), what + QStringLiteral(": the grid"));
    if (QLatin1String(b.engine) != QLatin1String("layered") && QLatin1String(b.engine) != QLatin1String("tree")) return;
    for (const Json& e : canvas["edges"]) {
        const QRectF from = at.value(json::str(e, "from")), to = at.value(json::str(e, "to"));
        check(from.center().y() < to.center().y(), what + QStringLiteral(": an edge points up: ") + QString::fromUtf8(json::dump(e)));
        check(json::str(e, "from_side") == QLatin1String("bottom") && json::str(e, "to_side") == QLatin1String("top"),
              what + QStringLiteral(": sides ") + QString::fromUtf8(json::dump(e)));
    }
}

class CanvasGenerationJourney : public ::testing::TestWithParam<Look> {};

TEST_P(CanvasGenerationJourney, EachKindOfBoardIsLaidOutByItsEngineAndFoundAfterARestart) {
    const Look& look = GetParam();
    Journey j;
    const quint16 port = freePort();
    Json byPrompt = Json::object();
    for (const Board& b : look.boards) byPrompt[b.topic] = answerFor(b).toStdString();
    ModelServer model(byPrompt, QDir(j.shotsFolder()).filePath(QStringLiteral("answers.json")));
    writeSettings(j, QString::fromLatin1(look.locale), port);
    const QString lang = QString::fromLatin1(look.locale);
    QString token;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault, the AI pointed at the local model and the Agent API on", [&] {
            createVault(*app, QStringLiteral("Boards"), kPassword);
            app->click(QStringLiteral("editorEmptyState"));
            setUpLocalAi(*app, j.desktop(), model.openAiBase(), {});
            app->click(QStringLiteral("explorerSearchField"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_aiSettings"));
            clickOpening(*app, scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiSwitch")),
                         QStringLiteral("consentAcknowledgeRow"));
            app->click(QStringLiteral("consentAcknowledgeRow"));
            app->click(app->waitFor(QStringLiteral("consentConfirmButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("aiDataFlowConsentDialog"));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            Deadline started(20'000);
            while (statusOf(port) != 200 && !started.passed()) QThread::msleep(100);
            check(statusOf(port) == 200, QStringLiteral("the server did not start"));
            app->click(QStringLiteral("explorerSearchField"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_aiSettings"));
            token = revealAgentApiToken(*app, j);
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        for (const Board& b : look.boards) {
            j.step(QStringLiteral("the client asks for a board in \"%1\"").arg(QString::fromUtf8(b.title)), [&] {
                const ToolReply made = callTool(port, token, "create_note", Json{{"title", b.title}, {"content", look.body}});
                check(!made.isError && made.result.contains("id"), QStringLiteral("create_note: ") + describe(made));
                const ToolReply drawn = callTool(port, token, "generate_canvas",
                                                 Json{{"topic", b.topic}, {"noteId", made.result["id"]}, {"nodeCount", 4},
                                                      {"densityHint", "sparse"}, {"locale", look.locale}});
                check(!drawn.isError && drawn.result.value("written", false), QStringLiteral("generate_canvas: ") + describe(drawn));
                check(drawn.result.value("layoutApplied", std::string()) == b.engine,
                      QStringLiteral("layoutApplied: ") + QString::fromStdString(drawn.result.value("layoutApplied", std::string())) +
                          QStringLiteral(" (") + QString::fromStdString(drawn.result.value("layoutReason", std::string())) + QStringLiteral(")"));
            });
        }
        j.step("the library lists the four notes; the mind map's note opens", [&] {
            for (const Board& b : look.boards) waitForTitleRow(*app, QString::fromUtf8(b.title));
            app->click(waitForTitleRow(*app, QString::fromUtf8(look.boards[0].title)));
            app->waitUntil([&](const ItemMap& map) { return blockWith(map, QString::fromUtf8(look.body)).has_value(); },
                           QStringLiteral("the note's text"));
            keepScreen(j, QStringLiteral("canvas_generation_notes_") + lang, 500);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        j.step("each stored board is laid out by its engine", [&] {
            const VaultDump dump = readVault(j.folders().vault(QStringLiteral("Boards")), kPassword);
            for (const Board& b : look.boards) {
                std::optional<Json> note;
                for (const Json& n : dump.notes())
                    if (n.value("title", std::string()) == b.title) note = n;
                check(note.has_value(), QStringLiteral("no note ") + QString::fromUtf8(b.title));
                const std::optional<Json> canvas = storedBoard(*note);
                check(canvas.has_value(), QStringLiteral("no board in ") + QString::fromUtf8(b.title));
                checkLaidOut(b, *canvas);
            }
        });
        j.step("after a restart the library's search finds the mind map by a card's text", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            for (const Board& b : look.boards) waitForTitleRow(*app, QString::fromUtf8(b.title));
            app->click(QStringLiteral("explorerSearchField"));
            app->type(QString::fromUtf8(look.search));
            app->waitFor(QStringLiteral("explorerSearchField"), [&](const Item& i) { return i.text == QString::fromUtf8(look.search); });
            app->waitUntil(
                [&](const ItemMap& map) {
                    const QList<Item> titles = map.shownWithPrefix(QStringLiteral("tileTitle"));
                    return titles.size() == 1 && titles.first().text == QString::fromUtf8(look.boards[0].title);
                },
                QStringLiteral("the note listed by the card's text"), 30000);
            keepScreen(j, QStringLiteral("canvas_generation_search_") + lang, 500);
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, CanvasGenerationJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.locale); });

}  // namespace journeys::canvas_generation
