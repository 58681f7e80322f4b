// add_tag_to_note, remove_tag_from_note, suggest_tags and audit_tag_system.
// The note actions change the stored note and its index record through the
// note store's outside edit, so an open editor writes its pending typing
// first and reloads afterwards.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_executor.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "core/ai/ai_service.h"
#include "core/tags/tag_service.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/input_sanitizer.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tessik::detail_tag_actions {

using action_defs::param;

QString resolveNoteId(const QString& text, const WorkspaceContext& context) {
    static const QStringList currentWords = {"",     "current", "current_note", "currentnote", "current note",
                                             "this", "this_note", "active",     "active_note"};
    const QString t = text.trimmed();
    if (currentWords.contains(t.toLower())) return context.currentNoteId.value_or(QString());
    return t;
}

QString normalizeTagName(const QString& text) {
    static const QRegularExpression hashes(QStringLiteral("^#+\\s*"));
    QString t = text;
    t.remove(hashes);
    return InputSanitizer::sanitizeTagName(t);
}

int clampMaxTags(const Json& params) {
    int n = 5;
    auto it = params.find("maxTags");
    if (it == params.end() || it->is_null()) {
        n = 5;
    } else if (it->is_number_integer()) {
        n = static_cast<int>(std::clamp<qint64>(it->get<qint64>(), -1000, 1000));
    } else if (it->is_number()) {
        n = static_cast<int>(std::clamp(it->get<double>(), -1000.0, 1000.0));
    } else {
        bool ok = false;
        const int parsed = (it->is_string() ? json::toQ(it->get<std::string>()) : json::dumpString(*it)).toInt(&ok);
        n = ok ? parsed : 5;
    }
    return std::clamp(n, 1, 10);
}

QStringList tagIdsOf(const Json& tags) {
    QStringList ids;
    if (auto a = tags.find("assignments"); a != tags.end() && a->is_array() && !a->empty()) {
        for (const Json& e : *a) {
            const QString id = e.is_object() ? json::str(e, "tag_id") : QString();
            if (!id.isEmpty()) ids << id;
        }
        return ids;
    }
    if (auto t = tags.find("tag_ids"); t != tags.end() && t->is_array()) {
        for (const Json& e : *t) {
            if (e.is_string()) ids << json::toQ(e.get<std::string>());
        }
    }
    return ids;
}

// The live tag named exactly so, without making one.
std::optional<QString> findTagId(const QString& name) {
    for (const TagNodePtr& node : TagServiceV2::instance().graph().nodes()) {
        if (node->name == name) return node->tagId;
    }
    return std::nullopt;
}

// Adds and removes tag ids. Assignments of ids that stay keep what they
// held (an AI source, an unconfirmed state); new ids become confirmed user tags.
QCoro::Task<QStringList> modifyNoteTags(QString noteId, QStringList add, QStringList remove, QStringList* before = nullptr) {
    NoteService& notes = NoteService::instance();
    std::optional<Json> document = co_await notes.beginOutsideEdit(noteId);
    if (!document) throw StateError(QStringLiteral("Note not found: ") + noteId);
    Json tags = document->contains("tags") && (*document)["tags"].is_object() ? (*document)["tags"] : Json::object();
    QStringList ids = tagIdsOf(tags);
    if (before) *before = ids;
    const QString oldHash = TagsChangedEvent::hashOf(ids);
    QHash<QString, Json> kept;
    if (auto a = tags.find("assignments"); a != tags.end() && a->is_array()) {
        for (const Json& e : *a) {
            const QString id = e.is_object() ? json::str(e, "tag_id") : QString();
            if (!id.isEmpty() && !kept.contains(id)) kept.insert(id, e);
        }
    }
    for (const QString& id : add) {
        if (!ids.contains(id)) ids << id;
    }
    for (const QString& id : remove) ids.removeOne(id);

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Json assignments = Json::array();
    for (const QString& id : ids) {
        if (kept.contains(id)) {
            assignments.push_back(kept.value(id));
            continue;
        }
        assignments.push_back(Json{{"tag_id", json::toStd(id)},
                                   {"kind", "static"},
                                   {"source", "user"},
                                   {"confirmed", true},
                                   {"created_at", now}});
    }
    tags["assignments"] = std::move(assignments);
    // The store writes assignments only; an older flat list is kept in step.
    if (tags.contains("tag_ids")) tags["tag_ids"] = json::fromStringList(ids);
    (*document)["tags"] = std::move(tags);
    const QStringList finalIds = ids;
    std::function<void(IndexRecord&)> setRecordTags = [finalIds](IndexRecord& r) { r.tags = finalIds; };
    co_await notes.finishOutsideEdit(noteId, std::move(*document), std::move(setRecordTags));

    TagsChangedEvent event;
    event.noteId = noteId;
    event.oldHash = oldHash;
    event.newHash = TagsChangedEvent::hashOf(ids);
    event.timestamp = now;
    TagServiceV2::instance().notifyTagsChanged(event);
    co_return ids;
}

