#pragma once
// The vocabulary shared by the chat agent and the MCP endpoint: an action's
// definition with its typed parameters, its safety, the result of a run, the
// preview shown before approval and the record kept for undo, with the JSON
// forms sent to and read back from a language model.
#include "core/actions/workspace_context.h"
#include "core/ai/ai_provider.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

enum class ActionParamType { string, int_, double_, bool_, stringArray, enum_, object };
enum class ActionCategory { note, editor, search, navigate, tag, export_, sync, general };
enum class ActionSafety { safe, confirmation, dangerous };
enum class ActionMcpPermission { read, create, modify, delete_, none };
enum class ActionResultType {
    simple,
    noteList,
    noteCreated,
    exported,
    tagList,
    jobStarted,
    batchResult,
    editorAction,
    syncStatus
};

QString actionResultTypeName(ActionResultType type);

struct ActionParam {
    QString name;
    ActionParamType type = ActionParamType::string;
    QString description;
    bool required = false;
    std::optional<QStringList> enumValues;
    std::optional<Json> defaultValue;
    std::optional<Json> objectSchema;  // merged into the schema of an object parameter

    // The JSON-schema fragment, keys in a fixed order.
    Json toJsonSchema() const;
};

struct UndoPayload {
    QString actionName;
    Json params = Json::object();
    Json snapshot = Json::object();
};

struct ActionResult {
    bool success = false;
    ActionResultType resultType = ActionResultType::simple;
    std::optional<Json> data;  // an object
    std::optional<QString> message;
    std::optional<UndoPayload> undoPayload;
    // A text not yet applied, in pieces (the propose mode of the selection actions).
    std::optional<AiTextStream> proposalStream;

    // {"success", "resultType", "data"?, "message"?}; undo and stream stay behind.
    Json toJson() const;
    static ActionResult fromJson(const Json& j);

    static ActionResult failure(QString message);
    static ActionResult ok(ActionResultType type, std::optional<Json> data, std::optional<QString> message);
};

struct ActionPreview {
    QString text;
};

using ActionExecuteFn = std::function<QCoro::Task<ActionResult>(Json params, WorkspaceContext context)>;
using ActionRiskFn = std::function<ActionSafety(const Json& params, const WorkspaceContext& context)>;
using ActionUndoFn = std::function<QCoro::Task<void>(UndoPayload payload)>;
using ActionPreviewFn = std::function<QCoro::Task<ActionPreview>(Json params, WorkspaceContext context)>;

struct ActionDef {
    QString name;
    QString description;
    ActionCategory category = ActionCategory::general;
    QList<ActionParam> params;
    ActionExecuteFn execute;
    ActionSafety safety = ActionSafety::safe;
    ActionRiskFn riskEvaluator;
    ActionUndoFn undoHandler;
    ActionPreviewFn preview;
    QStringList requiredContext;
    bool mcpExposed = false;
    std::optional<ActionMcpPermission> mcpPermission;
    std::optional<Json> inputSchema;

    // {"type": "function", "function": {"name", "description", "parameters"}}
    Json toJsonSchema() const;
};

// Definitions are built once per set and shared for the life of the process.
using ActionDefPtr = std::shared_ptr<const ActionDef>;
using ActionSet = QList<ActionDefPtr>;
