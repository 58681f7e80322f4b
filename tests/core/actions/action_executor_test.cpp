#include "core/actions/action_executor.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_note_passwords.h"
#include "support/coro.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace action_executor_test {

struct Calls {
    int runs = 0;
    int undos = 0;
    Json lastParams;
};

ActionDefPtr makeDef(Calls& calls, const QString& name, ActionSafety safety = ActionSafety::safe,
                     QStringList requiredContext = {}, bool undoable = false) {
    auto def = std::make_shared<ActionDef>();
    def->name = name;
    def->safety = safety;
    def->requiredContext = std::move(requiredContext);
    ActionParam text;
    text.name = QStringLiteral("text");
    text.required = true;
    ActionParam count;
    count.name = QStringLiteral("count");
    count.type = ActionParamType::int_;
    def->params = {text, count};
    Calls* c = &calls;
    def->execute = [c, name](Json params, WorkspaceContext) -> QCoro::Task<ActionResult> {
        ++c->runs;
        c->lastParams = params;
        if (params["text"].is_string() && params["text"] == "throw") throw StateError(QStringLiteral("bad key sk-abcdefghijklmnopqrstuvwx in /Users/me/x.txt now"));
        ActionResult r = ActionResult::ok(ActionResultType::simple, std::nullopt, QStringLiteral("ran"));
        r.undoPayload = UndoPayload{name, params, Json{{"n", c->runs}}};
        co_return r;
    };
    if (undoable) {
        def->undoHandler = [c](UndoPayload) -> QCoro::Task<void> {
            ++c->undos;
            co_return;
        };
    }
    return def;
}

class ActionExecutorTest : public ::testing::Test {
protected:
    ActionExecutorTest() {
        registry->registerAll({makeDef(calls, "plain"), makeDef(calls, "undoable", ActionSafety::confirmation, {}, true),
                               makeDef(calls, "needsSelection", ActionSafety::safe, {"selectedText", "other"}),
                               makeDef(calls, "risky", ActionSafety::dangerous)});
        auto deco = std::const_pointer_cast<ActionDef>(makeDef(calls, "decoration.remove", ActionSafety::confirmation));
        deco->riskEvaluator = decorationRiskEvaluator;
        registry->registerAll({deco});
        executor.setNotePasswordProbe([](const QString&) { return false; });
    }
    ActionResult run(const QString& name, const char* params, WorkspaceContext ctx = {}) {
        return runSync(executor.execute(name, parseJson(params), std::move(ctx)));
    }

    Calls calls;
    std::shared_ptr<ActionRegistry> registry = std::make_shared<ActionRegistry>();
    std::shared_ptr<AuditLogger> audit = std::make_shared<AuditLogger>();
    ActionExecutor executor{registry, audit};
};

TEST_F(ActionExecutorTest, RefusalsComeInCheckOrderWithoutRunningOrAuditing) {
    WorkspaceContext withSelection;
    withSelection.selectedText = QStringLiteral("sel");
    WorkspaceContext emptySelection;
    emptySelection.selectedText = QString();
    const QString longText(ActionExecutor::kMaxTextLength + 1, QLatin1Char('a'));
    Json bigList = Json::array();
    for (int i = 0; i < 501; ++i) bigList.push_back(i);

    struct Case {
        QString name;
        Json params;
        WorkspaceContext ctx;
        QString message;
    };
    const QList<Case> cases = {
        {"missing", parseJson(R"({"text":"x"})"), {}, "Unknown action: missing"},
        {"plain", parseJson(R"({"count":1})"), {}, "Missing required parameter: text"},
        // Security runs before the context check: both fail here.
        {"needsSelection", parseJson(R"({"text":"a\u0000b"})"), {}, "Invalid parameter \"text\": null bytes not allowed."},
        {"plain", Json{{"text", json::toStd(longText)}}, {}, "Parameter \"text\" exceeds maximum length (1000000)."},
        {"plain", Json{{"text", "x"}, {"ids", bigList}}, {}, "Parameter \"ids\" array too large (max 500)."},
        {"plain", parseJson(R"({"text":"x","filePath":"../../etc/passwd"})"), {},
         "Invalid parameter \"filePath\": path traversal not allowed."},
        {"plain", parseJson(R"({"text":"x","path":"a\\..\\b"})"), {}, "Invalid parameter \"path\": path traversal not allowed."},
        {"needsSelection", parseJson(R"({"text":"x"})"), emptySelection, "Missing required context: selectedText"},
        {"risky", parseJson(R"({"text":"x"})"), {}, "Dangerous action params must match approved preview."},
    };
    for (const Case& c : cases) {
        const ActionResult r = runSync(executor.execute(c.name, c.params, c.ctx));
        EXPECT_FALSE(r.success) << qPrintable(c.message);
        EXPECT_EQ(r.resultType, ActionResultType::simple);
        EXPECT_EQ(r.message.value_or(QString()), c.message);
    }
    EXPECT_EQ(calls.runs, 0);
    EXPECT_TRUE(audit->entries().isEmpty());

    // A body or query with ".." and a slash is no path; a null value counts as present.
    EXPECT_TRUE(run("plain", R"({"text":"see ../notes/a and ..\\b","extra":1})").success);
    EXPECT_TRUE(run("plain", R"({"text":null})").success);
    EXPECT_TRUE(runSync(executor.execute("needsSelection", parseJson(R"({"text":"x"})"), withSelection)).success);
    EXPECT_EQ(calls.runs, 3);
}

