// rewrite_selection and transform_selection: one completion over the
// selected text, cleaned of the <target> wrapper and put in place of the
// selection; in propose mode the answer is streamed back instead.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_executor.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "core/actions/selection_prompts.h"
#include "core/ai/ai_service.h"
#include "utils/bilingual.h"

#include <QtCore/QRegularExpression>

namespace tessik::detail_editor_actions {

using action_defs::param;

QString stripTargetTags(QString text) {
    static const QRegularExpression tags(QStringLiteral("</?target>"), QRegularExpression::CaseInsensitiveOption);
    return text.remove(tags);
}

int selectionTokens(const QString& selection) { return std::clamp(static_cast<int>(selection.size()) * 2, 2048, 4096); }

bool proposeMode(const Json& params) { return action_params::textOr(params, "mode") == QLatin1String("propose"); }

// Removes the tags from streamed pieces. A piece may end inside a tag
// ("<tar"), so a tail that could still become one waits for the next piece.
class TargetTagFilter {
public:
    QString take(const QString& piece) {
        QString text = stripTargetTags(pending_ + piece);
        pending_.clear();
        const int open = text.lastIndexOf(QLatin1Char('<'));
        if (open >= 0) {
            const QString tail = text.mid(open).toLower();
            if (QStringLiteral("<target>").startsWith(tail) || QStringLiteral("</target>").startsWith(tail)) {
                pending_ = text.mid(open);
                text.truncate(open);
            }
        }
        return text;
    }
    QString rest() { return std::exchange(pending_, QString()); }

private:
    QString pending_;
};

QCoro::Task<void> streamWithoutTags(AiTextStream inner, AiPieceSink sink, AiCancelToken cancel) {
    auto filter = std::make_shared<TargetTagFilter>();
    AiPieceSink cleaned = [sink, filter](const QString& piece) {
        const QString text = filter->take(piece);
        if (!text.isEmpty()) sink(text);
    };
    co_await inner(std::move(cleaned), std::move(cancel));
    const QString rest = filter->rest();
    if (!rest.isEmpty()) sink(rest);
}

AiTextStream proposalOf(AiRequest request) {
    AiTextStream inner = AiService::instance().streamOf(std::move(request));
    return [inner](AiPieceSink sink, AiCancelToken cancel) { return streamWithoutTags(inner, std::move(sink), std::move(cancel)); };
}

// Completes, cleans and replaces; the error text on failure, empty on success.
QCoro::Task<std::optional<QString>> completeAndReplace(AiRequest request, WorkspaceContext context, QString* replaced) {
    const AiResult result = co_await AiService::instance().complete(std::move(request));
    const QString rest = stripTargetTags(result.text).trimmed();
    if (rest.isEmpty()) co_return QStringLiteral("AI returned empty result.");
    context.callbacks.replaceSelection(rest);
    if (context.callbacks.saveDocument) context.callbacks.saveDocument();
    *replaced = rest;
    co_return std::nullopt;
}

AiRequest selectionRequest(const selection_prompts::Prompt& prompt, const QString& selection) {
    AiRequest request;
    request.systemPrompt = prompt.systemPrompt;
    request.userPrompt = prompt.userPrompt;
    request.temperature = prompt.temperature;
    request.maxTokens = selectionTokens(selection);
    request.disableThinking = true;
    return request;
}

// The failure to answer with, or nothing once the selection is replaced.
QCoro::Task<std::optional<ActionResult>> replaceOrFail(AiRequest request, WorkspaceContext context, QString failedPrefix,
                                                       QString* replaced) {
    std::optional<QString> refused;
    std::exception_ptr failure;
    try {
        refused = co_await completeAndReplace(std::move(request), context, replaced);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return ActionResult::failure(failedPrefix + actionErrorText(failure));
    if (refused) co_return ActionResult::failure(*refused);
    co_return std::nullopt;
}

QCoro::Task<ActionResult> transformSelection(Json params, WorkspaceContext context) {
    const QString kind = action_params::textOr(params, "kind").trimmed();
    if (!selection_prompts::transformKinds().contains(kind)) {
        co_return ActionResult::failure(QStringLiteral("Unknown transform kind: \"%1\".").arg(kind));
    }
    const QString selection = context.selectedText.value_or(QString());
    if (selection.isEmpty()) co_return ActionResult::failure(QStringLiteral("No text is selected. Please select text first."));
    const bool propose = proposeMode(params);
    if (!propose && !context.callbacks.replaceSelection) {
        co_return ActionResult::failure(QStringLiteral("Editor not available for text replacement."));
    }
    if (!AiService::instance().provider()) co_return ActionResult::failure(QStringLiteral("AI service not available."));
    const QString block = propose && kind == QLatin1String("custom") ? selection_prompts::noteContextBlock(context) : QString();
    const selection_prompts::Prompt prompt = selection_prompts::buildSelectionTransformPrompt(
        block, action_params::textOr(params, "instruction"), kind, selection, action_params::textOr(params, "targetLang"),
        action_params::textOr(params, "targetLangNative"));
    AiRequest request = selectionRequest(prompt, selection);
    if (propose) {
        ActionResult r = ActionResult::ok(ActionResultType::simple, Json{{"action", json::toStd(kind)}, {"mode", "propose"}}, std::nullopt);
        r.proposalStream = proposalOf(std::move(request));
        co_return r;
    }
    QString rest;
    auto replacing = replaceOrFail(std::move(request), context, QStringLiteral("Transform failed: "), &rest);
    if (std::optional<ActionResult> failed = co_await std::move(replacing)) co_return std::move(*failed);
    Json data = Json::object();
    data["action"] = json::toStd(kind);
    data["originalLength"] = selection.size();
    data["rewrittenLength"] = rest.size();
    co_return ActionResult::ok(ActionResultType::editorAction, std::move(data),
                               QStringLiteral("%1: %2 → %3 chars.").arg(kind).arg(selection.size()).arg(rest.size()));
}

QCoro::Task<ActionResult> rewriteSelection(Json params, WorkspaceContext context) {
    const QString selection = context.selectedText.value_or(QString());
    if (selection.isEmpty()) co_return ActionResult::failure(QStringLiteral("No text is selected. Please select text first."));
    const bool propose = proposeMode(params);
    if (!propose && !context.callbacks.replaceSelection) {
        co_return ActionResult::failure(QStringLiteral("Editor not available for text replacement."));
    }
    if (!AiService::instance().provider()) co_return ActionResult::failure(QStringLiteral("AI service not available."));
    const QString block = propose ? selection_prompts::noteContextBlock(context) : QString();
    const QString instruction = action_params::textOr(params, "instruction");
    const selection_prompts::Prompt prompt = selection_prompts::buildRewritePrompt(block, instruction, selection);
    AiRequest request = selectionRequest(prompt, selection);
    if (propose) {
        ActionResult r = ActionResult::ok(ActionResultType::simple,
                                          Json{{"action", "rewrite"}, {"mode", "propose"}, {"instruction", json::toStd(instruction)}},
                                          std::nullopt);
        r.proposalStream = proposalOf(std::move(request));
        co_return r;
    }
    QString rest;
    auto replacing = replaceOrFail(std::move(request), context, QStringLiteral("Rewrite failed: "), &rest);
    if (std::optional<ActionResult> failed = co_await std::move(replacing)) co_return std::move(*failed);
    Json data = Json::object();
    data["action"] = "rewrite";
    data["instruction"] = json::toStd(instruction);
    data["originalLength"] = selection.size();
    data["rewrittenLength"] = rest.size();
    co_return ActionResult::ok(ActionResultType::editorAction, std::move(data),
                               QStringLiteral("Rewritten %1 → %2 chars.").arg(selection.size()).arg(rest.size()));
}

}  // namespace tessik::detail_editor_actions

const ActionSet& editorActions() {
    using namespace tessik::detail_editor_actions;
    static const ActionSet set = [] {
        auto rewrite = std::make_shared<ActionDef>();
        rewrite->name = QStringLiteral("rewrite_selection");
        rewrite->description =
            QStringLiteral("Rewrite the selected text according to an instruction (e.g., make it shorter, more formal, translate).");
        rewrite->category = ActionCategory::editor;
        rewrite->params = {param(QStringLiteral("instruction"), ActionParamType::string, true,
                                 QStringLiteral("How to rewrite (e.g., \"make it shorter\", \"translate to English\", \"more formal\")"))};
        rewrite->execute = rewriteSelection;
        rewrite->safety = ActionSafety::confirmation;
        rewrite->requiredContext = {QStringLiteral("selectedText")};
        rewrite->preview = action_defs::previewOf([](const Json& p, const WorkspaceContext& c) {
            const qsizetype n = c.selectedText.value_or(QString()).size();
            const QString instruction = action_params::textOr(p, "instruction");
            return bilingual(QStringLiteral("Rewrite selected text (%1 chars): \"%2\"").arg(n).arg(instruction),
                             QStringLiteral("改写选中文本（%1 字符）：「%2」").arg(n).arg(instruction));
        });

        auto transform = std::make_shared<ActionDef>();
        transform->name = QStringLiteral("transform_selection");
        transform->description =
            QStringLiteral("Transform the selected text: summarize, explain, translate, or apply a custom instruction.");
        transform->category = ActionCategory::editor;
        transform->params = {
            param(QStringLiteral("kind"), ActionParamType::string, true, QStringLiteral("One of: summarize, explain, custom, translate")),
            param(QStringLiteral("instruction"), ActionParamType::string, false, QStringLiteral("Custom instruction (only for kind=custom)")),
            param(QStringLiteral("targetLang"), ActionParamType::string, false,
                  QStringLiteral("Target language English name (only for kind=translate)"))};
        transform->execute = transformSelection;
        transform->safety = ActionSafety::confirmation;
        transform->requiredContext = {QStringLiteral("selectedText")};
        transform->preview = action_defs::previewOf([](const Json& p, const WorkspaceContext& c) {
            const qsizetype n = c.selectedText.value_or(QString()).size();
            const QString kind = action_params::textOr(p, "kind");
            return bilingual(QStringLiteral("Transform selected text (%1 chars): %2").arg(n).arg(kind),
                             QStringLiteral("处理选中文本（%1 字符）：%2").arg(n).arg(kind));
        });
        return ActionSet{rewrite, transform};
    }();
    return set;
}
