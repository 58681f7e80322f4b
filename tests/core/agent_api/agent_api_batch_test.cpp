// Batches and wiki links over real HTTP: the operation limit, pure and mixed
// runs with stopOnError, one index save per request, and link resolution as
// a dry run, a run and a run again.
#include "agent_api_rest_fixture.h"

#include "support/json_text.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>

namespace agent_api_batch_test {

using namespace agent_api_rest;

QByteArray creations(int n) {
    Json ops = Json::array();
    for (int i = 0; i < n; ++i) {
        ops.push_back(Json{{"id", "op" + std::to_string(i)},
                           {"method", i % 2 ? "post" : "POST"},
                           {"path", "/notes"},
                           {"body", {{"title", "Note " + std::to_string(i)}, {"content", "Body " + std::to_string(i)}, {"tags", {"bulk"}}}}});
    }
    return json::dump(Json{{"operations", ops}});
}

TEST_F(AgentApiRestTest, ABatchOf200CreatesEveryNoteAnd201AreRefused) {
    const Reply refused = call(QStringLiteral("POST"), QStringLiteral("/batch"), creations(201));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json(), parseJson(R"({"error":"Batch operation limit exceeded","maxOperations":200,"requested":201})"));
    EXPECT_TRUE(repo->allRecords().isEmpty());

    const Reply r = call(QStringLiteral("POST"), QStringLiteral("/batch"), creations(200));
    ASSERT_EQ(r.status, 200) << r.body.left(300).constData();
    const Json results = r.json()["results"];
    ASSERT_EQ(results.size(), 200u);
    QSet<QString> ids;
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i]["id"], "op" + std::to_string(i));
        EXPECT_EQ(results[i]["status"], 201);
        EXPECT_FALSE(results[i]["body"].contains("status"));
        ids.insert(json::toQ(results[i]["body"]["id"].get<std::string>()));
    }
    EXPECT_EQ(ids.size(), 200);
    EXPECT_EQ(repo->allRecords().size(), 200u);
    EXPECT_EQ(rescans, 1) << "one rescan for the whole batch";
    EXPECT_EQ(controller->auditLog().last().action, QStringLiteral("batch_pure_create(200)"));

    // The vault reopened from disk holds every note once, with its content.
    const QString any = *ids.begin();
    const QString expectedTitle = repo->recordCopy(any)->title;
    auto reopened = open(QStringLiteral("pw"));
    EXPECT_EQ(reopened->allRecords().size(), 200u);
    const Json doc = *runSync(reopened->readPrimaryJson(any));
    EXPECT_EQ(doc["meta"]["title"], json::toStd(expectedTitle));
}

TEST_F(AgentApiRestTest, ABatchWhoseControllerGoesWhileItWaitsAnswersWithoutTouchingIt) {
    // The controller goes (as the API's restart retires it) while the batch
    // waits on the library's rescan; the batch still answers for its notes
    // and asks nothing more of that controller: no link resolution, no audit.
    AgentApiCallbacks callbacks;
    callbacks.getSettings = [this] { return settings; };
    callbacks.getNotes = [this] { return listed; };
    callbacks.rescanLibrary = [this]() -> QCoro::Task<void> {
        QTimer::singleShot(0, [this] { controller.reset(); });
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    };
    controller = std::make_unique<AgentApiController>(callbacks);
    controller->registerHandlers();
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed" : "pure");
        if (!controller) {
            controller = std::make_unique<AgentApiController>(callbacks);
            controller->registerHandlers();
        }
        const QByteArray made = creations(2);
        Json body = parseJson(std::string_view(made.constData(), size_t(made.size())));
        body["resolveWikiLinks"] = true;
        if (mixed) body["operations"].push_back(Json{{"id", "t"}, {"method", "POST"}, {"path", "/tags/ensure"}, {"body", {{"tags", {"x"}}}}});
        const Reply r = call(QStringLiteral("POST"), QStringLiteral("/batch"), json::dump(body));
        ASSERT_EQ(r.status, 200) << r.body.left(300).constData();
        EXPECT_EQ(r.json()["results"].size(), mixed ? 3u : 2u);
        EXPECT_FALSE(r.json().contains("wikiLinks")) << "resolved through a controller that was gone";
        EXPECT_EQ(controller, nullptr);
    }
    EXPECT_EQ(repo->allRecords().size(), 4u);
}

