// The note routes over real HTTP: what each answers and what reaches the
// vault, the permission refusals, and the update fields listed only for what
// was stored.
#include "agent_api_rest_fixture.h"

#include "export/primary_json_markdown.h"
#include "support/json_text.h"

#include <QtCore/QDir>

namespace agent_api_notes_test {

using namespace agent_api_rest;

TEST_F(AgentApiRestTest, CreatedNoteIsListedReadAndStoredWithItsTags) {
    const Reply made = call(QStringLiteral("POST"), QStringLiteral("/notes"),
                            R"({"title":"  <b>Trip</b> plan ","content":"# Day one\n\nPack the **bags**","tags":["travel","<i>2026</i>"],"pinned":true})");
    ASSERT_EQ(made.status, 201) << made.body.constData();
    const Json m = made.json();
    EXPECT_EQ(m["title"], "Trip plan");
    EXPECT_EQ(m["kind"], "journal");
    EXPECT_EQ(m["tags"], parseJson(R"([{"id":"travel","name":"travel"},{"id":"2026","name":"2026"}])"));
    EXPECT_TRUE(m["createdMs"].is_number_integer());
    const QString id = json::toQ(m["id"].get<std::string>());
    EXPECT_EQ(rescans, 1) << "the library is rescanned before the answer";

    const Json doc = stored(id);
    ASSERT_EQ(doc["tags"]["assignments"].size(), 2u);
    EXPECT_EQ(doc["tags"]["assignments"][1]["tag_id"], "2026");
    EXPECT_EQ(doc["meta"]["pinned"], true);
    EXPECT_TRUE(repo->recordCopy(id)->pinned) << "the library lists from the record";
    EXPECT_EQ(texts(id), (QStringList{QStringLiteral("Day one"), QStringLiteral("Pack the bags")}));

    const Reply list = call(QStringLiteral("GET"), QStringLiteral("/notes"));
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.json()["count"], 1);
    const Json summary = list.json()["notes"][0];
    EXPECT_EQ(summary["id"], json::toStd(id));
    EXPECT_EQ(summary["tags"].size(), 2u);
    EXPECT_EQ(summary["pinned"], true);

    const Reply got = call(QStringLiteral("GET"), QStringLiteral("/notes/") + id);
    ASSERT_EQ(got.status, 200) << got.body.constData();
    const Json detail = got.json();
    EXPECT_TRUE(QString::fromStdString(detail["markdown"].get<std::string>()).contains(QStringLiteral("Pack the **bags**")))
        << detail["markdown"];
    EXPECT_EQ(detail["blocks"].size(), 2u);
    EXPECT_EQ(detail["pinned"], true);
    EXPECT_EQ(detail["dueDate"], nullptr);
    EXPECT_EQ(detail["isEditing"], false);
    EXPECT_FALSE(detail.contains("style_override"));
    EXPECT_EQ(call(QStringLiteral("GET"), QStringLiteral("/notes/nope")).status, 404);

    // With the derived entries of the new note in place, keyword search finds it.
    const Reply found = call(QStringLiteral("GET"), QStringLiteral("/search?q=bags"));
    ASSERT_EQ(found.status, 200);
    ASSERT_EQ(found.json()["count"], 1) << found.body.constData();
    EXPECT_EQ(found.json()["results"][0]["id"], json::toStd(id));
    EXPECT_EQ(call(QStringLiteral("GET"), QStringLiteral("/search?q=")).json(), parseJson(R"({"results":[],"count":0,"query":""})"));
}

TEST_F(AgentApiRestTest, CreationWithoutBodyAndClientMistakes) {
    const Reply empty = call(QStringLiteral("POST"), QStringLiteral("/notes"));
    ASSERT_EQ(empty.status, 201);
    EXPECT_EQ(empty.json()["kind"], "journal");
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$)"))
                    .match(QString::fromStdString(empty.json()["title"].get<std::string>()))
                    .hasMatch());

    struct Case {
        const char* body;
        int status;
        const char* error;
    };
    const QList<Case> cases = {
        {R"({"tags":"work"})", 400, "\"tags\" must be a list of texts"},
        {R"({"title":7})", 400, "\"title\" must be a text"},
        {R"({"pinned":"yes"})", 400, "\"pinned\" must be true or false"},
        {R"([1,2])", 400, "Request body must be a JSON object"},
        {"{not json", 400, "Request body is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Reply r = call(QStringLiteral("POST"), QStringLiteral("/notes"), c.body);
        EXPECT_EQ(r.status, c.status) << r.body.constData();
        EXPECT_EQ(r.json()["error"], c.error);
    }
    EXPECT_EQ(repo->allRecords().size(), 1u) << "no refused body made a note";
}

