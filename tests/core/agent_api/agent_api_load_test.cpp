// Many clients at once writing for real: creations and updates of different
// notes over concurrent connections. Every acknowledged note is found once,
// with its content, in the vault opened again from disk.
#include "agent_api_rest_fixture.h"

#include "support/json_text.h"

#include <QtCore/QProcess>

namespace agent_api_load_test {

using namespace agent_api_rest;

TEST_F(AgentApiRestTest, ConcurrentCreationsAndUpdatesAllLand) {
    constexpr int kUpdated = 12;
    constexpr int kCreated = 36;
    QStringList targets;
    for (int i = 0; i < kUpdated; ++i) targets << create(QStringLiteral(R"({"title":"Target %1","content":"start %1"})").arg(i).toUtf8().constData());

    struct Client {
        std::unique_ptr<QProcess> process;
        QString expect;  // the created title, or the target's id
        bool creation = false;
    };
    std::vector<Client> clients;
    auto launch = [&](const QString& method, const QString& path, const QByteArray& body, const QString& expect, bool creation) {
        Client c;
        c.process = std::make_unique<QProcess>();
        c.expect = expect;
        c.creation = creation;
        c.process->start(QStringLiteral("curl"),
                         {QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"), QStringLiteral("60"),
                          QStringLiteral("-X"), method, QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken,
                          QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary"),
                          QString::fromUtf8(body), QStringLiteral("http://127.0.0.1:%1/api/v1%2").arg(port).arg(path)});
        clients.push_back(std::move(c));
    };
    for (int i = 0; i < kCreated; ++i) {
        const QString title = QStringLiteral("Made %1").arg(i);
        launch(QStringLiteral("POST"), QStringLiteral("/notes"),
               json::dump(Json{{"title", json::toStd(title)}, {"content", json::toStd(QStringLiteral("content of ") + title)}}),
               title, true);
        if (i < kUpdated) {
            launch(QStringLiteral("PATCH"), QStringLiteral("/notes/") + targets[i],
                   json::dump(Json{{"append", json::toStd(QStringLiteral("added %1").arg(i))}, {"title", json::toStd(QStringLiteral("Changed %1").arg(i))}}),
                   targets[i], false);
        }
    }
    ASSERT_TRUE(agent_api_wire::waitUntil(
        [&] {
            for (const Client& c : clients) {
                if (c.process->state() != QProcess::NotRunning) return false;
            }
            return true;
        },
        90'000));

    QMap<QString, QString> createdIds;  // title -> id, for acknowledged creations
    int updatesAcknowledged = 0;
    for (Client& c : clients) {
        const Reply r = parseReply(c.process->readAllStandardOutput());
        if (c.creation) {
            ASSERT_EQ(r.status, 201) << r.body.constData();
            createdIds.insert(c.expect, json::toQ(r.json()["id"].get<std::string>()));
        } else {
            ASSERT_EQ(r.status, 200) << r.body.constData();
            ++updatesAcknowledged;
        }
    }
    EXPECT_EQ(createdIds.size(), kCreated);
    EXPECT_EQ(updatesAcknowledged, kUpdated);

    auto reopened = open(QStringLiteral("pw"));
    QMap<QString, int> titles;
    for (const IndexRecord& rec : reopened->allRecords()) titles[rec.title] += 1;
    EXPECT_EQ(reopened->allRecords().size(), size_t(kCreated + kUpdated));
    for (auto it = createdIds.cbegin(); it != createdIds.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(titles.value(it.key()), 1);
        const Json doc = *runSync(reopened->readPrimaryJson(it.value()));
        const std::string first = doc["doc"]["root"][0].get<std::string>();
        EXPECT_EQ(doc["doc"]["blocks"][first]["content"]["text"], json::toStd(QStringLiteral("content of ") + it.key()));
    }
    for (int i = 0; i < kUpdated; ++i) {
        const Json doc = *runSync(reopened->readPrimaryJson(targets[i]));
        EXPECT_EQ(doc["meta"]["title"], json::toStd(QStringLiteral("Changed %1").arg(i)));
        EXPECT_EQ(reopened->recordCopy(targets[i])->title, QStringLiteral("Changed %1").arg(i));
        QStringList got;
        for (const Json& b : doc["doc"]["root"]) got << json::toQ(doc["doc"]["blocks"][b.get<std::string>()]["content"]["text"].get<std::string>());
        EXPECT_EQ(got, (QStringList{QStringLiteral("start %1").arg(i), QStringLiteral("added %1").arg(i)}));
    }
}

}  // namespace agent_api_load_test
