// search_notes, get_note_info, get_current_note, list_tags, get_sync_status:
// the derived search index, the tag store and the sync status, read only.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "core/derived/derived_service.h"
#include "core/sync/sync_status_service.h"
#include "core/tags/tag_service.h"
#include "utils/bilingual.h"

namespace tessik::detail_search_actions {

using action_defs::param;
using action_params::plural;

QCoro::Task<ActionResult> searchNotes(Json params, WorkspaceContext) {
    const QString query = action_params::textOr(params, "query");
    const qint64 limit = action_params::integer(params, "limit").value_or(10);
    if (query.isEmpty()) co_return ActionResult::failure(bilingual(QStringLiteral("Search query cannot be empty."), QStringLiteral("搜索内容不能为空。")));
    DerivedService& derived = DerivedService::instance();
    if (!derived.isInitialized()) {
        co_return ActionResult::failure(bilingual(QStringLiteral("Search index is still building. Please try again in a moment."),
                                                        QStringLiteral("搜索索引仍在建立，请稍后再试。")));
    }
    const QList<SearchResult> hits = derived.searchNotes(query, static_cast<int>(std::clamp<qint64>(limit, 0, 1 << 20)));
    Json notes = Json::array();
    for (const SearchResult& h : hits) {
        notes.push_back(Json{{"noteId", json::toStd(h.noteId)},
                             {"title", json::toStd(h.title)},
                             {"snippet", json::toStd(h.snippet.value_or(QString()))},
                             {"score", h.score}});
    }
    Json data = Json::object();
    data["query"] = json::toStd(query);
    data["count"] = hits.size();
    data["notes"] = std::move(notes);
    co_return ActionResult::ok(ActionResultType::noteList, std::move(data),
                               bilingual(QStringLiteral("Found %1 matching \"%2\".").arg(plural(hits.size(), "note"), query),
                                         QStringLiteral("找到 %1 篇与「%2」相关的笔记。").arg(hits.size()).arg(query)));
}

QCoro::Task<ActionResult> getNoteInfo(Json params, WorkspaceContext) {
    const QString noteId = action_params::textOr(params, "noteId");
    if (noteId.isEmpty()) co_return ActionResult::failure(QStringLiteral("noteId is required."));
    DerivedService& derived = DerivedService::instance();
    if (!derived.isInitialized()) co_return ActionResult::failure(bilingual(QStringLiteral("Service not ready."), QStringLiteral("服务尚未就绪。")));
    const std::optional<SearchIndexEntry> entry = derived.getSearchEntry(noteId);
    if (!entry) co_return ActionResult::failure(bilingual(QStringLiteral("Note not found: "), QStringLiteral("找不到笔记：")) + noteId);
    QString snippet = entry->plainText;
    if (snippet.size() > 200) snippet = snippet.left(200) + QStringLiteral("...");
    Json data = Json::object();
    data["noteId"] = json::toStd(noteId);
    data["title"] = json::toStd(entry->title);
    data["snippet"] = json::toStd(snippet);
    co_return ActionResult::ok(ActionResultType::simple, std::move(data), bilingual(QStringLiteral("Note: "), QStringLiteral("笔记：")) + entry->title);
}

QCoro::Task<ActionResult> getCurrentNote(Json, WorkspaceContext context) {
    if (!context.currentNoteId) {
        co_return ActionResult::ok(ActionResultType::simple, std::nullopt, bilingual(QStringLiteral("No note is currently open."), QStringLiteral("当前没有打开的笔记。")));
    }
    Json data = Json::object();
    data["noteId"] = json::toStd(*context.currentNoteId);
    data["title"] = json::toStd(context.currentNoteTitle.value_or(QStringLiteral("(untitled)")));
    data["hasSelection"] = context.selectedText && !context.selectedText->isEmpty();
    co_return ActionResult::ok(ActionResultType::simple, std::move(data),
                               bilingual(QStringLiteral("Current note: "), QStringLiteral("当前笔记：")) + context.currentNoteTitle.value_or(*context.currentNoteId));
}

QCoro::Task<ActionResult> listTags(Json, WorkspaceContext) {
    Json tags = Json::array();
    for (const TagNodePtr& node : TagServiceV2::instance().graph().nodes()) {
        tags.push_back(Json{{"tagId", json::toStd(node->tagId)},
                            {"name", json::toStd(node->name)},
                            {"parentIds", json::fromStringList(node->parents)}});
    }
    const qint64 n = static_cast<qint64>(tags.size());
    Json data = Json::object();
    data["count"] = n;
    data["tags"] = std::move(tags);
    co_return ActionResult::ok(ActionResultType::tagList, std::move(data), bilingual(plural(n, "tag") + QStringLiteral(" found."), QStringLiteral("找到 %1 个标签。").arg(n)));
}

// What the sync status dot shows, in words.
QString syncMessage(const SyncStatusState& s) {
    switch (s.status) {
    case SyncStatus::notConfigured:
        return bilingual(QStringLiteral("Sync is not configured."), QStringLiteral("尚未配置同步。"));
    case SyncStatus::disconnected:
        return bilingual(QStringLiteral("Sync is disconnected."), QStringLiteral("同步已断开。"));
    case SyncStatus::connecting:
        return bilingual(QStringLiteral("Connecting to the sync server."), QStringLiteral("正在连接同步服务器。"));
    case SyncStatus::syncing:
        return bilingual(QStringLiteral("Syncing (%1 to upload, %2 to download)."), QStringLiteral("正在同步（待上传 %1，待下载 %2）。"))
            .arg(s.pendingUploads)
            .arg(s.pendingDownloads);
    case SyncStatus::synced:
        return s.lastSyncAt ? bilingual(QStringLiteral("Last synced at %1."), QStringLiteral("上次同步于 %1。")).arg(s.lastSyncAt->toString(Qt::ISODate))
                            : bilingual(QStringLiteral("Synced."), QStringLiteral("已同步。"));
    case SyncStatus::conflict:
        return bilingual(QStringLiteral("Sync found %1.").arg(plural(s.conflictCount, "conflict")),
                         QStringLiteral("同步发现 %1 处冲突。").arg(s.conflictCount));
    case SyncStatus::error:
        return bilingual(QStringLiteral("Sync failed: "), QStringLiteral("同步失败：")) +
               s.errorMessage.value_or(bilingual(QStringLiteral("unknown error"), QStringLiteral("未知错误")));
    case SyncStatus::offline:
        return bilingual(QStringLiteral("Offline: sync waits for the network."), QStringLiteral("离线：同步将在联网后继续。"));
    }
    return bilingual(QStringLiteral("Never synced."), QStringLiteral("从未同步。"));
}

QCoro::Task<ActionResult> getSyncStatus(Json, WorkspaceContext) {
    const SyncStatusState& s = SyncStatusService::instance().current();
    Json data = Json::object();
    data["isSyncing"] = s.status == SyncStatus::syncing;
    data["conflictCount"] = s.conflictCount;
    co_return ActionResult::ok(ActionResultType::syncStatus, std::move(data), syncMessage(s));
}

ActionDefPtr make(QString name, QString description, ActionCategory category, QList<ActionParam> params,
                  ActionExecuteFn execute, bool mcp) {
    auto d = std::make_shared<ActionDef>();
    d->name = std::move(name);
    d->description = std::move(description);
    d->category = category;
    d->params = std::move(params);
    d->execute = std::move(execute);
    d->safety = ActionSafety::safe;
    d->mcpExposed = mcp;
    return d;
}

}  // namespace tessik::detail_search_actions