TEST_F(AgentApiRestTest, EachPermissionOffIsRefusedWithItsText) {
    const QString id = create(R"({"title":"Kept"})");
    struct Case {
        bool AppSettings::*flag;
        const char* method;
        QString path;
        const char* body;
        const char* error;
    };
    const QList<Case> cases = {
        {&AppSettings::aiAgentApiAllowRead, "GET", QStringLiteral("/notes"), nullptr, "Read permission denied"},
        {&AppSettings::aiAgentApiAllowRead, "GET", QStringLiteral("/notes/") + id, nullptr, "Read permission denied"},
        {&AppSettings::aiAgentApiAllowRead, "GET", QStringLiteral("/tags"), nullptr, "Read permission denied"},
        {&AppSettings::aiAgentApiAllowRead, "GET", QStringLiteral("/search?q=x"), nullptr, "Read permission denied"},
        {&AppSettings::aiAgentApiAllowCreate, "POST", QStringLiteral("/notes"), "{}", "Create permission denied"},
        {&AppSettings::aiAgentApiAllowCreate, "POST", QStringLiteral("/notes/") + id + QStringLiteral("/resources"),
         R"({"data":"aGk="})", "Create permission denied"},
        {&AppSettings::aiAgentApiAllowCreate, "POST", QStringLiteral("/reminders"), "{}", "Create permission denied"},
        {&AppSettings::aiAgentApiAllowModify, "PATCH", QStringLiteral("/notes/") + id, R"({"title":"x"})",
         "Modify permission denied"},
        {&AppSettings::aiAgentApiAllowModify, "POST", QStringLiteral("/links/resolve"), "{}", "Modify permission denied"},
        {&AppSettings::aiAgentApiAllowDelete, "DELETE", QStringLiteral("/notes/") + id, nullptr, "Delete permission denied"},
        {&AppSettings::aiAgentApiAllowDelete, "DELETE", QStringLiteral("/tags/x"), nullptr, "Delete permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path.toStdString());
        settings.*(c.flag) = false;
        const Reply r = c.body ? call(QString::fromLatin1(c.method), c.path, c.body) : call(QString::fromLatin1(c.method), c.path);
        settings.*(c.flag) = true;
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.json(), Json({{"error", c.error}}));
    }
    EXPECT_EQ(stored(id)["meta"]["title"], "Kept");
    EXPECT_EQ(repo->allRecords().size(), 1u);
}

