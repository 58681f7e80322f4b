// An outside AI client puts a picture and a whiteboard with every kind of
// card into a note through MCP: a text card, a reference to another note,
// a web page card, the picture, a file card, and two groups marked as
// frames. The user opens the note from the library and sees them all drawn;
// the block's menu presents the two frames as slides, the arrow key pages
// to the second and Escape leaves. A double click makes the board live and
// the other note, dragged from the library onto it, becomes a second
// reference card; the rail's Add Web Embed takes the address of a page on a
// local web site, and its card shows the host, then the page's title, text
// and picture. After quitting the vault holds both, and after a restart the
// board shows them. In English and Chinese.
#include "journeys/canvas_steps.h"
#include "journeys/journey.h"
#include "journeys/mcp_client.h"
#include "support/helpers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace journeys::canvas_frames {

using canvas::atRest;

using namespace journeys::mcp;

const QString kPassword = QStringLiteral("frames-tarp-8");

struct Look {
    const char* locale;
    QString firstSlide;
    QString secondSlide;
    QString addWebEmbed;
};

// The local web site (web_page_server_helper) for as long as the journey runs.
class WebSite {
public:
    WebSite() {
        process_.start(programPath(QStringLiteral("web_page_server_helper")), {});
        check(process_.waitForStarted(10000) && process_.waitForReadyRead(10000), QStringLiteral("the web site did not start"));
        port_ = process_.readLine().trimmed().toInt();
        check(port_ > 0, QStringLiteral("the web site printed no port"));
    }
    ~WebSite() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString page() const { return QStringLiteral("http://127.0.0.1:%1/camp").arg(port_); }

private:
    QProcess process_;
    int port_ = 0;
};

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

