// A new user turns the Agent API on in the settings center, with consent,
// and an outside client writes with the copied token: a note with two tags,
// a picture uploaded to it and appended as an "att://" image, and a line
// appended to the note the user has open with typing not yet saved. The
// library lists the new note at once, the picture shows in it, the open note
// shows the appended line and keeps the typing; with "Allow modify" turned
// off the next change is refused. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>

namespace journeys::agent_api_client {

const QString kPassword = QStringLiteral("client-door-42");
// A 48×32 red picture.
const char* kPicture =
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAgCAYAAABU1PscAAAAOElEQVR42u3PMQ0AAAgAIOMYwv6zlWbwdOMgANGV81kICAgICAgICAgICAgICAgICAgI"
    "CAgICFwttyECxLd45GkAAAAASUVORK5CYII=";

struct Look {
    const char* name;
    const char* locale;
    QString typed;
};

const QList<Look>& looks() {
    static const QList<Look> all{{"english", "en", QStringLiteral(" and a walk")},
                                 {"chinese", "zh", QStringLiteral(" and a walk")}};
    return all;
}

struct Reply {
    int status = 0;
    Json body;
};

Reply request(quint16 port, const QString& method, const QString& path, const QString& token,
              const std::optional<Json>& body = std::nullopt) {
    QStringList args = {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("20"), QStringLiteral("-w"),
                        QStringLiteral("\n%{http_code}"), QStringLiteral("-X"), method, QStringLiteral("-H"),
                        QStringLiteral("Authorization: Bearer ") + token};
    if (body) {
        args << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json") << QStringLiteral("--data-binary")
             << QString::fromUtf8(json::dump(*body));
    }
    args << QStringLiteral("http://127.0.0.1:%1/api/v1%2").arg(port).arg(path);
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    p.waitForFinished(30'000);
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype nl = out.lastIndexOf('\n');
    return Reply{out.mid(nl + 1).toInt(), json::parseObject(out.left(nl)).value_or(Json::object())};
}


void openAiSettings(AppRun& app) {
    app.click(QStringLiteral("titleField"));
    app.key(QStringLiteral("ctrl+comma"));
    app.click(QStringLiteral("settingsNav_aiSettings"));
}

void closeSettings(AppRun& app) {
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
}

bool blockHas(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.contains(text)) return true;
    }
    return false;
}

class AgentApiClientJourney : public ::testing::TestWithParam<Look> {};

