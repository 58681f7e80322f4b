#include "core/actions/action_executor.h"

#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_passwords.h"
#include "utils/errors.h"

#include <QtCore/QRegularExpression>

namespace tessik::detail_action_executor {

bool hasText(const std::optional<QString>& s) { return s && !s->isEmpty(); }

bool contextHas(const WorkspaceContext& c, const QString& field) {
    if (field == QLatin1String("selectedText")) return hasText(c.selectedText);
    if (field == QLatin1String("currentNoteId")) return hasText(c.currentNoteId);
    if (field == QLatin1String("currentNoteContent")) return hasText(c.currentNoteContent);
    return true;
}

QString textForm(const Json& v) {
    if (v.is_string()) return json::toQ(v.get<std::string>());
    return json::dumpString(v);
}

// Only parameters that name a file are checked for "..": a note body or a
// query may well hold ".." and a slash.
bool isPathLike(const QString& key) {
    return key == QLatin1String("path") || key.endsWith(QLatin1String("Path"));
}

bool defaultHasNotePassword(const QString& noteId) {
    try {
        return EncryptedRepo::to()->notePasswords().noteHasNp(noteId);
    } catch (...) {
        return false;
    }
}

}  // namespace tessik::detail_action_executor

QString actionErrorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& e) {
        return e.en();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

ActionSafety decorationRiskEvaluator(const Json& params, const WorkspaceContext&) {
    if (params.is_object()) {
        auto it = params.find("decorationIds");
        if (it != params.end() && it->is_array() && it->size() > 20) return ActionSafety::dangerous;
    }
    return ActionSafety::confirmation;
}

ActionExecutor::ActionExecutor(std::shared_ptr<ActionRegistry> registry, std::shared_ptr<AuditLogger> auditLogger)
    : registry_(std::move(registry)), auditLogger_(std::move(auditLogger)),
      hasNotePassword_(&tessik::detail_action_executor::defaultHasNotePassword) {}

QString ActionExecutor::sanitizeError(const QString& text) {
    static const QRegularExpression key(QStringLiteral("sk-[A-Za-z0-9]{20,}"));
    static const QRegularExpression windowsPath(QStringLiteral("[A-Z]:\\\\\\S*"));
    static const QRegularExpression macHome(QStringLiteral("/Users/\\S*"));
    QString out = text;
    out.replace(key, QStringLiteral("<redacted>"));
    out.replace(windowsPath, QStringLiteral("<path>"));
    out.replace(macHome, QStringLiteral("<path>"));
    return out;
}

Json ActionExecutor::sanitizeParams(const Json& params) {
    Json out = Json::object();
    if (!params.is_object()) return out;
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.key() == "content" || it.key() == "markdown") continue;
        if (it.key() == "path" && it->is_string()) {
            const QString p = json::toQ(it->get<std::string>());
            const int cut = std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
            out[it.key()] = json::toStd(p.mid(cut + 1));
            continue;
        }
        out[it.key()] = it.value();
    }
    return out;
}

bool ActionExecutor::paramsMatch(const Json& approved, const Json& params) {
    using tessik::detail_action_executor::textForm;
    if (!approved.is_object() || !params.is_object()) return false;
    if (approved.size() != params.size()) return false;
    for (auto it = approved.begin(); it != approved.end(); ++it) {
        auto other = params.find(it.key());
        const QString theirs = other == params.end() ? QStringLiteral("null") : textForm(*other);
        if (textForm(it.value()) != theirs) return false;
    }
    return true;
}

std::optional<QString> ActionExecutor::validateParamSecurity(const Json& params) {
    if (!params.is_object()) return std::nullopt;
    for (auto it = params.begin(); it != params.end(); ++it) {
        const QString key = json::toQ(it.key());
        if (it->is_string()) {
            const QString v = json::toQ(it->get<std::string>());
            if (tessik::detail_action_executor::isPathLike(key) && v.contains(QLatin1String("..")) &&
                (v.contains(QLatin1Char('/')) || v.contains(QLatin1Char('\\')))) {
                return QStringLiteral("Invalid parameter \"%1\": path traversal not allowed.").arg(key);
            }
            if (v.contains(QChar(0))) return QStringLiteral("Invalid parameter \"%1\": null bytes not allowed.").arg(key);
            if (v.size() > kMaxTextLength) {
                return QStringLiteral("Parameter \"%1\" exceeds maximum length (%2).").arg(key).arg(kMaxTextLength);
            }
        } else if (it->is_array() && it->size() > static_cast<size_t>(kMaxListLength)) {
            return QStringLiteral("Parameter \"%1\" array too large (max %2).").arg(key).arg(kMaxListLength);
        }
    }
    return std::nullopt;
}