TEST_F(AgentApiRestTest, UpdateListsExactlyWhatWasStored) {
    const QString id = create(R"({"title":"Base","content":"first","tags":["old"]})");
    struct Case {
        const char* body;
        const char* fields;
    };
    const QList<Case> cases = {
        {R"({"title":" <b>Renamed</b> "})", R"(["title"])"},
        {R"({"append":""})", "[]"},
        {R"({"append":"second"})", R"(["append"])"},
        {R"({"prepend":"zeroth"})", R"(["prepend"])"},
        {R"({"unknown":1,"title":null})", "[]"},
        {R"({"dueDate":"not a date"})", R"(["dueDate"])"},
        {R"({"style":{"bogus":1}})", R"(["styleOverride"])"},
        {R"({"fontFamily":"Serif","lineHeight":1.6})", R"(["styleOverride"])"},
        {R"({"addTags":["new"],"removeTags":["missing"]})", R"(["tags"])"},
        {R"({"pinned":true,"kind":"task","taskStatus":"doing"})", R"(["kind","pinned","taskStatus"])"},
        // A reminder is listed only when one was stored.
        {R"({"reminder":{"at":"soon"}})", "[]"},
        {R"({"reminder":{"at":"2030-01-02T03:04:05","recurring":"weekly"}})", R"(["reminder"])"},
        {R"({"reminder":null})", "[]"},
        {R"({"clearReminder":false})", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Reply r = call(QStringLiteral("PATCH"), QStringLiteral("/notes/") + id, c.body);
        ASSERT_EQ(r.status, 200) << r.body.constData();
        EXPECT_EQ(r.json(), Json({{"ok", true}, {"updatedFields", parseJson(c.fields)}}));
    }
    const Json doc = stored(id);
    EXPECT_EQ(doc["meta"]["title"], "Renamed");
    EXPECT_EQ(repo->recordCopy(id)->title, "Renamed");
    EXPECT_EQ(texts(id), (QStringList{QStringLiteral("zeroth"), QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(doc["meta"]["dueDateMs"], nullptr);
    EXPECT_EQ(doc["meta"]["style_override"], parseJson(R"({"font_family":"Serif","line_height":1.6})"));
    EXPECT_EQ(doc["tags"]["tag_ids"], parseJson(R"(["old","new"])"));
    EXPECT_EQ(repo->recordCopy(id)->tags, (QStringList{QStringLiteral("old"), QStringLiteral("new")}));
    EXPECT_EQ(doc["meta"]["kind"], "task");
    const QList<StandaloneReminder> reminders = ReminderStore::instance().listByLinkedNote(id);
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(reminders[0].recurringPattern, QStringLiteral("weekly"));
    EXPECT_EQ(reminders[0].alertsBefore, QList<int>{0});

    const Reply cleared = call(QStringLiteral("PATCH"), QStringLiteral("/notes/") + id, R"({"clearReminder":true})");
    EXPECT_EQ(cleared.json()["updatedFields"], parseJson(R"(["reminder"])"));
    EXPECT_TRUE(ReminderStore::instance().listByLinkedNote(id).isEmpty());

    const Reply none = call(QStringLiteral("PATCH"), QStringLiteral("/notes/") + id, R"({"tags":[]})");
    EXPECT_EQ(none.json()["updatedFields"], parseJson(R"(["tags"])"));
    EXPECT_EQ(stored(id)["tags"]["assignments"], Json::array());
}

TEST_F(AgentApiRestTest, UpdateRefusalsWriteNothing) {
    const QString id = create(R"({"title":"Base","content":"first"})");
    const Json before = stored(id);
    struct Case {
        const char* body;
        int status;
        const char* error;
    };
    const QList<Case> cases = {
        {R"({"content":"a","append":"b"})", 400, "content, append, prepend are mutually exclusive"},
        {R"({"tags":[],"addTags":["x"]})", 400, "tags and addTags/removeTags are mutually exclusive"},
        {R"({"title":"t","pinned":"yes"})", 400, "\"pinned\" must be true or false"},
        {R"({"lineHeight":"tall"})", 400, "\"lineHeight\" must be a number"},
        {R"({"reminder":"tomorrow"})", 400, "\"reminder\" must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Reply r = call(QStringLiteral("PATCH"), QStringLiteral("/notes/") + id, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.json()["error"], c.error);
    }
    EXPECT_EQ(stored(id), before);

    editing.insert(id);
    const Reply replace = call(QStringLiteral("PATCH"), QStringLiteral("/notes/") + id, R"({"content":"new"})");
    EXPECT_EQ(replace.status, 409);
    EXPECT_EQ(replace.json(), Json({{"error", "note_is_editing"}, {"noteId", json::toStd(id)}}));
    const Reply del = call(QStringLiteral("DELETE"), QStringLiteral("/notes/") + id);
    EXPECT_EQ(del.status, 409);
    EXPECT_EQ(stored(id), before);
    // Appending to an open note is allowed.
    EXPECT_EQ(call(QStringLiteral("PATCH"), QStringLiteral("/notes/") + id, R"({"append":"more"})").status, 200);
    editing.clear();

    const Reply gone = call(QStringLiteral("PATCH"), QStringLiteral("/notes/missing"), R"({"append":"x"})");
    EXPECT_EQ(gone.status, 500);
}

TEST_F(AgentApiRestTest, ATagListIsNotReportedForANoteWithoutAStoredDocument) {
    const QString id = create(R"({"title":"Lost","tags":["kept"]})");
    ASSERT_TRUE(QFile::remove(QDir(repo->layout().notesDir).filePath(id + QStringLiteral(".json.enc"))));
    const Reply r = call(QStringLiteral("PATCH"), QStringLiteral("/notes/") + id, R"({"tags":["other"],"title":"New"})");
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json()["updatedFields"], Json::array());
    EXPECT_EQ(listed.first()->tags(), QStringList{QStringLiteral("kept")}) << "not only in memory either";
    EXPECT_EQ(listed.first()->title(), QStringLiteral("Lost"));
}

TEST_F(AgentApiRestTest, DeleteMovesTheNoteToTheTrashAndOffTheList) {
    const QString id = create(R"({"title":"Old"})");
    ASSERT_EQ(listed.size(), 1);
    const Reply r = call(QStringLiteral("DELETE"), QStringLiteral("/notes/") + id);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json(), parseJson(R"({"ok":true,"trashed":true})"));
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(repo->layout().notesDir).filePath(id + QStringLiteral(".json.enc"))));
    const QList<AuditLogEntry> audit = controller->auditLog();
    ASSERT_FALSE(audit.isEmpty());
    EXPECT_EQ(audit.last().action, QStringLiteral("delete"));
    EXPECT_EQ(audit.last().noteId, id);
}

TEST_F(AgentApiRestTest, ALockedNoteIsServedOnlyLiveFromItsOpenEditor) {
    const QString id = create(R"({"title":"Secret","content":"stored words"})");
    listed.first()->meta().hasNp = true;
    QString live;
    controller.reset();
    AgentApiCallbacks callbacks;
    callbacks.getSettings = [this] { return settings; };
    callbacks.getNotes = [this] { return listed; };
    callbacks.isNoteEditing = [this](const QString& n) { return editing.contains(n); };
    callbacks.getLiveNoteContent = [&live](const QString&) -> std::optional<QString> { return live; };
    controller = std::make_unique<AgentApiController>(callbacks);
    controller->registerHandlers();

    EXPECT_EQ(call(QStringLiteral("GET"), QStringLiteral("/notes/") + id).json(), parseJson(R"({"error":"Note is locked"})"));
    editing.insert(id);
    EXPECT_EQ(call(QStringLiteral("GET"), QStringLiteral("/notes/") + id).status, 403) << "open, but nothing shown yet";
    live = QStringLiteral("unsaved words");
    const Reply r = call(QStringLiteral("GET"), QStringLiteral("/notes/") + id);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json()["markdown"], "unsaved words") << "never the stored text";
    EXPECT_EQ(r.json()["isEditing"], true);
}

