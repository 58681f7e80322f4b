// A new user turns the Agent API on in the settings center, gives consent and
// copies the token; an outside client then sends a picture and a note written
// in Markdown with every syntax the app reads. The note shows in the library
// and, opened, with its styles, formulas, tasks, collapsible section, table
// and picture; its wiki link opens the note it names. In English and Chinese.
#include "journeys/journey.h"
#include "support/helpers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QThread>

namespace journeys::agent_markdown {

const QString kPassword = QStringLiteral("markdown-door-3");
// A small blue picture.
const char* const kPng =
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAgCAIAAADbtmxLAAAAMUlEQVR42u3OQQ0AAAgEoKtiaYtawBbOBxsBSPW8EiEhISEhISEhISEhISEhISGhSwszZPyIVDI1LAAAAABJRU5ErkJggg==";

struct Reply {
    int status = 0;
    Json body;
};

// curl as an outside client: JSON in, JSON out.
Reply call(quint16 port, const QString& method, const QString& path, const QString& token, const Json& body,
           const QString& scratch) {
    QFile f(scratch);
    if (f.open(QIODevice::WriteOnly)) f.write(json::dump(body));
    f.close();
    QProcess p;
    p.start(QStringLiteral("curl"),
            {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("30"), QStringLiteral("-X"), method,
             QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + token, QStringLiteral("-H"),
             QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary"), u'@' + scratch,
             QStringLiteral("-w"), QStringLiteral("\n%{http_code}"), QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    p.waitForFinished(40'000);
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype nl = out.lastIndexOf('\n');
    return Reply{out.mid(nl + 1).toInt(), json::parseObject(out.left(nl)).value_or(Json::object())};
}

int statusOf(quint16 port) {
    QProcess p;
    p.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                     QStringLiteral("%{http_code}"), QStringLiteral("http://127.0.0.1:%1/api/v1/status").arg(port)});
    p.waitForFinished(10'000);
    return p.readAllStandardOutput().toInt();
}


void openAiSettings(AppRun& app) {
    app.click(QStringLiteral("editorEmptyState"));
    app.key(QStringLiteral("ctrl+comma"));
    app.click(QStringLiteral("settingsNav_aiSettings"));
}

std::optional<Item> blockWith(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
        if (b.text.contains(text)) return b;
    return std::nullopt;
}

class AgentMarkdownJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(AgentMarkdownJourney, ANoteSentAsMarkdownShowsEverySyntax) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    const quint16 port = freePort();
    {
        QDir().mkpath(j.folders().support);
        QFile f(j.folders().support + QStringLiteral("/app_settings.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::dump(Json{{"app", Json{{"locale", locale.toStdString()}, {"ai", Json{{"agentApiPort", port}}}}}}));
    }
    QFile fixture(testSourcePath(QStringLiteral("markdown/fixtures/every_kind.md")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QString markdown = QString::fromUtf8(fixture.readAll());
    const QString scratch = j.folders().root.path() + QStringLiteral("/request.json");
    QString token;
    QString noteId;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault, turn the Agent API on with consent", [&] {
            createVault(*app, QStringLiteral("Clients"), kPassword);
            openAiSettings(*app);
            app->click(QStringLiteral("settingsAiEnabled"));
            clickOpening(*app, scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiSwitch")),
                         QStringLiteral("aiDataFlowConsentDialog"));
            app->click(QStringLiteral("consentAcknowledgeRow"));
            app->click(app->waitFor(QStringLiteral("consentConfirmButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("aiDataFlowConsentDialog"));
            // Closing the settings center starts the server with a new token.
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            Deadline t(15'000);
            while (statusOf(port) != 200 && !t.passed()) QThread::msleep(100);
            check(statusOf(port) == 200, QStringLiteral("the server did not start"));
            openAiSettings(*app);
            token = copyAgentApiToken(*app, j);
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("the client sends the linked note, a picture and the note in Markdown", [&] {
            const Reply target = call(port, QStringLiteral("POST"), QStringLiteral("/api/v1/notes"), token,
                                      Json{{"title", "Roadmap"}, {"content", "The roadmap note."}}, scratch);
            check(target.status == 201, QStringLiteral("the linked note: %1 %2").arg(target.status).arg(json::dump(target.body)));
            // A picture is an attachment of its own note: the note first, then its picture, then its Markdown.
            const Reply created = call(port, QStringLiteral("POST"), QStringLiteral("/api/v1/notes"), token,
                                       Json{{"title", "Quarterly review"}, {"content", "Draft"}}, scratch);
            check(created.status == 201, QStringLiteral("the note: %1 %2").arg(created.status).arg(json::dump(created.body)));
            noteId = QString::fromStdString(created.body.value("id", std::string()));
            const Reply upload = call(port, QStringLiteral("POST"), QStringLiteral("/api/v1/notes/%1/resources").arg(noteId), token,
                                      Json{{"data", kPng}, {"filename", "chart.png"}, {"mime", "image/png"}}, scratch);
            check(upload.status == 201, QStringLiteral("upload: %1 %2").arg(upload.status).arg(json::dump(upload.body)));
            markdown.replace(QStringLiteral("qv://asset/chart.png"),
                             QStringLiteral("qv://asset/") + QString::fromStdString(upload.body.value("resourceId", std::string())));
            const Reply written = call(port, QStringLiteral("PATCH"), QStringLiteral("/api/v1/notes/%1").arg(noteId), token,
                                       Json{{"content", markdown.toStdString()}}, scratch);
            check(written.status == 200, QStringLiteral("the content: %1 %2").arg(written.status).arg(json::dump(written.body)));
        });
        j.step("it shows in the library and opens with every block", [&] {
            app->click(app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("Quarterly review"); }));
            app->waitUntil([](const ItemMap& m) { return blockWith(m, QStringLiteral("Draft the plan")).has_value(); },
                           QStringLiteral("the note's tasks show"));
            keepScreen(j, QStringLiteral("markdown_note_top_") + locale, 1500);
        });
        j.step("further down: the section, the code, the tables and the picture", [&] {
            const Item first = app->waitFor(QStringLiteral("editorBlock0"));
            const QPoint over = first.windowGeometry.topLeft() + first.centre();
            j.desktop().xdo({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
            j.desktop().xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("5"),
                             QStringLiteral("5")});
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                        if (b.kind == QLatin1String("collapsible")) return true;
                    return false;
                },
                QStringLiteral("the collapsible section shows"));
            keepScreen(j, QStringLiteral("markdown_note_middle_") + locale, 1500);
            j.desktop().xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("15"),
                             QStringLiteral("5")});
            app->waitUntil([](const ItemMap& m) { return blockWith(m, QStringLiteral("Merged head")).has_value() ||
                                                         !m.all(QStringLiteral("tableCell_0_0")).isEmpty(); },
                           QStringLiteral("the tables show"));
            keepScreen(j, QStringLiteral("markdown_note_bottom_") + locale, 1500);
        });
        j.step("the wiki link opens the note it names", [&] {
            // Blocks to be laid out again (a formula typeset late) are left out
            // of a map taken before their next frame.
            const QList<Item> shown =
                app->waitUntil([](const ItemMap& m) { return !m.shownWithPrefix(QStringLiteral("editorBlock")).isEmpty(); },
                               QStringLiteral("a block of the note shows"))
                    .shownWithPrefix(QStringLiteral("editorBlock"));
            const QPoint top = shown.first().windowGeometry.topLeft() + shown.first().centre();
            j.desktop().xdo({QStringLiteral("mousemove"), QString::number(top.x()), QString::number(top.y())});
            j.desktop().xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("30"),
                             QStringLiteral("4")});
            const ItemMap m = app->waitUntil([](const ItemMap& m) { return blockWith(m, QStringLiteral("Roadmap is linked")).has_value(); },
                                             QStringLiteral("the linking paragraph shows"));
            const Item line = *blockWith(m, QStringLiteral("Roadmap is linked"));
            // Ctrl and a click follow a link, as the editor's hint says.
            const QPoint on = line.windowGeometry.topLeft() + line.rect.topLeft() + QPoint(24, 10);
            j.desktop().xdo({QStringLiteral("mousemove"), QString::number(on.x()), QString::number(on.y()),
                             QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                             QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("ctrl")});
            app->waitUntil([](const ItemMap& m) { return blockWith(m, QStringLiteral("The roadmap note.")).has_value(); },
                           QStringLiteral("the linked note opened"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the vault holds the blocks the client sent", [&] {
            const VaultDump dump = readVault(j.folders().vault(QStringLiteral("Clients")), kPassword);
            std::optional<Json> note;
            for (const Json& n : dump.notes())
                if (n.value("title", std::string()) == "Quarterly review") note = n;
            check(note.has_value(), QStringLiteral("no note of that title"));
            const QString lines = VaultDump::blockLines(*note).join(u'\n');
            for (const char* kind : {"heading", "math_block", "todo_item", "list_item", "blockquote", "collapsible", "code_block",
                                     "diagram", "hr", "table", "image", "asset"})
                check(lines.contains(QLatin1String(kind)), QStringLiteral("no %1 block in:\n").arg(QLatin1String(kind)) + lines);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, AgentMarkdownJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::agent_markdown
