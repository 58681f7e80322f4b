// Tags, reminders and resource uploads over real HTTP.
#include "agent_api_rest_fixture.h"

#include "support/json_text.h"
#include "services/enc_store/vault_attachments.h"

namespace agent_api_tags_reminders_test {

using namespace agent_api_rest;

TEST_F(AgentApiRestTest, EnsuredTagsFormTheHierarchyTheRowsShow) {
    EXPECT_EQ(call(QStringLiteral("GET"), QStringLiteral("/tags")).json(), parseJson(R"({"tags":[],"roots":[],"count":0})"));
    const Reply ensured = call(QStringLiteral("POST"), QStringLiteral("/tags/ensure"), R"({"tags":[
        {"name":"<b>Work</b>","parents":["Life"],"description":"day job","sortOrder":2.7,"color":"Teal","variant":"outlined"},
        {"name":"Work"},
        {"name":"Life","parents":["Work"]},
        {"name":"  "}]})");
    ASSERT_EQ(ensured.status, 200) << ensured.body.constData();
    const Json e = ensured.json();
    EXPECT_EQ(e["results"], parseJson(R"([{"name":"Work","id":"Work","action":"created"},
        {"name":"Work","id":"Work","action":"existing"},{"name":"Life","id":"Life","action":"existing"}])"));
    EXPECT_EQ(e["created"], 1);
    EXPECT_EQ(e["existing"], 2);
    ASSERT_EQ(e["warnings"].size(), 1u) << "the cycle is refused";
    EXPECT_TRUE(QString::fromStdString(e["warnings"][0].get<std::string>()).startsWith(QStringLiteral("Skipped parent \"Work\" for \"Life\": ")));

    const Json tags = call(QStringLiteral("GET"), QStringLiteral("/tags")).json();
    ASSERT_EQ(tags["count"], 2);
    EXPECT_EQ(tags["roots"], parseJson(R"([{"id":"Life","name":"Life"}])"));
    Json work;
    for (const Json& row : tags["tags"]) {
        if (row["id"] == "Work") work = row;
    }
    EXPECT_EQ(work["parents"], parseJson(R"([{"id":"Life","name":"Life"}])"));
    EXPECT_EQ(work["description"], "day job");
    EXPECT_EQ(work["sortOrder"], 2);
    EXPECT_EQ(work["style"]["color_hex"], "#14B8A6");
    EXPECT_EQ(work["style"]["variant"], "outlined");
}

TEST_F(AgentApiRestTest, TagChangesAndDeletesKeepTheTreeSound) {
    runSync(tags.createTag(QStringLiteral("Root"), QStringLiteral("root")));
    runSync(tags.createTag(QStringLiteral("Mid"), QStringLiteral("mid"), {QStringLiteral("root")}));
    runSync(tags.createTag(QStringLiteral("A"), QStringLiteral("a"), {QStringLiteral("mid")}));
    runSync(tags.createTag(QStringLiteral("B"), QStringLiteral("b"), {QStringLiteral("mid")}));

    struct Case {
        const char* body;
        int status;
        const char* answer;
    };
    const QList<Case> cases = {
        {R"({"name":"<i></i>"})", 400, R"({"error":"Tag name is empty after cleaning"})"},
        {R"({"variant":"Outlined"})", 200, R"({"ok":true})"},
        {R"({"description":"middle","addParents":["Fresh"],"removeParents":["Root"]})", 200, R"({"ok":true})"},
        {R"({"name":7})", 400, R"({"error":"\"name\" must be a text"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Reply r = call(QStringLiteral("PATCH"), QStringLiteral("/tags/mid"), c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.json(), parseJson(c.answer));
    }
    EXPECT_EQ(tags.getTag(QStringLiteral("mid"))->name, QStringLiteral("Mid")) << "the empty name was refused";
    EXPECT_EQ(tags.getStyle(QStringLiteral("mid")).variant, PillVariant::soft) << "variant names are case-sensitive";
    EXPECT_EQ(tags.getTag(QStringLiteral("mid"))->description, QStringLiteral("middle"));
    EXPECT_EQ(tags.getTag(QStringLiteral("mid"))->parents, (QStringList{QStringLiteral("Fresh"), QStringLiteral("root")}))
        << "removeParents names ids, and no tag has the id \"Root\"";
    EXPECT_EQ(call(QStringLiteral("PATCH"), QStringLiteral("/tags/none"), "{}").status, 404);

    // A delete that the notes refuse leaves the children where they were.
    tags.removeTagFromNotes = [](QString) -> QCoro::Task<TagRemovalResult> {
        TagRemovalResult r;
        r.failedCount = 1;
        co_return r;
    };
    const Reply refused = call(QStringLiteral("DELETE"), QStringLiteral("/tags/mid"));
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.json()["error"], "Delete failed — some notes could not be updated");
    EXPECT_EQ(tags.getTag(QStringLiteral("a"))->parents, QStringList{QStringLiteral("mid")});

    tags.removeTagFromNotes = nullptr;
    const Reply deleted = call(QStringLiteral("DELETE"), QStringLiteral("/tags/mid"));
    ASSERT_EQ(deleted.status, 200) << deleted.body.constData();
    EXPECT_EQ(deleted.json(), parseJson(R"({"ok":true,"childrenReparented":2})"));
    for (const char* child : {"a", "b"}) {
        EXPECT_EQ(tags.getTag(QLatin1String(child))->parents, (QStringList{QStringLiteral("root"), QStringLiteral("Fresh")}))
            << child;
    }
    EXPECT_EQ(call(QStringLiteral("DELETE"), QStringLiteral("/tags/none")).status, 404);
}