QCoro::Task<QStringList> readNoteTagIds(QString noteId) {
    QStringList ids;
    try {
        std::optional<Json> document = co_await EncryptedRepo::to()->readPrimaryJson(noteId);
        if (document && document->contains("tags") && (*document)["tags"].is_object()) ids = tagIdsOf((*document)["tags"]);
    } catch (...) {
        ids.clear();
    }
    co_return ids;
}

enum class TagChange { add, remove };

QCoro::Task<ActionResult> changeTag(TagChange change, Json params, WorkspaceContext context) {
    const QString noteId = resolveNoteId(action_params::textOr(params, "noteId"), context);
    const QString tag = normalizeTagName(action_params::textOr(params, "tag"));
    if (noteId.isEmpty() || tag.isEmpty()) co_return ActionResult::failure(QStringLiteral("noteId and tag are required."));
    std::exception_ptr failure;
    QString tagId;
    QStringList before;
    bool changedIds = false;
    try {
        // Removing never makes a tag: a name no tag has is taken as the id
        // of a tag that was never named.
        tagId = change == TagChange::add ? TagServiceV2::instance().ensureTagSync(tag) : findTagId(tag).value_or(tag);
        const QStringList one{tagId};
        const QStringList none;
        const QStringList ids = co_await modifyNoteTags(noteId, change == TagChange::add ? one : none,
                                                        change == TagChange::remove ? one : none, &before);
        if (context.currentNoteId == noteId && context.callbacks.setNoteTags) context.callbacks.setNoteTags(ids);
        changedIds = ids != before;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return ActionResult::failure((change == TagChange::add ? QStringLiteral("Failed to add tag: ")
                                                                  : QStringLiteral("Failed to remove tag: ")) +
                                        actionErrorText(failure));
    }
    Json data = Json::object();
    data["noteId"] = json::toStd(noteId);
    data["tag"] = json::toStd(tag);
    data["tagId"] = json::toStd(tagId);
    ActionResult r = ActionResult::ok(ActionResultType::simple, std::move(data),
                                      change == TagChange::add ? QStringLiteral("Added tag #%1 to note.").arg(tag)
                                                               : QStringLiteral("Removed tag #%1 from note.").arg(tag));
    // Undoing a call that changed nothing would take away a tag the note
    // already had, or add one it never had.
    if (changedIds) {
        r.undoPayload = UndoPayload{change == TagChange::add ? QStringLiteral("add_tag_to_note") : QStringLiteral("remove_tag_from_note"),
                                    params, Json{{"tagId", json::toStd(tagId)}, {"noteId", json::toStd(noteId)}}};
    }
    co_return r;
}

QCoro::Task<ActionResult> addTag(Json params, WorkspaceContext context) {
    ActionResult r = co_await changeTag(TagChange::add, std::move(params), std::move(context));
    co_return r;
}

QCoro::Task<ActionResult> removeTag(Json params, WorkspaceContext context) {
    ActionResult r = co_await changeTag(TagChange::remove, std::move(params), std::move(context));
    co_return r;
}

QCoro::Task<void> undoTagChange(TagChange undoing, UndoPayload payload) {
    QString noteId = json::str(payload.snapshot, "noteId");
    if (noteId.isEmpty()) noteId = json::str(payload.params, "noteId");
    const QString tagId = json::str(payload.snapshot, "tagId");
    if (noteId.isEmpty() || tagId.isEmpty()) co_return;
    const QStringList one{tagId};
    const QStringList none;
    co_await modifyNoteTags(noteId, undoing == TagChange::remove ? one : none, undoing == TagChange::add ? one : none);
}

QCoro::Task<void> undoAdd(UndoPayload payload) { co_await undoTagChange(TagChange::add, std::move(payload)); }
QCoro::Task<void> undoRemove(UndoPayload payload) { co_await undoTagChange(TagChange::remove, std::move(payload)); }

// ---- suggest_tags ----------------------------------------------------------

// The recommendations a preview showed, taken by the run that follows it.
QHash<QString, QList<TagRecommendation>>& suggestCache() {
    static QHash<QString, QList<TagRecommendation>> cache;
    return cache;
}