// A small picture of a trail: a green field with a brown path across it.
QByteArray trailPng() {
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(QColor(0x8B, 0xC3, 0x4A));
    QPainter p(&image);
    p.setPen(QPen(QColor(0x79, 0x55, 0x48), 14));
    p.drawLine(QPoint(0, 100), QPoint(160, 20));
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

Json node(const char* id, const char* type, double x, double y, double w, double h, Json more) {
    Json n{{"id", id}, {"type", type}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    for (auto it = more.begin(); it != more.end(); ++it) n[it.key()] = it.value();
    return n;
}

Json framedBoard(const std::string& gearId, const std::string& picture) {
    Json nodes = Json::array();
    nodes.push_back(node("g_morning", "group", -40, -40, 780, 260,
                         Json{{"z_index", -1}, {"label", "Morning"}, {"children", {"n_text", "n_ref", "n_web"}}, {"is_frame", true}}));
    nodes.push_back(node("n_text", "text", 0, 20, 200, 80, Json{{"text", "Pack the stove"}, {"color", "#FFF59D"}}));
    nodes.push_back(node("n_ref", "note_ref", 260, 0, 220, 140, Json{{"target_note_id", gearId}, {"target_title", "Gear"}}));
    nodes.push_back(node("n_web", "web_embed", 520, 0, 200, 140,
                         Json{{"url", "https://example.com/weather"}, {"embed_title", "Mountain weather"}, {"embed_site_name", "example.com"}}));
    nodes.push_back(node("g_evening", "group", -40, 260, 780, 260,
                         Json{{"z_index", -1}, {"label", "Evening"}, {"children", {"n_pic", "n_file"}}, {"is_frame", true}}));
    nodes.push_back(node("n_pic", "image", 0, 300, 240, 180, Json{{"resource_id", picture}, {"mime", "image/png"}}));
    nodes.push_back(node("n_file", "image", 300, 300, 240, 180, Json{{"resource_id", "route.pdf"}, {"mime", "application/pdf"}}));
    Json edges = Json::array();
    edges.push_back(Json{{"id", "e_gear"}, {"from", "n_text"}, {"to", "n_ref"}});
    edges.push_back(Json{{"id", "e_route"}, {"from", "n_pic"}, {"to", "n_file"}});
    return Json{{"version", 2}, {"nodes", nodes}, {"edges", edges},
                {"viewport", Json{{"x", 40}, {"y", 40}, {"zoom", 0.5}}}};
}

std::optional<Json> storedBoard(const Json& note) {
    for (const Json& b : note.value("blocks", Json::array())) {
        if (b.value("type", std::string()) == "canvas") return b["content"].value("canvas_data", Json());
    }
    return std::nullopt;
}

int cardsNamed(const ItemMap& m, const QString& name) { return int(m.shownWithPrefix(QStringLiteral("canvasNode_") + name).size()); }

bool everyCardShows(const ItemMap& m) {
    for (const char* name : {"Pack the stove", "Gear", "Mountain weather", "route.pdf", "Morning", "Evening"})
        if (cardsNamed(m, QString::fromUtf8(name)) == 0) return false;
    return true;
}

// The number of cards on slide `i`, as its board reports them, once the
// page view has come to rest on it (the slide inset 40 from its left); -1 before.
int slideCards(const ItemMap& m, int i) {
    const std::optional<Item> slide = m.shown(QStringLiteral("canvasPresentationSlide") + QString::number(i));
    const std::optional<Item> pages = m.shown(QStringLiteral("canvasPresentationPages"));
    if (!slide || !pages || slide->rect.left() != pages->rect.left() + 40) return -1;
    for (const Item& view : m.shownWithPrefix(QStringLiteral("canvasView"))) {
        if (view.rect.topLeft() != slide->rect.topLeft()) continue;
        const qsizetype at = view.text.indexOf(QStringLiteral("nodes="));
        return at < 0 ? -1 : view.text.mid(at + 6).section(u' ', 0, 0).toInt();
    }
    return -1;
}

// The library's row of the note of that title.
Item titleRow(AppRun& app, const QString& title) {
    std::optional<Item> row;
    app.waitUntil(
        [&](const ItemMap& m) {
            for (const Item& i : m.shownWithPrefix(QStringLiteral("tileTitle")))
                if (i.text == title) row = i;
            return row.has_value();
        },
        QStringLiteral("the library's row of ") + title);
    return *row;
}

void runJourney(const Look& look) {
    Journey j;
    const quint16 port = freePort();
    writeSettings(j, QString::fromLatin1(look.locale), port);
    std::string gearId;
    std::string picture;
    j.run([&] {
        AppRun* app = &j.start();
        QString token;
        j.step("create the vault, turn the Agent API on with consent and copy the token",
               [&] { token = createVaultAndCopyToken(j, *app, port, QStringLiteral("Frames"), kPassword); });
        j.step("the client makes two notes, puts a picture in one and a board with every kind of card", [&] {
            const ToolReply gear = callTool(port, token, "create_note", Json{{"title", "Gear"}, {"content", "Stove, pegs and the lantern."}});
            check(!gear.isError && gear.result.contains("id"), QStringLiteral("create_note: ") + describe(gear));
            gearId = gear.result["id"].get<std::string>();
            const ToolReply trip = callTool(port, token, "create_note", Json{{"title", "Trip board"}, {"content", "Plan for the weekend."}});
            check(!trip.isError && trip.result.contains("id"), QStringLiteral("create_note: ") + describe(trip));
            const std::string tripId = trip.result["id"].get<std::string>();
            const ToolReply up = callTool(port, token, "upload_resource",
                                          Json{{"noteId", tripId}, {"data", trailPng().toBase64().toStdString()},
                                               {"filename", "trail.png"}, {"mime", "image/png"}});
            check(!up.isError && up.result.contains("resourceId"), QStringLiteral("upload_resource: ") + describe(up));
            picture = up.result["resourceId"].get<std::string>();
            const ToolReply drawn =
                callTool(port, token, "inject_canvas", Json{{"noteId", tripId}, {"canvasData", framedBoard(gearId, picture)}});
            check(!drawn.isError && drawn.result.value("nodeCount", 0) == 7, QStringLiteral("inject_canvas: ") + describe(drawn));
        });
        j.step("the user opens the note from the library and sees every kind of card drawn, the picture too", [&] {
            app->click(noteRow(*app, "Trip board"));
            atRest(*app, QStringLiteral("canvasBlockPreview"));
            app->waitUntil(
                [&](const ItemMap& m) { return everyCardShows(m) && cardsNamed(m, QString::fromStdString(picture)) == 1; },
                QStringLiteral("every card of the board"));
            shot(j, QStringLiteral("every_card"));
        });
        j.step("the block's menu presents the frames: the first slide, the second by the arrow key, and Escape leaves", [&] {
            const Item preview = atRest(*app, QStringLiteral("canvasBlockPreview"));
            app->rightClickAt(preview, QPoint(preview.rect.width() / 2, preview.rect.height() / 2));
            app->click(app->waitFor(QStringLiteral("blockRow_present")));
            app->waitFor(QStringLiteral("canvasPresentationTitle"), [&](const Item& i) { return i.text == look.firstSlide; });
            app->waitUntil([](const ItemMap& m) { return slideCards(m, 0) == 4; },
                           QStringLiteral("the morning slide: the frame and its three cards"));
            shot(j, QStringLiteral("slide_1"));
            app->key(QStringLiteral("Right"));
            app->waitFor(QStringLiteral("canvasPresentationTitle"), [&](const Item& i) { return i.text == look.secondSlide; });
            app->waitUntil([](const ItemMap& m) { return slideCards(m, 1) == 3; },
                           QStringLiteral("the evening slide in view: the frame, the picture and the file"));
            shot(j, QStringLiteral("slide_2"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("canvasPresentationTitle"));
            atRest(*app, QStringLiteral("canvasBlockPreview"));
        });
        j.step("a double click makes the board live; the other note dragged from the library lands on it as a card", [&] {
            const Item preview = atRest(*app, QStringLiteral("canvasBlockPreview"));
            app->multiClickAt(preview, QPoint(preview.rect.width() * 3 / 4, preview.rect.height() - 30), 2);
            const Item board = atRest(*app, QStringLiteral("canvasBlockBoard"));
            const Item row = titleRow(*app, QStringLiteral("Gear"));
            const QPoint from = row.rect.center();
            const QPoint to = board.rect.topLeft() + QPoint(board.rect.width() * 3 / 4, board.rect.height() - 60);
            pointerTo(j, row, from);
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            // Sideways first, out of the list, then on to the board.
            for (int k = 1; k <= 20; ++k) {
                pointerTo(j, row, from + QPoint((to.x() - from.x()) * k / 20, (to.y() - from.y()) * k * k / 400));
                QThread::msleep(15);
            }
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            app->waitUntil([](const ItemMap& m) { return cardsNamed(m, QStringLiteral("Gear")) == 2; },
                           QStringLiteral("a second reference card to Gear"));
            shot(j, QStringLiteral("note_dropped"));
        });
        j.step("the rail's Add Web Embed takes a page's address; the card fills in from the page", [&] {
            WebSite site;
            app->click(app->waitFor(QStringLiteral("canvasSideAddNode")));
            app->waitFor(QStringLiteral("frostedMenuRow0"));
            chooseMenuRow(*app, look.addWebEmbed);
            app->waitFor(QStringLiteral("webEmbedField"), [](const Item& i) { return i.focus; });
            app->type(site.page());
            app->waitFor(QStringLiteral("webEmbedField"), [&](const Item& i) { return i.text == site.page(); });
            shot(j, QStringLiteral("web_address"));
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("webEmbedField"));
            app->waitUntil([](const ItemMap& m) { return cardsNamed(m, QStringLiteral("Camp by the lake")) == 1; },
                           QStringLiteral("the web card with the page's title"), 30000);
            shot(j, QStringLiteral("web_card"));
        });
        j.step("leave the board and quit; the vault holds the new cards", [&] {
            app->key(QStringLiteral("Escape"));
            app->key(QStringLiteral("Escape"));
            app->waitFor(QStringLiteral("canvasBlockPreview"));
            app->key(QStringLiteral("ctrl+s"));
            EXPECT_EQ(quit(*app), 0);
            const VaultDump dump = readVault(j.folders().vault(QStringLiteral("Frames")), kPassword);
            std::optional<Json> note;
            for (const Json& n : dump.notes())
                if (n.value("title", std::string()) == "Trip board") note = n;
            check(note.has_value(), QStringLiteral("no note of that title"));
            const std::optional<Json> stored = storedBoard(*note);
            check(stored.has_value() && (*stored)["nodes"].size() == 9, QStringLiteral("the board: ") +
                                                                             (stored ? json::dump(*stored) : QStringLiteral("none")));
            const Json& added = (*stored)["nodes"][7];
            EXPECT_EQ(added.value("type", std::string()), "note_ref");
            EXPECT_EQ(added.value("target_note_id", std::string()), gearId);
            EXPECT_EQ(added.value("target_title", std::string()), "Gear");
            EXPECT_EQ((*stored)["nodes"][5].value("resource_id", std::string()), picture) << "the picture kept";
            const Json& web = (*stored)["nodes"][8];
            EXPECT_EQ(web.value("type", std::string()), "web_embed");
            EXPECT_EQ(web.value("embed_title", std::string()), "Camp by the lake");
            EXPECT_EQ(web.value("embed_description", std::string()), "Two days, one tent & a canoe");
            EXPECT_EQ(web.value("embed_site_name", std::string()), "Lakeside");
            EXPECT_EQ(web.value("embed_thumbnail_resource_id", std::string()).rfind("att://", 0), 0u) << json::dump(web).toStdString();
        });
        j.step("after a restart the board shows both references and the web card", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(noteRow(*app, "Trip board"));
            app->waitUntil([](const ItemMap& m) {
                return cardsNamed(m, QStringLiteral("Gear")) == 2 && everyCardShows(m) &&
                       cardsNamed(m, QStringLiteral("Camp by the lake")) == 1;
            }, QStringLiteral("the board with both references and the web card"));
            shot(j, QStringLiteral("after_restart"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

class CanvasFramesJourney : public ::testing::TestWithParam<Look> {};

TEST_P(CanvasFramesJourney, EveryCardKindShowsTheFramesArePresentedAndADroppedNoteStays) { runJourney(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Languages, CanvasFramesJourney,
                         ::testing::Values(Look{"en", QStringLiteral("Start Presentation  ·  1 / 2"),
                                                QStringLiteral("Start Presentation  ·  2 / 2"), QStringLiteral("Add Web Embed")},
                                           Look{"zh", QStringLiteral("开始演示  ·  1 / 2"), QStringLiteral("开始演示  ·  2 / 2"),
                                                QStringLiteral("添加网页嵌入")}));

}  // namespace journeys::canvas_frames