TEST_F(ActionExecutorTest, ApprovalsMatchByTextFormAndAllowOneRun) {
    executor.approve("risky", parseJson(R"({"text":"x","count":5})"));
    EXPECT_FALSE(run("risky", R"({"text":"x","count":6})").success);
    EXPECT_TRUE(executor.hasApproval("risky")) << "a mismatch keeps the approval";
    EXPECT_FALSE(run("risky", R"({"text":"x"})").success) << "a different number of keys";
    EXPECT_TRUE(run("risky", R"({"text":"x","count":"5"})").success) << "5 and \"5\" match";
    EXPECT_FALSE(executor.hasApproval("risky"));
    EXPECT_EQ(run("risky", R"({"text":"x","count":"5"})").message.value_or(QString()),
              "Dangerous action params must match approved preview.");

    executor.approve("risky", parseJson(R"({"text":"x"})"));
    executor.endTurn();
    EXPECT_FALSE(run("risky", R"({"text":"x"})").success) << "approvals end with the agent turn";

    Json ids = Json::array();
    for (int i = 0; i < 20; ++i) ids.push_back("d" + std::to_string(i));
    Json twenty = Json{{"text", "x"}, {"decorationIds", ids}};
    EXPECT_EQ(executor.evaluateRisk("decoration.remove", twenty, {}), ActionSafety::confirmation);
    ids.push_back("d20");
    Json twentyOne = Json{{"text", "x"}, {"decorationIds", ids}};
    EXPECT_EQ(executor.evaluateRisk("decoration.remove", twentyOne, {}), ActionSafety::dangerous);
    EXPECT_EQ(executor.evaluateRisk("nothing", twenty, {}), ActionSafety::dangerous);
    EXPECT_FALSE(runSync(executor.execute("decoration.remove", twentyOne, {})).success);
    executor.approve("decoration.remove", twentyOne);
    EXPECT_TRUE(runSync(executor.execute("decoration.remove", twentyOne, {})).success);
    EXPECT_FALSE(runSync(executor.execute("decoration.remove", twentyOne, {})).success);
}

TEST_F(ActionExecutorTest, UndoStackKeepsTheNewestTwentySuccessfulRuns) {
    EXPECT_FALSE(runSync(executor.undoLastAction()));
    run("plain", R"({"text":"x"})");
    EXPECT_FALSE(executor.canUndo()) << "no undo handler, nothing kept";
    for (int i = 0; i < 21; ++i) run("undoable", R"({"text":"x"})");
    run("undoable", R"({"text":"throw"})");
    ASSERT_EQ(executor.undoStack().size(), 20);
    EXPECT_EQ(executor.undoStack().first().snapshot["n"], 3) << "the first undoable run was dropped";
    EXPECT_EQ(executor.undoStack().last().snapshot["n"], 22);
    EXPECT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_EQ(calls.undos, 1);
    EXPECT_EQ(executor.undoStack().size(), 19);
}

TEST_F(ActionExecutorTest, FailuresAreSanitisedAndEveryRunAudited) {
    const ActionResult r = run("plain", R"({"text":"throw","markdown":"secret","content":"c","path":"/home/u/a.md"})");
    EXPECT_EQ(r.message.value_or(QString()), "Action failed: bad key <redacted> in <path> now");
    ASSERT_EQ(audit->entries().size(), 1);
    const Json entry = audit->entries().first().toJson();
    EXPECT_EQ(entry["params"], parseJson(R"({"text":"throw","path":"a.md"})"));
    EXPECT_EQ(entry["success"], false);
    EXPECT_EQ(entry["error"], "bad key <redacted> in <path> now");
    EXPECT_EQ(entry["source"], "ai_tool");
    EXPECT_EQ(ActionExecutor::sanitizeError(QStringLiteral("at C:\\Users\\me\\k.txt: no")), "at <path> no");

    for (int i = 0; i < AuditLogger::kMaxEntries; ++i) run("plain", R"({"text":"x"})");
    ASSERT_EQ(audit->entries().size(), AuditLogger::kMaxEntries);
    EXPECT_TRUE(audit->entries().first().success) << "the 1,001st record pushed out the first";
}

// A real vault: the lock follows the note's password, and the note open in the
// editor is the one that was unlocked to show it.
class ActionLockTest : public vault_test::VaultTest {};

TEST_F(ActionLockTest, ANotePasswordLocksEveryNoteButTheOpenOne) {
    auto repo = open(QStringLiteral("pw"));
    const QString locked = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("L"))).id;
    const QString open = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("O"))).id;
    runSync(repo->notePasswords().setNotePassword(locked, QStringLiteral("np")));

    Calls calls;
    auto registry = std::make_shared<ActionRegistry>();
    auto def = std::const_pointer_cast<ActionDef>(makeDef(calls, "read"));
    def->params.clear();
    registry->registerAll({def});
    ActionExecutor executor(registry);
    auto call = [&](const QString& noteId, std::optional<QString> current) {
        WorkspaceContext ctx;
        ctx.currentNoteId = std::move(current);
        return runSync(executor.execute("read", Json{{"noteId", json::toStd(noteId)}}, ctx));
    };
    EXPECT_EQ(call(locked, std::nullopt).message.value_or(QString()), "Note is locked. Please unlock first.");
    EXPECT_EQ(call(locked, open).message.value_or(QString()), "Note is locked. Please unlock first.");
    EXPECT_TRUE(call(locked, locked).success);
    EXPECT_TRUE(call(open, std::nullopt).success);
    EXPECT_TRUE(call(QStringLiteral("current"), std::nullopt).success);
    EXPECT_EQ(calls.runs, 3);
}

}  // namespace action_executor_test