TEST_F(AgentApiRestTest, RemindersShowLocalTimesWithMillisecondsAndKeepTheirFiles) {
    const QString note = create(R"({"title":"Dentist"})");
    const Reply made = call(QStringLiteral("POST"), QStringLiteral("/reminders"),
                            QStringLiteral(R"({"title":"<b></b> ","startAt":"2030-03-04T05:06:07","alertsBefore":[5,10.7],"linkedNoteId":"%1"})")
                                .arg(note)
                                .toUtf8());
    ASSERT_EQ(made.status, 201) << made.body.constData();
    EXPECT_EQ(made.json()["title"], "");
    const QString id = json::toQ(made.json()["id"].get<std::string>());

    struct Bad {
        const char* body;
        int status;
        const char* error;
    };
    for (const Bad& b : QList<Bad>{{"{}", 400, "startAt is required"},
                                   {R"({"startAt":"tomorrow"})", 400, "Invalid startAt format"},
                                   {R"({"startAt":5})", 400, "\"startAt\" must be a text"}}) {
        SCOPED_TRACE(b.body);
        const Reply r = call(QStringLiteral("POST"), QStringLiteral("/reminders"), b.body);
        EXPECT_EQ(r.status, b.status);
        EXPECT_EQ(r.json()["error"], b.error);
    }

    const Json listed = call(QStringLiteral("GET"), QStringLiteral("/reminders")).json();
    ASSERT_EQ(listed["count"], 1);
    const Json r = listed["reminders"][0];
    EXPECT_EQ(r["startAt"], "2030-03-04T05:06:07.000");
    EXPECT_FALSE(r.contains("endAt"));
    EXPECT_EQ(r["alertsBefore"], parseJson("[5,10]"));
    EXPECT_EQ(r["linkedNoteTitle"], "Dentist");
    EXPECT_EQ(r["createdMs"], r["updatedMs"]);
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "description", "startAt", "isAllDay", "alertsBefore", "linkedNoteId",
                                              "linkedNoteTitle", "status", "color", "createdMs", "updatedMs"}));

    const Reply changed = call(QStringLiteral("PATCH"), QStringLiteral("/reminders/") + id,
                               R"({"status":"completed","endAt":"2030-03-04T06:00:00.250Z","startAt":"nope"})");
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    const StandaloneReminder done = *ReminderStore::instance().get(id);
    EXPECT_EQ(done.status, ReminderStatus::completed);
    ASSERT_TRUE(done.completedMs.has_value());
    EXPECT_EQ(done.endMs, QDateTime(QDate(2030, 3, 4), QTime(6, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(done.startMs, QDateTime(QDate(2030, 3, 4), QTime(5, 6, 7)).toMSecsSinceEpoch()) << "an unparsable start is kept";
    call(QStringLiteral("PATCH"), QStringLiteral("/reminders/") + id, R"({"status":"active"})");
    EXPECT_EQ(ReminderStore::instance().get(id)->completedMs, done.completedMs);
    EXPECT_EQ(call(QStringLiteral("PATCH"), QStringLiteral("/reminders/none"), "{}").status, 404);

    // Reloaded from its sealed file, the reminder is the same.
    runSync(ReminderStore::instance().init(root, true));
    ASSERT_EQ(ReminderStore::instance().count(), 1);
    EXPECT_EQ(ReminderStore::instance().get(id)->toJson(), ReminderStore::instance().listAll()[0].toJson());
    EXPECT_EQ(ReminderStore::instance().get(id)->endMs, done.endMs);

    EXPECT_EQ(call(QStringLiteral("DELETE"), QStringLiteral("/reminders/") + id).json(), parseJson(R"({"ok":true})"));
    EXPECT_EQ(call(QStringLiteral("DELETE"), QStringLiteral("/reminders/") + id).status, 404);
    runSync(ReminderStore::instance().init(root, true));
    EXPECT_EQ(ReminderStore::instance().count(), 0);

    ReminderStore::instance().dispose();
    EXPECT_EQ(call(QStringLiteral("GET"), QStringLiteral("/reminders")).json(), parseJson(R"({"reminders":[],"count":0})"));
    EXPECT_EQ(call(QStringLiteral("POST"), QStringLiteral("/reminders"), R"({"startAt":"2030-01-01"})").status, 503);
}

TEST_F(AgentApiRestTest, UploadsUpToTenMebibytesUnderSafeNames) {
    const QString note = create(R"({"title":"Pictures"})");
    const QString route = QStringLiteral("/notes/%1/resources").arg(note);
    auto upload = [&](const QByteArray& bytes, const QString& extra) {
        const QByteArray body = "{\"data\":\"" + bytes.toBase64() + "\"" + extra.toUtf8() + "}";
        return call(QStringLiteral("POST"), route, body);
    };
    const QByteArray limit(int(AgentApiController::kMaxResourceBytes), 'x');
    const Reply full = upload(limit, QStringLiteral(R"(,"filename":"big file.bin")"));
    ASSERT_EQ(full.status, 201) << full.body.left(200).constData();
    EXPECT_EQ(full.json()["sizeBytes"], 10485760);
    EXPECT_EQ(full.json()["url"], "att://big%20file.bin");
    EXPECT_EQ(runSync(repo->attachments().readAttachment(note, QStringLiteral("big file.bin"))), limit);
    const Reply over = upload(limit + "y", QString());
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.json()["error"], "Resource too large (max 10MB)");

    const Reply generated = upload("png", QStringLiteral(R"(,"mime":"image/png")"));
    EXPECT_TRUE(QString::fromStdString(generated.json()["resourceId"].get<std::string>()).endsWith(QStringLiteral(".png")));
    const Reply parameter = upload("txt", QStringLiteral(R"(,"mime":"text/plain; charset=utf-8")"));
    EXPECT_TRUE(QString::fromStdString(parameter.json()["resourceId"].get<std::string>()).endsWith(QStringLiteral(".bin")));

    struct Name {
        const char* json;
        int status;
        const char* resourceId;
    };
    const QList<Name> names = {
        {R"("a/b\\c.png")", 201, "a_b_c.png"},
        {R"("../../escape")", 201, ".._.._escape"},
        {R"("..")", 400, nullptr},
        {R"("bad\u0007name")", 400, nullptr},
        {R"("line\nbreak")", 400, nullptr},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.json);
        const Reply r = upload("data", QStringLiteral(R"(,"filename":)") + QString::fromUtf8(n.json));
        EXPECT_EQ(r.status, n.status) << r.body.constData();
        if (n.resourceId) {
            EXPECT_EQ(r.json()["resourceId"], n.resourceId);
        }
    }
    EXPECT_EQ(call(QStringLiteral("POST"), route, R"({"data":""})").json()["error"], "data (base64) is required");
    EXPECT_EQ(call(QStringLiteral("POST"), route, R"({"data":"!!!"})").json()["error"], "Invalid base64 data");
    EXPECT_EQ(call(QStringLiteral("POST"), QStringLiteral("/notes/none/resources"), R"({"data":"aGk="})").status, 404);
}

}  // namespace agent_api_tags_reminders_test