TEST_P(AgentApiClientJourney, AClientWritesIntoTheLibraryAndTheOpenNote) {
    const Look& look = GetParam();
    Journey j;
    const quint16 port = freePort();
    {
        QDir().mkpath(j.folders().support);
        QFile f(j.folders().support + QStringLiteral("/app_settings.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::dump(Json{{"app", Json{{"locale", look.locale}, {"ai", Json{{"agentApiPort", port}}}}}}));
    }
    QString token;
    QString createdId;
    QString openId;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and write a note", [&] {
            createVault(*app, QStringLiteral("Client"), kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Morning notes"));
            app->click(app->waitFor(QStringLiteral("titleField")));
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("Diary"));
            app->key(QStringLiteral("Return"));
        });
        j.step("the Agent API switch asks for consent", [&] {
            openAiSettings(*app);
            app->click(QStringLiteral("settingsAiEnabled"));
            clickOpening(*app, scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiSwitch")),
                         QStringLiteral("aiDataFlowConsentDialog"));
        });
        j.step("consent given", [&] {
            app->click(QStringLiteral("consentAcknowledgeRow"));
            app->click(app->waitFor(QStringLiteral("consentConfirmButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("aiDataFlowConsentDialog"));
            // Closing the settings center starts the server.
            closeSettings(*app);
            Deadline up(15'000);
            while (request(port, QStringLiteral("GET"), QStringLiteral("/status"), QString()).status != 200 && !up.passed()) {
                QThread::msleep(100);
            }
        });
        j.step("copy the token; create and modify are allowed", [&] {
            openAiSettings(*app);
            token = copyAgentApiToken(*app, j);
            // A new user's create and modify permissions start on; the step's
            // picture shows them, the client's writes below rely on them.
            scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiAllowModify"));
            closeSettings(*app);
        });
        j.step("curl creates a note with two tags; the library lists it at once", [&] {
            const Reply made = request(port, QStringLiteral("POST"), QStringLiteral("/notes"), token,
                                       Json{{"title", "From the agent"}, {"content", "Written by a client."}, {"tags", {"agent", "travel"}}});
            check(made.status == 201, QStringLiteral("create: %1 %2").arg(made.status).arg(QString::fromUtf8(json::dump(made.body))));
            createdId = QString::fromStdString(made.body.value("id", std::string()));
            check(made.body["tags"].size() == 2, QStringLiteral("two tags"));
            app->waitUntil([](const ItemMap& m) {
                for (const Item& i : m.all(QStringLiteral("tileTitle"))) {
                    if (i.visible && i.text == QLatin1String("From the agent")) return true;
                }
                return false;
            }, QStringLiteral("the new note's row"));
        });
        j.step("curl uploads a picture and appends its att image", [&] {
            const Reply up = request(port, QStringLiteral("POST"), QStringLiteral("/notes/%1/resources").arg(createdId), token,
                                     Json{{"data", kPicture}, {"filename", "red square.png"}});
            check(up.status == 201, QStringLiteral("upload: %1 %2").arg(up.status).arg(QString::fromUtf8(json::dump(up.body))));
            const std::string url = up.body.value("url", std::string());
            check(url == "att://red%20square.png", QString::fromStdString(url));
            const Reply appended = request(port, QStringLiteral("PATCH"), QStringLiteral("/notes/") + createdId, token,
                                           Json{{"append", "![red square](" + url + ")"}});
            check(appended.status == 200, QStringLiteral("append: %1").arg(appended.status));
        });
        j.step("the new note shows its tags and the picture", [&] {
            std::optional<Item> row;
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.all(QStringLiteral("tileTitle"))) {
                    if (i.visible && i.text == QLatin1String("From the agent")) row = i;
                }
                return row.has_value();
            }, QStringLiteral("the row"));
            app->click(*row);
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("From the agent"); });
            app->waitFor(QStringLiteral("imageArea"));
        });
        j.step("back to the diary; the user types without saving", [&] {
            std::optional<Item> row;
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.all(QStringLiteral("tileTitle"))) {
                    if (i.visible && i.text == QLatin1String("Diary")) row = i;
                }
                return row.has_value();
            }, QStringLiteral("the diary's row"));
            app->click(*row);
            const ItemMap m = app->waitUntil([](const ItemMap& map) { return blockHas(map, QStringLiteral("Morning notes")); },
                                             QStringLiteral("the diary's text"));
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.text.contains(QLatin1String("Morning notes"))) app->clickAt(b, QPoint(b.rect.width() - 4, b.rect.height() / 2));
            }
            app->key(QStringLiteral("End"));
            app->type(look.typed);
        });
        j.step("curl appends to the open note; both texts show", [&] {
            const Reply list = request(port, QStringLiteral("GET"), QStringLiteral("/notes"), token);
            for (const Json& n : list.body.value("notes", Json::array())) {
                if (n.value("title", std::string()) == "Diary") openId = QString::fromStdString(n["id"].get<std::string>());
            }
            check(!openId.isEmpty(), QStringLiteral("the diary is listed"));
            const Reply appended = request(port, QStringLiteral("PATCH"), QStringLiteral("/notes/") + openId, token,
                                           Json{{"append", "Appended by the agent"}});
            check(appended.status == 200, QStringLiteral("append: %1 %2").arg(appended.status).arg(QString::fromUtf8(json::dump(appended.body))));
            app->waitUntil([&](const ItemMap& m) {
                return blockHas(m, QStringLiteral("Appended by the agent")) && blockHas(m, QStringLiteral("Morning notes") + look.typed);
            }, QStringLiteral("the appended line and the typing"));
        });
        j.step("the reloaded note takes a click and typing", [&] {
            // The line is clicked where the reloaded page shows it, below the
            // title: a body drawn over the title would take the click there.
            auto appendedBelowTitle = [](const ItemMap& m) -> std::optional<Item> {
                const std::optional<Item> title = m.shown(QStringLiteral("titleField"));
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text.contains(QLatin1String("Appended by the agent")) && title && b.rect.top() >= title->rect.bottom()) return b;
                }
                return std::nullopt;
            };
            app->waitUntil([&](const ItemMap& m) { return appendedBelowTitle(m).has_value(); },
                           QStringLiteral("the appended block below the title"));
            const std::optional<Item> appendedBlock = appendedBelowTitle(app->settledMap());
            check(appendedBlock.has_value(), QStringLiteral("the appended block shows below the title"));
            app->clickAt(*appendedBlock, QPoint(appendedBlock->rect.width() - 4, appendedBlock->rect.height() / 2));
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" then read"));
            app->waitUntil([&](const ItemMap& map) { return blockHas(map, QStringLiteral("Appended by the agent then read")); },
                           QStringLiteral("the typing after the reload"));
        });
        j.step("with Allow modify off the next change is refused", [&] {
            openAiSettings(*app);
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiAllowModify")));
            closeSettings(*app);
            Reply refused;
            Deadline t(10'000);
            while ((refused = request(port, QStringLiteral("PATCH"), QStringLiteral("/notes/") + createdId, token,
                                      Json{{"title", "Renamed"}})).status != 403 && !t.passed()) {
                QThread::msleep(200);
            }
            check(refused.status == 403 && refused.body == Json({{"error", "Modify permission denied"}}),
                  QStringLiteral("refused: %1 %2").arg(refused.status).arg(QString::fromUtf8(json::dump(refused.body))));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the vault holds both texts and the picture", [&] {
            const VaultDump dump = readVault(j.folders().vault(QStringLiteral("Client")), kPassword);
            bool diary = false;
            bool picture = false;
            for (const Json& note : dump.notes()) {
                const QString lines = VaultDump::blockLines(note).join(QLatin1Char('\n'));
                if (lines.contains(QStringLiteral("Morning notes") + look.typed) && lines.contains(QLatin1String("Appended by the agent then read"))) {
                    diary = true;
                }
                if (lines.contains(QLatin1String("image"))) picture = true;
            }
            check(diary, QStringLiteral("the diary keeps the typing and the appended line"));
            check(picture, QStringLiteral("the new note holds the picture"));
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, AgentApiClientJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::agent_api_client