const ActionSet& searchActions() {
    using namespace tessik::detail_search_actions;
    static const ActionSet set = {
        make(QStringLiteral("search_notes"), QStringLiteral("Search notes by keyword. Returns matching notes with title and snippet."),
             ActionCategory::search,
             {param(QStringLiteral("query"), ActionParamType::string, true, QStringLiteral("Search query string")),
              [] {
                  ActionParam p = param(QStringLiteral("limit"), ActionParamType::int_, false,
                                        QStringLiteral("Maximum number of results (default 10)"));
                  p.defaultValue = 10;
                  return p;
              }()},
             searchNotes, false),
        make(QStringLiteral("get_note_info"), QStringLiteral("Get metadata for a specific note (title, tags, dates, word count)."),
             ActionCategory::search,
             {param(QStringLiteral("noteId"), ActionParamType::string, true, QStringLiteral("The note ID to look up"))},
             getNoteInfo, true),
        make(QStringLiteral("get_current_note"), QStringLiteral("Get info about the currently open note."),
             ActionCategory::search, {}, getCurrentNote, true),
        make(QStringLiteral("list_tags"), QStringLiteral("List all tags in the current vault with usage counts."),
             ActionCategory::tag, {}, listTags, false),
        make(QStringLiteral("get_sync_status"), QStringLiteral("Get current sync status (last sync time, conflicts)."),
             ActionCategory::sync, {}, getSyncStatus, true),
    };
    return set;
}