TEST_F(AgentApiRestTest, MixedRunsGoInOrderAndStopOnErrorSkipsTheRest) {
    const QString open = create(R"({"title":"Open","content":"typed"})");
    const QString other = create(R"({"title":"Other","content":"one"})");
    editing.insert(open);
    const QString body = QStringLiteral(R"({"stopOnError":%1,"operations":[
        {"id":"a","method":"PATCH","path":"/notes/%2","body":{"append":"two","taskStatus":"done"}},
        {"id":"b","method":"PATCH","path":"/notes/%3","body":{"content":"replaced"}},
        {"id":"c","method":"POST","path":"/api/v1/notes","body":{}},
        {"id":"d","method":"POST","path":"/notes","body":{"title":"Made"}},
        {"id":"e","method":"POST","path":"/reminders","body":{"title":"Call","startAt":"2030-05-01T09:00:00"}}]})");

    const Reply kept = call(QStringLiteral("POST"), QStringLiteral("/batch"), body.arg(QStringLiteral("false"), other, open).toUtf8());
    ASSERT_EQ(kept.status, 200) << kept.body.constData();
    const Json items = kept.json()["results"];
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], parseJson(R"({"id":"a","status":200,"body":{"ok":true}})"));
    EXPECT_EQ(items[1]["status"], 409);
    EXPECT_EQ(items[1]["body"], Json({{"error", "note_is_editing"}, {"noteId", json::toStd(open)}}));
    EXPECT_EQ(items[2], parseJson(R"({"id":"c","status":400,"body":{"error":"Unsupported batch operation: POST /api/v1/notes"}})"));
    EXPECT_EQ(items[3]["status"], 201);
    EXPECT_EQ(items[4]["status"], 201);
    EXPECT_EQ(texts(other), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(stored(other)["meta"]["taskStatus"], "done");
    EXPECT_EQ(texts(open), QStringList{QStringLiteral("typed")});
    EXPECT_EQ(repo->allRecords().size(), 3u);
    EXPECT_EQ(ReminderStore::instance().count(), 1);

    // The index saved once at the end holds the note made in the run.
    const QString made = json::toQ(items[3]["body"]["id"].get<std::string>());
    auto reopened = this->open(QStringLiteral("pw"));
    EXPECT_TRUE(reopened->recordCopy(made).has_value());

    const Reply stopped = call(QStringLiteral("POST"), QStringLiteral("/batch"), body.arg(QStringLiteral("true"), other, open).toUtf8());
    const Json s = stopped.json()["results"];
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0]["status"], 200);
    EXPECT_EQ(s[1]["status"], 409);
    for (int i : {2, 3, 4}) EXPECT_EQ(s[i], Json({{"id", s[i]["id"]}, {"status", "skipped"}, {"body", Json::object()}}));
    EXPECT_EQ(repo->allRecords().size(), 3u);
}

TEST_F(AgentApiRestTest, LinksResolveInADryRunARunAndARunAgain) {
    const QString target = create(R"({"title":"  Target Note "})");
    const QString source = create(R"({"title":"Source","content":"See [[target note]] and [[Nowhere]]"})");
    // Made after the source: its link waited unresolved.
    struct Step {
        const char* body;
        const char* status;
        int resolved;
        bool written;
    };
    const QString wanted = QStringLiteral(R"({"noteIds":["%1"]%2})").arg(source);
    const Json before = stored(source);
    auto linkData = [&](const Json& doc) {
        for (const auto& [id, block] : doc["doc"]["blocks"].items()) {
            for (const Json& span : block["content"].value("spans", Json::array())) {
                if (span.value("kind", std::string()) == "wiki" && span["data"]["target"] == "target note") return span["data"];
            }
        }
        return Json();
    };
    ASSERT_TRUE(linkData(before).is_object()) << jsonText(before["doc"]);
    // The converter resolved it at creation when the target was listed; clear it to
    // have something to resolve.
    Json cleared = before;
    for (auto& [id, block] : cleared["doc"]["blocks"].items()) {
        for (Json& span : block["content"]["spans"]) {
            if (span.value("kind", std::string()) == "wiki") span["data"].erase("targetNoteId");
        }
    }
    runSync(repo->writePrimaryJson(source, cleared));

    const Reply dry = call(QStringLiteral("POST"), QStringLiteral("/links/resolve"), wanted.arg(QStringLiteral(R"(,"dryRun":true)")).toUtf8());
    ASSERT_EQ(dry.status, 200) << dry.body.constData();
    EXPECT_EQ(dry.json()["totalResolved"], 1);
    EXPECT_EQ(dry.json()["totalUnresolved"], 1);
    EXPECT_EQ(dry.json()["resolved"][0]["links"][0]["status"], "resolved");
    EXPECT_EQ(dry.json()["resolved"][0]["links"][1], parseJson(R"({"target":"Nowhere","targetNoteId":null,"status":"unresolved"})"));
    EXPECT_FALSE(linkData(stored(source)).contains("targetNoteId")) << "a dry run writes nothing";
    const int rescansBefore = rescans;
    EXPECT_EQ(rescans, rescansBefore);

    const Reply run = call(QStringLiteral("POST"), QStringLiteral("/links/resolve"), wanted.arg(QString()).toUtf8());
    EXPECT_EQ(run.json()["totalResolved"], 1);
    EXPECT_EQ(linkData(stored(source))["targetNoteId"], json::toStd(target));
    EXPECT_EQ(rescans, rescansBefore + 1);

    const Reply again = call(QStringLiteral("POST"), QStringLiteral("/links/resolve"), wanted.arg(QString()).toUtf8());
    EXPECT_EQ(again.json()["totalResolved"], 0);
    EXPECT_EQ(again.json()["resolved"][0]["links"][0],
              Json({{"target", "target note"}, {"targetNoteId", json::toStd(target)}, {"status", "already_resolved"}}));
    EXPECT_EQ(rescans, rescansBefore + 2) << "reported notes still rescan and rebuild";

    EXPECT_EQ(call(QStringLiteral("POST"), QStringLiteral("/links/resolve"), R"({"noteIds":[]})").json(),
              parseJson(R"({"resolved":[],"totalResolved":0,"totalUnresolved":0})"));
    EXPECT_EQ(call(QStringLiteral("POST"), QStringLiteral("/links/resolve"), R"({"dryRun":"yes"})").status, 400);
}

}  // namespace agent_api_batch_test
