#pragma once
// Runs one call of an action: checks it (known name, required parameters,
// unsafe values, required context), enforces the approval of dangerous
// calls, refuses notes locked by a note password, runs it, keeps what undo
// needs and writes an audit record. Every refusal is a failed ActionResult,
// so the caller hands it to the model like any other result.
#include "core/actions/action_model.h"
#include "core/actions/action_registry.h"
#include "core/actions/audit_logger.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class ActionExecutor {
public:
    static constexpr int kMaxUndo = 20;
    static constexpr int kMaxTextLength = 1000000;
    static constexpr int kMaxListLength = 500;

    // Whether a note has a note password; the open vault's index by default.
    using NotePasswordProbe = std::function<bool(const QString& noteId)>;

    explicit ActionExecutor(std::shared_ptr<ActionRegistry> registry, std::shared_ptr<AuditLogger> auditLogger = nullptr);

    QCoro::Task<ActionResult> execute(QString name, Json params, WorkspaceContext context);
    ActionSafety evaluateRisk(const QString& name, const Json& params, const WorkspaceContext& context) const;
    QCoro::Task<std::optional<ActionPreview>> dryRun(QString name, Json params, WorkspaceContext context);
    QCoro::Task<bool> undoLastAction();
    bool canUndo() const { return !undoStack_.isEmpty(); }

    // The user approved a dangerous call with exactly these parameters; one
    // approval allows one run and replaces an earlier one of the same name.
    void approve(const QString& name, Json params) { approvedParams_.insert(name, std::move(params)); }
    // The agent turn is over: an approval whose call never came must not
    // allow a later one.
    void endTurn() { approvedParams_.clear(); }
    bool hasApproval(const QString& name) const { return approvedParams_.contains(name); }

    const QList<UndoPayload>& undoStack() const { return undoStack_; }
    std::shared_ptr<AuditLogger> auditLogger() const { return auditLogger_; }
    std::shared_ptr<ActionRegistry> registry() const { return registry_; }
    void setNotePasswordProbe(NotePasswordProbe probe) { hasNotePassword_ = std::move(probe); }

    // Keys, Windows paths and home folders masked in an error text.
    static QString sanitizeError(const QString& text);
    // The parameters as audited: no "content" or "markdown", a "path" cut to its last segment.
    static Json sanitizeParams(const Json& params);
    // The number 5 and the text "5" match: values compare by their text form.
    static bool paramsMatch(const Json& approved, const Json& params);
    // The first offending parameter's message, or none.
    static std::optional<QString> validateParamSecurity(const Json& params);
    // A note with a note password is locked unless it is the one open in the editor.
    bool isNoteLocked(const QString& noteId, const WorkspaceContext& context) const;

private:
    void audit(const QString& name, const Json& params, bool success, std::optional<QString> error);

    std::shared_ptr<ActionRegistry> registry_;
    std::shared_ptr<AuditLogger> auditLogger_;
    QList<UndoPayload> undoStack_;
    QHash<QString, Json> approvedParams_;
    NotePasswordProbe hasNotePassword_;
};

// Dangerous when "decorationIds" lists more than 20 ids.
ActionSafety decorationRiskEvaluator(const Json& params, const WorkspaceContext& context);

// The text of a caught failure as actions report it (English).
QString actionErrorText(const std::exception_ptr& failure);
