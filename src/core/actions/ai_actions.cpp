// summarize_note, translate_selection, explain_selection and
// find_related_notes: one completion each, or the note embeddings.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_executor.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "utils/bilingual.h"

#include <cmath>

namespace tessik::detail_ai_actions {

using action_defs::param;

// One completion whose whole text is the answer, kept under `key`.
QCoro::Task<ActionResult> answerOf(AiRequest request, QString failedPrefix, std::string key) {
    QString answer;
    std::exception_ptr failure;
    try {
        const AiResult r = co_await AiService::instance().complete(std::move(request));
        answer = r.text;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return ActionResult::failure(failedPrefix + actionErrorText(failure));
    co_return ActionResult::ok(ActionResultType::simple, Json{{key, json::toStd(answer)}}, answer);
}

QCoro::Task<ActionResult> summarizeNote(Json, WorkspaceContext context) {
    if (!AiService::instance().provider()) co_return ActionResult::failure(QStringLiteral("AI service not available."));
    if (!context.currentNoteId) co_return ActionResult::failure(QStringLiteral("No note is currently open."));
    QString text = context.selectedText.value_or(QString()).trimmed();
    if (text.isEmpty()) text = context.currentNoteContent.value_or(QString()).trimmed();
    if (text.isEmpty()) co_return ActionResult::failure(QStringLiteral("Note content is not available to summarize."));
    AiRequest request;
    request.systemPrompt =
        QStringLiteral("Summarize the following note in 2-3 concise sentences. Output ONLY the summary, no headers or labels.");
    request.userPrompt = QStringLiteral("Note title: ") + context.currentNoteTitle.value_or(QStringLiteral("Untitled")) +
                         QStringLiteral("\n\nNote content:\n") + text;
    request.temperature = 0.3;
    request.maxTokens = 300;
    auto answering = answerOf(std::move(request), QStringLiteral("Summarize failed: "), "summary");
    co_return co_await std::move(answering);
}

QCoro::Task<ActionResult> explainSelection(Json, WorkspaceContext context) {
    const QString selected = context.selectedText.value_or(QString());
    if (selected.isEmpty()) co_return ActionResult::failure(QStringLiteral("No text is selected."));
    AiRequest request;
    request.systemPrompt = QStringLiteral("Explain the following text in simple, clear language. Be concise (2-4 sentences).");
    request.userPrompt = selected;
    request.temperature = 0.3;
    request.maxTokens = 500;
    auto answering = answerOf(std::move(request), QStringLiteral("Explain failed: "), "explanation");
    co_return co_await std::move(answering);
}

QCoro::Task<ActionResult> translateSelection(Json params, WorkspaceContext context) {
    const QString language = action_params::textOr(params, "targetLanguage", QStringLiteral("English"));
    const QString selected = context.selectedText.value_or(QString());
    if (selected.isEmpty()) co_return ActionResult::failure(QStringLiteral("No text is selected."));
    if (!context.callbacks.replaceSelection) co_return ActionResult::failure(QStringLiteral("Editor not available."));
    AiRequest request;
    request.systemPrompt = QStringLiteral("Translate the following text to %1. Output ONLY the translation, no explanations.").arg(language);
    request.userPrompt = selected;
    request.temperature = 0.2;
    request.maxTokens = std::clamp(static_cast<int>(selected.size()) * 2, 256, 4096);
    QString translated;
    std::exception_ptr failure;
    try {
        const AiResult r = co_await AiService::instance().complete(std::move(request));
        translated = r.text.trimmed();
        if (!translated.isEmpty()) {
            context.callbacks.replaceSelection(translated);
            if (context.callbacks.saveDocument) context.callbacks.saveDocument();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return ActionResult::failure(QStringLiteral("Translation failed: ") + actionErrorText(failure));
    if (translated.isEmpty()) co_return ActionResult::failure(QStringLiteral("Translation returned empty result."));
    co_return ActionResult::ok(ActionResultType::editorAction,
                               Json{{"action", "translate"}, {"targetLanguage", json::toStd(language)}},
                               QStringLiteral("Translated to %1.").arg(language));
}

QCoro::Task<ActionResult> findRelatedNotes(Json params, WorkspaceContext context) {
    if (!context.currentNoteId) co_return ActionResult::failure(QStringLiteral("No note is currently open."));
    const qint64 limit = action_params::integer(params, "limit").value_or(5);
    QList<EmbeddingHit> hits;
    std::exception_ptr failure;
    try {
        hits = co_await EmbeddingService::instance().findRelated(*context.currentNoteId,
                                                                 static_cast<int>(std::clamp<qint64>(limit, 0, 1000)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return ActionResult::failure(QStringLiteral("Search failed: ") + actionErrorText(failure));
    if (hits.isEmpty()) {
        co_return ActionResult::ok(ActionResultType::simple, std::nullopt,
                                   QStringLiteral("No related notes found. Try building the embedding index first."));
    }
    Json notes = Json::array();
    for (const EmbeddingHit& h : hits) {
        notes.push_back(Json{{"noteId", json::toStd(h.noteId)},
                             {"similarity", json::toStd(QString::number(std::llround(h.similarity * 100)))}});
    }
    Json data = Json::object();
    data["count"] = hits.size();
    data["notes"] = std::move(notes);
    co_return ActionResult::ok(ActionResultType::noteList, std::move(data),
                               QStringLiteral("Found %1.").arg(action_params::plural(hits.size(), QStringLiteral("related note"))));
}

ActionDefPtr make(QString name, QString description, ActionCategory category, QList<ActionParam> params, ActionExecuteFn run,
                  QString requiredContext) {
    auto d = std::make_shared<ActionDef>();
    d->name = std::move(name);
    d->description = std::move(description);
    d->category = category;
    d->params = std::move(params);
    d->execute = std::move(run);
    d->safety = ActionSafety::safe;
    d->requiredContext = {requiredContext};
    return d;
}

}  // namespace tessik::detail_ai_actions

const ActionSet& aiActions() {
    using namespace tessik::detail_ai_actions;
    static const ActionSet set = [] {
        auto summarize = make(QStringLiteral("summarize_note"), QStringLiteral("Generate a concise summary of the current note."),
                              ActionCategory::editor, {}, summarizeNote, QStringLiteral("currentNoteId"));
        auto translate = std::const_pointer_cast<ActionDef>(
            make(QStringLiteral("translate_selection"), QStringLiteral("Translate the selected text to a target language."),
                 ActionCategory::editor,
                 {action_defs::enumParam(QStringLiteral("targetLanguage"), true, QStringLiteral("Target language"),
                                         {"English", "Chinese", "Japanese", "Korean", "French", "Spanish", "German"})},
                 translateSelection, QStringLiteral("selectedText")));
        translate->safety = ActionSafety::confirmation;
        translate->preview = action_defs::previewOf([](const Json& p, const WorkspaceContext& c) {
            const qsizetype n = c.selectedText.value_or(QString()).size();
            const QString language = action_params::textOr(p, "targetLanguage");
            return bilingual(QStringLiteral("Translate %1 characters to %2.").arg(n).arg(language),
                             QStringLiteral("将 %1 个字符翻译为%2。").arg(n).arg(language));
        });
        auto explain = make(QStringLiteral("explain_selection"), QStringLiteral("Explain the selected text in simpler terms."),
                            ActionCategory::editor, {}, explainSelection, QStringLiteral("selectedText"));
        ActionParam limit = param(QStringLiteral("limit"), ActionParamType::int_, false,
                                  QStringLiteral("Maximum number of related notes (default 5)"));
        limit.defaultValue = 5;
        auto related = make(QStringLiteral("find_related_notes"),
                            QStringLiteral("Find notes semantically related to the current note using embeddings."),
                            ActionCategory::search, {limit}, findRelatedNotes, QStringLiteral("currentNoteId"));
        return ActionSet{summarize, translate, explain, related};
    }();
    return set;
}