// The note read serves the export's Markdown of the stored note, and its
// listed text when that conversion fails.
TEST_F(AgentApiRestTest, ANoteIsReadAsTheExportWritesItsMarkdown) {
    const QString id = create(R"({"title":"Trip","content":"- pack\n\nthen **go**"})");
    bool failing = false;
    controller.reset();
    AgentApiCallbacks callbacks;
    callbacks.getSettings = [this] { return settings; };
    callbacks.getNotes = [this] { return listed; };
    callbacks.renderNoteMarkdown = [&failing](QString noteId, Json primary, QString title, std::optional<qint64> created,
                                              std::optional<qint64> updated) -> QCoro::Task<QString> {
        if (failing) throw AppError(QStringLiteral("broken"));
        return renderPrimaryJsonToMarkdown(std::move(noteId), std::move(primary), std::move(title), created, updated);
    };
    controller = std::make_unique<AgentApiController>(callbacks);
    controller->registerHandlers();
    const Reply r = call(QStringLiteral("GET"), QStringLiteral("/notes/") + id);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.json()["markdown"], "- pack\n\nthen **go**\n");
    failing = true;
    const Reply stored = call(QStringLiteral("GET"), QStringLiteral("/notes/") + id);
    EXPECT_EQ(QString::fromStdString(stored.json()["markdown"].get<std::string>()), listed.first()->text());
}

TEST_F(AgentApiRestTest, SemanticSearchWithoutEmbeddingsEchoesTheQuery) {
    EXPECT_EQ(call(QStringLiteral("GET"), QStringLiteral("/search/semantic?q=")).json(),
              parseJson(R"({"results":[],"count":0,"query":""})"));
    EXPECT_EQ(call(QStringLiteral("GET"), QStringLiteral("/search/semantic?q=garden%20plans&limit=many")).json(),
              parseJson(R"({"results":[],"count":0,"query":"garden plans"})"));
}

}  // namespace agent_api_notes_test