bool ActionExecutor::isNoteLocked(const QString& noteId, const WorkspaceContext& context) const {
    if (context.currentNoteId && context.currentNoteId->trimmed() == noteId) return false;
    try {
        return hasNotePassword_ && hasNotePassword_(noteId);
    } catch (...) {
        return false;
    }
}

ActionSafety ActionExecutor::evaluateRisk(const QString& name, const Json& params, const WorkspaceContext& context) const {
    const ActionDefPtr def = registry_->get(name);
    if (!def) return ActionSafety::dangerous;
    if (def->riskEvaluator) return def->riskEvaluator(params, context);
    return def->safety;
}

void ActionExecutor::audit(const QString& name, const Json& params, bool success, std::optional<QString> error) {
    if (!auditLogger_) return;
    AuditEntry e;
    e.action = name;
    e.params = sanitizeParams(params);
    e.success = success;
    e.timestamp = QDateTime::currentDateTime();
    e.error = std::move(error);
    auditLogger_->log(std::move(e));
}

QCoro::Task<ActionResult> ActionExecutor::execute(QString name, Json params, WorkspaceContext context) {
    if (!params.is_object()) params = Json::object();
    const ActionDefPtr def = registry_->get(name);
    if (!def) co_return ActionResult::failure(QStringLiteral("Unknown action: ") + name);
    for (const ActionParam& p : def->params) {
        if (p.required && !params.contains(json::toStd(p.name))) {
            co_return ActionResult::failure(QStringLiteral("Missing required parameter: ") + p.name);
        }
    }
    if (std::optional<QString> refused = validateParamSecurity(params)) co_return ActionResult::failure(*refused);
    for (const QString& field : def->requiredContext) {
        if (!tessik::detail_action_executor::contextHas(context, field)) {
            co_return ActionResult::failure(QStringLiteral("Missing required context: ") + field);
        }
    }
    if (evaluateRisk(name, params, context) == ActionSafety::dangerous) {
        auto approved = approvedParams_.find(name);
        if (approved == approvedParams_.end() || !paramsMatch(*approved, params)) {
            co_return ActionResult::failure(QStringLiteral("Dangerous action params must match approved preview."));
        }
        approvedParams_.erase(approved);
    }
    if (auto it = params.find("noteId"); it != params.end() && it->is_string()) {
        if (isNoteLocked(json::toQ(it->get<std::string>()), context)) {
            co_return ActionResult::failure(QStringLiteral("Note is locked. Please unlock first."));
        }
    }

    std::exception_ptr failure;
    ActionResult result;
    try {
        result = co_await def->execute(params, context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = sanitizeError(actionErrorText(failure));
        audit(name, params, false, text);
        co_return ActionResult::failure(QStringLiteral("Action failed: ") + text);
    }
    if (result.success && result.undoPayload && def->undoHandler) {
        undoStack_.append(*result.undoPayload);
        if (undoStack_.size() > kMaxUndo) undoStack_.removeFirst();
    }
    audit(name, params, result.success, std::nullopt);
    co_return result;
}

QCoro::Task<std::optional<ActionPreview>> ActionExecutor::dryRun(QString name, Json params, WorkspaceContext context) {
    const ActionDefPtr def = registry_->get(name);
    if (!def || !def->preview) co_return std::nullopt;
    ActionPreview preview = co_await def->preview(std::move(params), std::move(context));
    co_return preview;
}

QCoro::Task<bool> ActionExecutor::undoLastAction() {
    if (undoStack_.isEmpty()) co_return false;
    UndoPayload payload = undoStack_.takeLast();
    const ActionDefPtr def = registry_->get(payload.actionName);
    if (!def || !def->undoHandler) co_return false;
    co_await def->undoHandler(std::move(payload));
    co_return true;
}
