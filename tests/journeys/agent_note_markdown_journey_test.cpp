// An outside client writes a note with a nested numbered list through the
// Agent API; the user opens it in the app, and the client reads it back as
// the export writes Markdown: the nested items indented to their parent's
// text, so that any CommonMark reader nests them (two blanks, the note
// codec's form, read as a second list at the top). In English and Chinese.
#include "journeys/journey.h"
#include "journeys/mcp_client.h"
#include "support/helpers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>

namespace journeys::agent_note_markdown {

using namespace journeys::mcp;

const QString kPassword = QStringLiteral("markdown-read-5");

// curl as the client: the note's JSON.
Json getNote(quint16 port, const QString& token, const QString& id) {
    QProcess p;
    p.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("30"), QStringLiteral("-H"),
                                     QStringLiteral("Authorization: Bearer ") + token,
                                     QStringLiteral("http://127.0.0.1:%1/api/v1/notes/%2").arg(port).arg(id)});
    p.waitForFinished(40'000);
    return json::parseObject(p.readAllStandardOutput()).value_or(Json::object());
}

class AgentNoteMarkdownJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(AgentNoteMarkdownJourney, AClientReadsANoteAsTheExportWritesIt) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    const quint16 port = freePort();
    writeSettings(j, locale, port);
    QString token;
    QString noteId;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault, turn the Agent API on with consent and copy the token",
               [&] { token = createVaultAndCopyToken(j, *app, port, QStringLiteral("Readers"), kPassword); });
        j.step("the client writes a note with a nested numbered list; the user opens it", [&] {
            const ToolReply made = callTool(port, token, "create_note",
                                            Json{{"title", "Packing"}, {"content", "1. Tent\n   1. Poles\n2. Stove\n\nCheck twice."}});
            check(!made.isError && made.result.contains("id"), QStringLiteral("the note: ") + describe(made));
            noteId = QString::fromStdString(made.result["id"].get<std::string>());
            app->click(noteRow(*app, "Packing"));
            app->waitUntil([](const ItemMap& m) { return blockWith(m, QStringLiteral("Poles")).has_value() &&
                                                         blockWith(m, QStringLiteral("Check twice.")).has_value(); },
                           QStringLiteral("the list and the line show"));
            keepScreen(j, QStringLiteral("agent_note_markdown_") + locale, 800);
        });
        j.step("the client reads the note back as the export's Markdown", [&] {
            const Json note = getNote(port, token, noteId);
            const QString markdown = QString::fromStdString(note.value("markdown", std::string()));
            check(markdown == QStringLiteral("1. Tent\n   1. Poles\n2. Stove\n\nCheck twice.\n"),
                  QStringLiteral("the markdown read: ") + markdown);
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, AgentNoteMarkdownJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::agent_note_markdown
