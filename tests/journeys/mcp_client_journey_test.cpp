// A new user turns the Agent API on with consent and copies the token; an
// outside AI client then works through MCP with the official SDK. Its
// create_note shows in the library at once; its update_note appends. Opened,
// the note shows its table, the URL with the "..." after it and the appended
// line, and its wiki link opens the note it names. A canvas the client
// injects stays through the user's edit and save; a deck it injects then
// makes the open note a deck note showing its slides, and the note keeps all
// of it through a restart. Its tool calls run through the app's action executor on a note
// open with unsaved typing. In English and Chinese.
#include "journeys/journey.h"
#include "journeys/mcp_client.h"
#include "support/helpers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QThread>

namespace journeys::mcp_client {

using namespace journeys::mcp;

const QString kPassword = QStringLiteral("mcp-door-8");

class McpClientJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(McpClientJourney, AClientWritesThroughMcpAndTheNoteKeepsItsBlocks) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    const quint16 port = freePort();
    writeSettings(j, locale, port);
    const std::string content =
        "[[Roadmap]] is linked from here.\n\n| Item | Cost |\n|------|------|\n| Tent | 120 |\n\n"
        "Read https://example.com/path... then a/b.";
    QString token;
    QString noteId;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault, turn the Agent API on with consent and copy the token",
               [&] { token = createVaultAndCopyToken(j, *app, port, QStringLiteral("Clients"), kPassword); });
        j.step("the client's create_note shows in the library at once", [&] {
            const ToolReply target = callTool(port, token, "create_note", Json{{"title", "Roadmap"}, {"content", "The roadmap note."}});
            check(target.result.contains("id"), QStringLiteral("the linked note: ") + describe(target));
            const ToolReply made = callTool(port, token, "create_note", Json{{"title", "Trip plan"}, {"content", content}});
            check(!made.isError && made.result.contains("id"), QStringLiteral("the note: ") + describe(made));
            noteId = QString::fromStdString(made.result["id"].get<std::string>());
            noteRow(*app, "Trip plan");
        });
        j.step("update_note appends; opened, the note shows its table, the URL and the appended line", [&] {
            const ToolReply appended = callTool(port, token, "update_note", Json{{"id", noteId.toStdString()}, {"append", "Appended through MCP."}});
            check(appended.result.value("ok", false), QStringLiteral("append: ") + describe(appended));
            app->click(noteRow(*app, "Trip plan"));
            app->waitUntil(
                [](const ItemMap& m) {
                    return blockWith(m, QStringLiteral("Appended through MCP.")).has_value() &&
                           blockWith(m, QStringLiteral("https://example.com/path... then a/b.")).has_value() &&
                           !m.all(QStringLiteral("tableCell_0_0")).isEmpty();
                },
                QStringLiteral("the table, the URL and the appended line"));
            keepScreen(j, QStringLiteral("mcp_note_") + locale, 800);
        });
        j.step("the wiki link opens the note it names", [&] {
            const Item line = *blockWith(app->map(), QStringLiteral("Roadmap is linked"));
            // Ctrl and a click follow a link, as the editor's hint says.
            const QPoint on = line.windowGeometry.topLeft() + line.rect.topLeft() + QPoint(24, 10);
            j.desktop().xdo({QStringLiteral("mousemove"), QString::number(on.x()), QString::number(on.y()),
                             QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                             QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("ctrl")});
            app->waitUntil([](const ItemMap& m) { return blockWith(m, QStringLiteral("The roadmap note.")).has_value(); },
                           QStringLiteral("the linked note opened"));
        });
        j.step("the client injects a canvas, the user edits the note, a deck turns it into slides", [&] {
            const Json canvas = {{"version", 1},
                                 {"nodes", Json::array({Json{{"id", "a"}, {"type", "text"}, {"x", 0}, {"y", 0}, {"text", "Tent"}},
                                                        Json{{"id", "b"}, {"type", "text"}, {"x", 260}, {"y", 0}, {"text", "Stove"}}})},
                                 {"edges", Json::array({Json{{"id", "e"}, {"from", "a"}, {"to", "b"}, {"label", "packs with"}}})}};
            const ToolReply drawn = callTool(port, token, "inject_canvas", Json{{"noteId", noteId.toStdString()}, {"canvasData", canvas}});
            check(drawn.result.contains("blockId"), QStringLiteral("inject_canvas: ") + describe(drawn));
            app->click(noteRow(*app, "Trip plan"));
            // The tab shows its older page first and reloads the note with the
            // canvas after: a click and typing sent before the reload landed
            // in the rebuilt page's table instead.
            app->waitUntil(
                [&](const ItemMap& map) {
                    const std::optional<Item> board = map.shown(QStringLiteral("canvasBlock"));
                    return blockWith(map, QStringLiteral("Appended through MCP.")).has_value() && board &&
                           board->text.contains(QLatin1String("Stove"));
                },
                QStringLiteral("the appended line with the board after it"));
            // A click on the reloaded page lands on the line clicked (it went a
            // line or two higher, or into the title, while the page laid out
            // its text under a header still measured short).
            const ItemMap m = app->settledMap();
            const std::optional<Item> line = blockWith(m, QStringLiteral("Appended through MCP."));
            check(line.has_value(), QStringLiteral("the appended line after the layout"));
            app->clickAt(*line, QPoint(30, line->rect.height() / 2));
            app->waitUntil([](const ItemMap& map) {
                const std::optional<Item> at = blockWith(map, QStringLiteral("Appended through MCP."));
                return at && at->focus;
            }, QStringLiteral("the caret in the appended line"));
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" Edited by me."));
            app->waitUntil([](const ItemMap& map) { return blockWith(map, QStringLiteral("Appended through MCP. Edited by me.")).has_value(); },
                           QStringLiteral("the edit shows at the end of the appended line"));
            app->key(QStringLiteral("ctrl+s"));
            // The deck makes the note a deck note: the open tab shows its slides.
            const Json deck = {{"version", 1},
                               {"title", "Trip"},
                               {"slides", Json::array({Json{{"layout", "cover"}, {"title", "The trip"}, {"speaker_notes", "Welcome."}}})}};
            const ToolReply decked = callTool(port, token, "inject_slides", Json{{"noteId", noteId.toStdString()}, {"deckData", deck}});
            check(decked.result.contains("blockId"), QStringLiteral("inject_slides: ") + describe(decked));
            app->waitFor(QStringLiteral("slideTitle"), [](const Item& i) { return i.visible && i.text == QLatin1String("The trip"); });
            keepScreen(j, QStringLiteral("mcp_injected_") + locale, 800);
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("after a restart the note shows its slides and keeps the edit, the canvas and the deck", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(noteRow(*app, "Trip plan"));
            app->waitFor(QStringLiteral("slideTitle"), [](const Item& i) { return i.visible && i.text == QLatin1String("The trip"); });
            keepScreen(j, QStringLiteral("mcp_restarted_") + locale, 800);
            EXPECT_EQ(quit(*app), 0);
            const VaultDump dump = readVault(j.folders().vault(QStringLiteral("Clients")), kPassword);
            std::optional<Json> note;
            for (const Json& n : dump.notes())
                if (n.value("title", std::string()) == "Trip plan") note = n;
            check(note.has_value(), QStringLiteral("no note of that title"));
            const QString lines = VaultDump::blockLines(*note).join(u'\n');
            for (const char* wanted : {"table", "canvas", "deck", "Edited by me.", "https://example.com/path... then a/b."})
                check(lines.contains(QLatin1String(wanted)), QStringLiteral("no %1 in:\n").arg(QLatin1String(wanted)) + lines);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

QStringList headerTags(const ItemMap& m) {
    QStringList out;
    for (const Item& i : m.all(QStringLiteral("tagChipName")))
        if (i.visible) out << i.text;
    return out;
}

// The client's tool calls run through the app's action executor while the
// user has the note open with typing not yet saved: a tag added to the note,
// a sticker put on it and listed back, a colour given to a tag. The window
// shows each at once, the typing stays through every reload, and the save and
// a restart keep all of it.
TEST_P(McpClientJourney, ToolCallsRunThroughTheExecutorOnTheOpenNoteAndKeepTheTyping) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    const quint16 port = freePort();
    writeSettings(j, locale, port);
    QString token;
    QString noteId;
    QString decorationId;
    const auto typed = [](const ItemMap& m) { return blockWith(m, QStringLiteral("Bring the stove. And the tent.")).has_value(); };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault, turn the Agent API on with consent and copy the token",
               [&] { token = createVaultAndCopyToken(j, *app, port, QStringLiteral("Trips"), kPassword); });
        j.step("create_note makes a tagged note; the user opens it and types without saving", [&] {
            const ToolReply made = callTool(port, token, "create_note",
                                            Json{{"title", "Packing list"}, {"content", "Bring the stove."}, {"tags", Json::array({"camping"})}});
            check(!made.isError && made.result.contains("id"), QStringLiteral("create_note: ") + describe(made));
            noteId = QString::fromStdString(made.result["id"].get<std::string>());
            app->click(noteRow(*app, "Packing list"));
            const ItemMap m = app->waitUntil([](const ItemMap& map) { return blockWith(map, QStringLiteral("Bring the stove.")).has_value(); },
                                             QStringLiteral("the note's text"));
            const Item b = *blockWith(m, QStringLiteral("Bring the stove."));
            app->clickAt(b, QPoint(b.rect.width() - 4, b.rect.height() / 2));
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" And the tent."));
            app->waitUntil(typed, QStringLiteral("the typing shows"));
            check(headerTags(app->map()) == QStringList{QStringLiteral("camping")}, QStringLiteral("the header's tags"));
        });
        j.step("update_note adds a tag: the header shows it and the typing stays", [&] {
            const ToolReply tagged = callTool(port, token, "update_note", Json{{"id", noteId.toStdString()}, {"addTags", Json::array({"trips"})}});
            check(tagged.result.value("ok", false), QStringLiteral("update_note: ") + describe(tagged));
            app->waitUntil([&](const ItemMap& m) { return typed(m) && headerTags(m).contains(QStringLiteral("trips")); },
                           QStringLiteral("the new tag beside the typing"));
        });
        j.step("decoration.add puts a sticker on the open note and decoration.list gives it back", [&] {
            const ToolReply added = callTool(port, token, "decoration.add",
                                             Json{{"noteId", noteId.toStdString()}, {"kind", "sticker"}, {"resourceId", "sticker-star"},
                                                  {"anchor", Json{{"rel", "free"}, {"dx", 40}, {"dy", 24}}}});
            check(!added.isError && added.result.contains("decorationId"), QStringLiteral("decoration.add: ") + describe(added));
            decorationId = QString::fromStdString(added.result["decorationId"].get<std::string>());
            const ToolReply listed = callTool(port, token, "decoration.list", Json{{"noteId", noteId.toStdString()}});
            check(listed.result.value("count", 0) == 1, QStringLiteral("decoration.list: ") + describe(listed));
            const Json& only = listed.result["decorations"][0];
            check(QString::fromStdString(only.value("id", std::string())) == decorationId &&
                      only.value("resource_id", std::string()) == "sticker-star",
                  QStringLiteral("the listed decoration: ") + describe(listed));
            app->waitUntil(typed, QStringLiteral("the typing after the sticker"));
        });
        j.step("update_tag colours a tag; the note is saved and the app quits", [&] {
            const ToolReply coloured = callTool(port, token, "update_tag", Json{{"id", "camping"}, {"color", "#E53935"}});
            check(coloured.result.value("ok", false), QStringLiteral("update_tag: ") + describe(coloured));
            app->waitUntil([&](const ItemMap& m) { return typed(m) && headerTags(m).size() == 2; }, QStringLiteral("the note as it was"));
            keepScreen(j, QStringLiteral("mcp_actions_") + locale, 800);
            app->key(QStringLiteral("ctrl+s"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("after a restart the note has its typing, both tags and the sticker", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(noteRow(*app, "Packing list"));
            app->waitUntil([&](const ItemMap& m) { return typed(m) && headerTags(m).size() == 2; }, QStringLiteral("the note after the restart"));
            keepScreen(j, QStringLiteral("mcp_actions_restarted_") + locale, 800);
            EXPECT_EQ(quit(*app), 0);
            const VaultDump dump = readVault(j.folders().vault(QStringLiteral("Trips")), kPassword);
            std::optional<Json> note;
            for (const Json& n : dump.notes())
                if (n.value("title", std::string()) == "Packing list") note = n;
            check(note.has_value(), QStringLiteral("no note of that title"));
            check(note->value("tags", Json::array()) == Json::array({"camping", "trips"}),
                  QStringLiteral("its tags: ") + QString::fromUtf8(json::dump(note->value("tags", Json()))));
            check(VaultDump::blockLines(*note).join(u'\n').contains(QStringLiteral("Bring the stove. And the tent.")),
                  QStringLiteral("the typing is not in the stored note"));
            const QString stored = QString::fromUtf8(json::dump(*note));
            check(stored.contains(decorationId) && stored.contains(QStringLiteral("sticker-star")), QStringLiteral("no sticker in ") + stored);
            QFile styles(j.folders().vault(QStringLiteral("Trips")) + QStringLiteral("/tag_styles_v2.json"));
            check(styles.open(QIODevice::ReadOnly), QStringLiteral("no tag styles file"));
            const QByteArray styleText = styles.readAll();
            check(json::parseObject(styleText).value_or(Json::object()).contains("camping") && styleText.toUpper().contains("E53935"),
                  QStringLiteral("the tag's colour: ") + QString::fromUtf8(styleText));
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, McpClientJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::mcp_client
