// create_note, insert_at_cursor and set_note_title; navigate_to_note is in
// navigate_actions.cpp. The editor actions only call into the open editor.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_executor.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"

namespace tessik::detail_note_actions {

using action_defs::param;

QCoro::Task<ActionResult> createNote(Json params, WorkspaceContext context) {
    const QString title = action_params::textOr(params, "title", QStringLiteral("Untitled"));
    const std::optional<QString> content = action_params::text(params, "content");
    const std::optional<QStringList> tags = action_params::textList(params, "tags");
    QString id;
    std::exception_ptr failure;
    try {
        NoteService::ApiCreateOptions options;
        options.content = content.value_or(QString());
        const Json made = co_await NoteService::instance().apiCreateNote(tags, title, std::move(options));
        id = json::str(made, "id");
        if (context.callbacks.refreshLibrary) co_await context.callbacks.refreshLibrary();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return ActionResult::failure(bilingual(QStringLiteral("Failed to create note: "), QStringLiteral("新建笔记失败：")) +
                                                   actionErrorText(failure));
    Json data = Json::object();
    data["noteId"] = json::toStd(id);
    data["title"] = json::toStd(title);
    ActionResult r = ActionResult::ok(ActionResultType::noteCreated, std::move(data), bilingual(QStringLiteral("Created note: "), QStringLiteral("已新建笔记：")) + title);
    r.undoPayload = UndoPayload{QStringLiteral("create_note"), params, Json{{"createdNoteId", json::toStd(id)}}};
    co_return r;
}

// The note goes to the trash, where the user can still restore it.
QCoro::Task<void> undoCreateNote(UndoPayload payload) {
    const QString id = json::str(payload.snapshot, "createdNoteId");
    if (id.isEmpty()) co_return;
    co_await NoteService::instance().apiDeleteNote(id);
}

QString createPreview(const Json& params, const WorkspaceContext&) {
    const QString title = action_params::textOr(params, "title", QStringLiteral("Untitled"));
    const QStringList tags = action_params::textList(params, "tags").value_or(QStringList());
    const QString joined = tags.join(QStringLiteral(", "));
    return bilingual(QStringLiteral("Create a new note titled \"%1\"%2.")
                         .arg(title, tags.isEmpty() ? QString() : QStringLiteral(" with tags: ") + joined),
                     QStringLiteral("创建新笔记「%1」%2。").arg(title, tags.isEmpty() ? QString() : QStringLiteral("，标签: ") + joined));
}

QCoro::Task<ActionResult> insertAtCursor(Json params, WorkspaceContext context) {
    const QString markdown = action_params::textOr(params, "markdown");
    if (markdown.isEmpty()) co_return ActionResult::failure(bilingual(QStringLiteral("No content to insert."), QStringLiteral("没有可插入的内容。")));
    if (!context.callbacks.insertAtCursor) co_return ActionResult::failure(
        bilingual(QStringLiteral("Editor not available for insertion."), QStringLiteral("编辑器不可用，无法插入。")));
    context.callbacks.insertAtCursor(markdown);
    if (context.callbacks.saveDocument) context.callbacks.saveDocument();
    Json data = Json::object();
    data["action"] = "insert";
    data["length"] = markdown.size();
    data["noteId"] = json::toStd(context.currentNoteId.value_or(QString()));
    co_return ActionResult::ok(ActionResultType::editorAction, std::move(data),
                               bilingual(QStringLiteral("Inserted %1 characters at cursor."), QStringLiteral("已在光标处插入 %1 个字符。")).arg(markdown.size()));
}

QString insertPreview(const Json& params, const WorkspaceContext& context) {
    QString markdown = action_params::textOr(params, "markdown");
    if (markdown.size() > 100) markdown = markdown.left(100) + QStringLiteral("...");
    return bilingual(QStringLiteral("Insert text at cursor: \"%1\"").arg(markdown),
                     QStringLiteral("在「%1」光标处插入文本。").arg(context.currentNoteTitle.value_or(QStringLiteral("当前笔记"))));
}

QCoro::Task<ActionResult> setNoteTitle(Json params, WorkspaceContext context) {
    const QString title = action_params::textOr(params, "title").trimmed();
    if (title.isEmpty()) co_return ActionResult::failure(bilingual(QStringLiteral("Title cannot be empty."), QStringLiteral("标题不能为空。")));
    if (!context.callbacks.setNoteTitle) co_return ActionResult::failure(
        bilingual(QStringLiteral("Editor not available for title change."), QStringLiteral("编辑器不可用，无法修改标题。")));
    context.callbacks.setNoteTitle(title);
    Json data = Json::object();
    data["noteId"] = json::toStd(context.currentNoteId.value_or(QString()));
    data["oldTitle"] = json::toStd(context.currentNoteTitle.value_or(QString()));
    data["newTitle"] = json::toStd(title);
    co_return ActionResult::ok(ActionResultType::simple, std::move(data), bilingual(QStringLiteral("Renamed note to \"%1\"."), QStringLiteral("已将笔记重命名为「%1」。")).arg(title));
}

QString titlePreview(const Json& params, const WorkspaceContext& context) {
    const QString title = action_params::textOr(params, "title");
    return bilingual(QStringLiteral("Rename note from \"%1\" to \"%2\".")
                         .arg(context.currentNoteTitle.value_or(QStringLiteral("(untitled)")), title),
                     QStringLiteral("将笔记「%1」重命名为「%2」。").arg(context.currentNoteTitle.value_or(QStringLiteral("(无标题)")), title));
}

}  // namespace tessik::detail_note_actions

const ActionSet& noteActions() {
    using namespace tessik::detail_note_actions;
    static const ActionSet set = [] {
        auto create = std::make_shared<ActionDef>();
        create->name = QStringLiteral("create_note");
        create->description = QStringLiteral("Create a new note with optional title, content, and tags.");
        create->category = ActionCategory::note;
        create->params = {param(QStringLiteral("title"), ActionParamType::string, true, QStringLiteral("Note title")),
                          param(QStringLiteral("content"), ActionParamType::string, false, QStringLiteral("Note content in Markdown format")),
                          param(QStringLiteral("tags"), ActionParamType::stringArray, false, QStringLiteral("List of tag names to assign"))};
        create->execute = createNote;
        create->safety = ActionSafety::confirmation;
        create->undoHandler = undoCreateNote;
        create->preview = action_defs::previewOf(createPreview);

        auto insert = std::make_shared<ActionDef>();
        insert->name = QStringLiteral("insert_at_cursor");
        insert->description = QStringLiteral("Insert Markdown content at the current cursor position in the editor.");
        insert->category = ActionCategory::editor;
        insert->params = {param(QStringLiteral("markdown"), ActionParamType::string, true, QStringLiteral("Markdown content to insert"))};
        insert->execute = insertAtCursor;
        insert->safety = ActionSafety::confirmation;
        insert->preview = action_defs::previewOf(insertPreview);
        insert->requiredContext = {QStringLiteral("currentNoteId")};

        auto title = std::make_shared<ActionDef>();
        title->name = QStringLiteral("set_note_title");
        title->description = QStringLiteral("Set or rename the title of the currently open note.");
        title->category = ActionCategory::editor;
        title->params = {param(QStringLiteral("title"), ActionParamType::string, true, QStringLiteral("The new title for the note"))};
        title->execute = setNoteTitle;
        title->safety = ActionSafety::confirmation;
        title->preview = action_defs::previewOf(titlePreview);
        title->requiredContext = {QStringLiteral("currentNoteId")};
        return ActionSet{create, insert, title};
    }();
    return set;
}