QCoro::Task<QList<TagRecommendation>> computeSuggestions(WorkspaceContext context, int maximum) {
    const QString noteId = context.currentNoteId.value_or(QString());
    if (noteId.isEmpty()) co_return QList<TagRecommendation>();
    const QString title = context.currentNoteTitle.value_or(QString());
    QString content;
    if (context.callbacks.getNoteContent) {
        content = context.callbacks.getNoteContent();
    } else {
        content = context.currentNoteContent.value_or(QString());
    }
    const QStringList existing = co_await readNoteTagIds(noteId);
    QList<TagRecommendation> recs =
        co_await TagServiceV2::instance().getRecommendations(content, existing, noteId, title, false);
    co_return recs.mid(0, maximum);
}

QString recName(const TagRecommendation& r) {
    if (r.suggestedName) return *r.suggestedName;
    if (const TagNodePtr node = TagServiceV2::instance().getTag(r.tagId)) return node->name;
    return r.tagId;
}

QStringList hashed(const QStringList& names) {
    QStringList out;
    for (const QString& n : names) out << QLatin1Char('#') + n;
    return out;
}

QCoro::Task<ActionPreview> suggestPreview(Json params, WorkspaceContext context) {
    const QString noteId = context.currentNoteId.value_or(QString());
    if (noteId.isEmpty()) co_return ActionPreview{QStringLiteral("当前没有打开的笔记 —— 请先打开一篇笔记再生成标签。")};
    QList<TagRecommendation> recs = co_await computeSuggestions(context, clampMaxTags(params));
    suggestCache().insert(noteId, recs);
    QStringList names;
    for (const TagRecommendation& r : recs) {
        const QString n = recName(r);
        if (!n.trimmed().isEmpty()) names << n;
    }
    if (names.isEmpty()) co_return ActionPreview{QStringLiteral("AI 没有为这篇笔记找到可推荐的新标签。")};
    co_return ActionPreview{bilingual(
        QStringLiteral("Add %1 AI-suggested tag(s) to this note: %2.").arg(names.size()).arg(hashed(names).join(QStringLiteral(", "))),
        QStringLiteral("为这篇笔记添加 %1 个 AI 推荐标签：%2。").arg(names.size()).arg(hashed(names).join(QStringLiteral("、"))))};
}

