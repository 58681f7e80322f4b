// export_note and import_notes hand their work to the home page through the
// context's callbacks and report the outcome.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_executor.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "utils/bilingual.h"

namespace tessik::detail_export_actions {

using action_defs::param;

QCoro::Task<ActionResult> exportNote(Json params, WorkspaceContext context) {
    QString noteId = action_params::textOr(params, "noteId");
    const QString format = action_params::textOr(params, "format", QStringLiteral("pdf"));
    if (noteId == QLatin1String("current")) noteId = context.currentNoteId.value_or(QString());
    if (noteId.isEmpty()) co_return ActionResult::failure(QStringLiteral("No note specified and no note is currently open."));
    if (!context.callbacks.exportNote) {
        co_return ActionResult::failure(QStringLiteral("Export not available. Use the export button in the toolbar."));
    }
    std::optional<QString> path;
    std::exception_ptr failure;
    try {
        path = co_await context.callbacks.exportNote(noteId, format);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return ActionResult::failure(QStringLiteral("Export failed: ") + actionErrorText(failure));
    if (!path || path->isEmpty()) co_return ActionResult::failure(QStringLiteral("Export was cancelled or failed."));
    Json data = Json::object();
    data["noteId"] = json::toStd(noteId);
    data["format"] = json::toStd(format);
    data["path"] = json::toStd(*path);
    co_return ActionResult::ok(ActionResultType::exported, std::move(data),
                               QStringLiteral("Exported as %1: %2").arg(format.toUpper(), *path));
}

QString exportPreview(const Json& params, const WorkspaceContext& context) {
    QString name = action_params::textOr(params, "noteId");
    if (name == QLatin1String("current")) name = context.currentNoteTitle.value_or(QStringLiteral("current note"));
    const QString format = action_params::textOr(params, "format", QStringLiteral("pdf")).toUpper();
    return bilingual(QStringLiteral("Export \"%1\" as %2 to Downloads folder.").arg(name, format),
                     QStringLiteral("将「%1」导出为 %2 到下载文件夹。").arg(name, format));
}

QCoro::Task<ActionResult> importNotes(Json params, WorkspaceContext context) {
    const QString filePath = action_params::textOr(params, "filePath");
    if (filePath.isEmpty()) co_return ActionResult::failure(QStringLiteral("filePath is required."));
    if (!context.callbacks.importNotes) {
        co_return ActionResult::failure(QStringLiteral("Import not available. Use File → Import in the menu."));
    }
    int count = 0;
    std::exception_ptr failure;
    try {
        count = co_await context.callbacks.importNotes(filePath);
        if (context.callbacks.refreshLibrary) co_await context.callbacks.refreshLibrary();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return ActionResult::failure(QStringLiteral("Import failed: ") + actionErrorText(failure));
    Json data = Json::object();
    data["filePath"] = json::toStd(filePath);
    data["importedCount"] = count;
    co_return ActionResult::ok(ActionResultType::simple, std::move(data),
                               QStringLiteral("Imported %1.").arg(action_params::plural(count, QStringLiteral("note"))));
}

// The whole path: a harmless file name could hide a key file in another folder.
QString importPreview(const Json& params, const WorkspaceContext&) {
    const QString path = action_params::textOr(params, "filePath");
    return bilingual(QStringLiteral("Import notes from \"%1\".").arg(path), QStringLiteral("从「%1」导入笔记。").arg(path));
}

}  // namespace tessik::detail_export_actions

const ActionSet& exportActions() {
    using namespace tessik::detail_export_actions;
    static const ActionSet set = [] {
        auto exp = std::make_shared<ActionDef>();
        exp->name = QStringLiteral("export_note");
        exp->description = QStringLiteral("Export a note to PDF, DOCX, HTML, or Markdown format. Saves to Downloads folder.");
        exp->category = ActionCategory::export_;
        exp->params = {param(QStringLiteral("noteId"), ActionParamType::string, true,
                             QStringLiteral("The note ID to export (use \"current\" for the current note)")),
                       action_defs::enumParam(QStringLiteral("format"), true, QStringLiteral("Export format"),
                                              {"pdf", "docx", "html", "markdown"})};
        exp->execute = exportNote;
        exp->safety = ActionSafety::confirmation;
        exp->preview = action_defs::previewOf(exportPreview);

        auto imp = std::make_shared<ActionDef>();
        imp->name = QStringLiteral("import_notes");
        imp->description = QStringLiteral("Import notes from a file (Markdown, DOCX, PDF, HTML, or .qvn package).");
        imp->category = ActionCategory::note;
        imp->params = {param(QStringLiteral("filePath"), ActionParamType::string, true, QStringLiteral("Path to the file to import"))};
        imp->execute = importNotes;
        imp->safety = ActionSafety::confirmation;
        imp->preview = action_defs::previewOf(importPreview);
        return ActionSet{exp, imp};
    }();
    return set;
}