QCoro::Task<ActionResult> suggestTags(Json params, WorkspaceContext context) {
    const bool zh = context.aiLanguageCode.value_or(QStringLiteral("en")) == QLatin1String("zh");
    auto say = [zh](const QString& en, const QString& cn) { return zh ? cn : en; };
    if (!AiService::instance().provider()) {
        co_return ActionResult::failure(say(QStringLiteral("AI service is not configured."), QStringLiteral("AI 服务未配置。")));
    }
    const QString noteId = context.currentNoteId.value_or(QString());
    if (noteId.isEmpty()) co_return ActionResult::failure(say(QStringLiteral("No note is open."), QStringLiteral("当前没有打开的笔记。")));
    QList<TagRecommendation> recs;
    if (suggestCache().contains(noteId)) {
        recs = suggestCache().take(noteId);
    } else {
        recs = co_await computeSuggestions(context, clampMaxTags(params));
    }
    QStringList ids;
    QStringList names;
    QStringList before;
    std::exception_ptr failure;
    try {
        for (const TagRecommendation& r : recs) {
            const QString name = recName(r);
            if (name.trimmed().isEmpty()) continue;
            const QString id = TagServiceV2::instance().ensureTagSync(name);
            if (ids.contains(id)) continue;
            ids << id;
            names << name;
        }
        if (!ids.isEmpty()) {
            const QStringList none;
            const QStringList all = co_await modifyNoteTags(noteId, ids, none, &before);
            if (context.callbacks.setNoteTags) context.callbacks.setNoteTags(all);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return ActionResult::failure(say(QStringLiteral("Failed to add tags: "), QStringLiteral("添加标签失败：")) +
                                        actionErrorText(failure));
    }
    if (ids.isEmpty()) {
        co_return ActionResult::ok(ActionResultType::simple, std::nullopt,
                                   say(QStringLiteral("No tags to add."), QStringLiteral("没有可添加的推荐标签。")));
    }
    Json data = Json::object();
    data["noteId"] = json::toStd(noteId);
    data["tags"] = json::fromStringList(names);
    data["tagIds"] = json::fromStringList(ids);
    ActionResult r = ActionResult::ok(
        ActionResultType::simple, std::move(data),
        say(QStringLiteral("Added %1 AI-suggested tag(s): %2").arg(ids.size()).arg(hashed(names).join(QStringLiteral(", "))),
            QStringLiteral("已添加 %1 个 AI 推荐标签：%2").arg(ids.size()).arg(hashed(names).join(QStringLiteral("、")))));
    QStringList added;
    for (const QString& id : ids) {
        if (!before.contains(id)) added << id;
    }
    if (!added.isEmpty()) {
        r.undoPayload = UndoPayload{QStringLiteral("suggest_tags"), params,
                                    Json{{"noteId", json::toStd(noteId)}, {"tagIds", json::fromStringList(added)}}};
    }
    co_return r;
}

QCoro::Task<void> undoSuggest(UndoPayload payload) {
    const QString noteId = json::str(payload.snapshot, "noteId");
    const QStringList ids = json::toStringList(payload.snapshot.value("tagIds", Json::array()));
    if (noteId.isEmpty() || ids.isEmpty()) co_return;
    const QStringList none;
    co_await modifyNoteTags(noteId, none, ids);
}

// ---- audit_tag_system --------------------------------------------------------

const QString& auditSystemPrompt() {
    static const QString prompt = QStringLiteral(
        "You are a knowledge management expert auditing a note-taking app's tag system.\n"
        "\n"
        "Analyze the tags and provide actionable suggestions in these categories:\n"
        "\n"
        "1. **Merge candidates**: Tags that are synonyms or near-duplicates (e.g., \"JS\" and \"JavaScript\")\n"
        "2. **Hierarchy suggestions**: Tags that should have parent-child relationships\n"
        "3. **Orphan tags**: Tags used very rarely (≤1 note) that could be removed or merged\n"
        "4. **Missing domains**: Topic areas implied by existing tags but without explicit tags\n"
        "5. **Naming inconsistencies**: Mixed languages, casing, or naming patterns\n"
        "\n"
        "For each suggestion, state:\n"
        "- What to do (merge A into B, add parent, delete, rename)\n"
        "- Why (with evidence from usage counts or co-occurrence)\n"
        "\n"
        "Be concise. Prioritize high-impact suggestions. Output in the user's language (detect from tag names).\n"
        "Do NOT suggest creating new tags the user hasn't used.\n");
    return prompt;
}

qint64 countOf(const Json& v) {
    if (v.is_number()) return static_cast<qint64>(v.get<double>());
    return 0;
}

QString auditUserPrompt(const QList<TagNodePtr>& nodes, const Json& cache) {
    const Json counts = cache.contains("tag_counts") && cache["tag_counts"].is_object() ? cache["tag_counts"] : Json::object();
    const Json pairs = cache.contains("co_counts") && cache["co_counts"].is_object() ? cache["co_counts"] : Json::object();
    QStringList tagList;
    QStringList hierarchy;
    for (const TagNodePtr& n : nodes) {
        const std::string key = json::toStd(n->name);
        tagList << QStringLiteral("%1 (%2)").arg(InputSanitizer::sanitizeTagName(n->name)).arg(counts.contains(key) ? countOf(counts[key]) : 0);
        if (!n->parents.isEmpty()) hierarchy << n->name + QStringLiteral(" → parent: ") + n->parents.join(QStringLiteral(", "));
    }
    QList<QPair<QString, qint64>> sorted;
    for (auto it = pairs.begin(); it != pairs.end(); ++it) sorted.append({json::toQ(it.key()), countOf(it.value())});
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList pairLines;
    for (int i = 0; i < sorted.size() && i < 20; ++i) {
        const QString& key = sorted[i].first;
        const int cut = key.indexOf(QStringLiteral("::"));
        const QString a = cut < 0 ? key : key.left(cut);
        const QString b = cut < 0 ? QString() : key.mid(cut + 2);
        pairLines << QStringLiteral("%1 ↔ %2 (%3)").arg(a, b).arg(sorted[i].second);
    }
    return QStringLiteral("Tags (name and usage count):\n") + tagList.join(QStringLiteral(", ")) +
           QStringLiteral("\n\nTag hierarchy:\n") + (hierarchy.isEmpty() ? QStringLiteral("(none)") : hierarchy.join(QLatin1Char('\n'))) +
           QStringLiteral("\n\nTop co-occurrence pairs:\n") + (pairLines.isEmpty() ? QStringLiteral("(none)") : pairLines.join(QLatin1Char('\n'))) +
           QStringLiteral("\n\nTotal tags: %1\nPlease analyze and suggest improvements.").arg(nodes.size());
}

QCoro::Task<ActionResult> auditTags(Json, WorkspaceContext) {
    if (!AiService::instance().provider()) co_return ActionResult::failure(QStringLiteral("AI service not available."));
    const QList<TagNodePtr> nodes = TagServiceV2::instance().graph().nodes();
    if (nodes.size() < 3) co_return ActionResult::failure(QStringLiteral("Not enough tags to audit (need ≥3)."));
    const QString userPrompt = auditUserPrompt(nodes, TagServiceV2::instance().graph().exportInferenceCache());
    AiRequest request;
    request.systemPrompt = auditSystemPrompt();
    request.userPrompt = userPrompt;
    request.temperature = 0.3;
    request.maxTokens = 1500;
    std::exception_ptr failure;
    QString answer;
    try {
        const AiResult result = co_await AiService::instance().complete(std::move(request));
        answer = result.text;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return ActionResult::failure(QStringLiteral("Audit failed: ") + actionErrorText(failure));
    Json data = Json::object();
    data["audit"] = json::toStd(answer);
    data["tagCount"] = nodes.size();
    co_return ActionResult::ok(ActionResultType::simple, std::move(data), answer);
}

ActionDefPtr make(QString name, QString description, QList<ActionParam> params, ActionExecuteFn run, ActionSafety safety) {
    auto d = std::make_shared<ActionDef>();
    d->name = std::move(name);
    d->description = std::move(description);
    d->category = ActionCategory::tag;
    d->params = std::move(params);
    d->execute = std::move(run);
    d->safety = safety;
    return d;
}

}  // namespace tessik::detail_tag_actions

const ActionSet& tagActions() {
    using namespace tessik::detail_tag_actions;
    static const ActionSet set = [] {
        const ActionParam noteId = param(QStringLiteral("noteId"), ActionParamType::string, true,
                                         QStringLiteral("The note ID. Use \"current\" (or omit) to target the currently open note."));
        auto add = std::const_pointer_cast<ActionDef>(
            make(QStringLiteral("add_tag_to_note"), QStringLiteral("Add a tag to a note. Creates the tag if it does not exist."),
                 {noteId, param(QStringLiteral("tag"), ActionParamType::string, true, QStringLiteral("Tag name to add"))}, addTag,
                 ActionSafety::confirmation));
        add->undoHandler = undoAdd;
        add->preview = action_defs::previewOf([](const Json& p, const WorkspaceContext&) {
            const QString tag = normalizeTagName(action_params::textOr(p, "tag"));
            return bilingual(QStringLiteral("Add tag \"#%1\" to the note.").arg(tag), QStringLiteral("给笔记添加标签「#%1」。").arg(tag));
        });
        auto remove = std::const_pointer_cast<ActionDef>(
            make(QStringLiteral("remove_tag_from_note"), QStringLiteral("Remove a tag from a note."),
                 {noteId, param(QStringLiteral("tag"), ActionParamType::string, true, QStringLiteral("Tag name to remove"))}, removeTag,
                 ActionSafety::confirmation));
        remove->undoHandler = undoRemove;
        remove->preview = action_defs::previewOf([](const Json& p, const WorkspaceContext&) {
            const QString tag = normalizeTagName(action_params::textOr(p, "tag"));
            return bilingual(QStringLiteral("Remove tag \"#%1\" from the note.").arg(tag),
                             QStringLiteral("从笔记中移除标签「#%1」。").arg(tag));
        });
        auto suggest = std::const_pointer_cast<ActionDef>(make(
            QStringLiteral("suggest_tags"),
            QStringLiteral("Analyze the current note and add AI-recommended tags to it. Use this when the user asks to generate, "
                           "suggest, auto-tag, or recommend tags for a note. The suggested tags are shown for confirmation before "
                           "they are added."),
            {param(QStringLiteral("maxTags"), ActionParamType::int_, false, QStringLiteral("Maximum number of tags to add (1-10, default 5)."))},
            suggestTags, ActionSafety::confirmation));
        suggest->undoHandler = undoSuggest;
        suggest->preview = suggestPreview;
        auto audit = make(QStringLiteral("audit_tag_system"),
                          QStringLiteral("Analyze the tag system and suggest improvements: merge similar tags, fix hierarchy gaps, "
                                         "identify orphan tags, and optimize domain classification."),
                          {}, auditTags, ActionSafety::safe);
        return ActionSet{add, remove, suggest, audit};
    }();
    return set;
}
