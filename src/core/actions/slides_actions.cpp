// generate_slides: a deck from the slide generator, stored in a new deck
// note with its pictures, which is then opened.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "core/ai/ai_service.h"
#include "core/ai/slides/slides_generation_service.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <typeinfo>

namespace tessik::detail_slides_actions {

using action_defs::param;

QString previewText(const Json& params, const WorkspaceContext&) {
    const QString topic = action_params::textOr(params, "topic");
    const qsizetype notes = action_params::textList(params, "noteIds").value_or(QStringList()).size();
    const QString query = action_params::textOr(params, "searchQuery").trimmed();
    const QStringList tags = action_params::textList(params, "tags").value_or(QStringList());
    const std::optional<double> count = action_params::number(params, "slideCount");
    QString en = QStringLiteral("Generate a presentation about \"%1\"").arg(topic);
    QString zh = QStringLiteral("生成关于「%1」的演示文稿").arg(topic);
    if (notes > 0) {
        en += QStringLiteral(" from %1 note(s)").arg(notes);
        zh += QStringLiteral("，取材自 %1 篇笔记").arg(notes);
    }
    if (!query.isEmpty()) {
        en += QStringLiteral(" + search knowledge base for \"%1\"").arg(query);
        zh += QStringLiteral("，搜索知识库「%1」").arg(query);
    }
    if (!tags.isEmpty()) {
        en += QStringLiteral(" + notes tagged ") + tags.join(QLatin1Char('/'));
        zh += QStringLiteral("，纳入标签 ") + tags.join(QLatin1Char('/')) + QStringLiteral(" 下的笔记");
    }
    if (count) {
        en += QStringLiteral(", ~%1 slides").arg(static_cast<qint64>(*count));
        zh += QStringLiteral("，约 %1 页").arg(static_cast<qint64>(*count));
    }
    return bilingual(en + QStringLiteral(", then create and open a new presentation note."), zh + QStringLiteral("，随后新建并打开一篇演示笔记。"));
}


QCoro::Task<ActionResult> generateSlides(Json params, WorkspaceContext context) {
    if (!AiService::instance().provider()) co_return ActionResult::failure(QStringLiteral("AI service is not configured."));
    const QString topic = action_params::textOr(params, "topic");
    if (topic.trimmed().isEmpty()) co_return ActionResult::failure(QStringLiteral("Topic is required."));
    const QString language = action_params::text(params, "locale").value_or(context.aiLanguageCode.value_or(QStringLiteral("en")));
    const bool zh = language == QLatin1String("zh");

    SlidesGenerationRequest request;
    request.topic = topic;
    request.noteIds = action_params::textList(params, "noteIds").value_or(QStringList());
    request.searchQuery = action_params::text(params, "searchQuery");
    request.tags = action_params::textList(params, "tags").value_or(QStringList());
    if (auto n = action_params::number(params, "slideCount")) request.slideCount = static_cast<int>(std::clamp(*n, -1e6, 1e6));
    request.audience = action_params::text(params, "audience");
    request.theme = action_params::textOr(params, "theme", QStringLiteral("editorial"));
    request.aspectRatio = action_params::textOr(params, "aspectRatio", QStringLiteral("16:9"));
    request.locale = language;
    request.preferredNoteId = context.currentNoteId;
    const bool noQuery = !request.searchQuery || request.searchQuery->trimmed().isEmpty();
    request.groundFromTopicIfEmpty = request.noteIds.isEmpty() && noQuery && request.tags.isEmpty() && !context.currentNoteId;

    const SlidesGenerationResult result = co_await SlidesGenerationService::generate(std::move(request));
    if (!result.deckJson || result.error) {
        co_return ActionResult::failure((zh ? QStringLiteral("生成演示文稿失败：") : QStringLiteral("Failed to generate slides: ")) +
                                        result.error.value_or(zh ? QStringLiteral("未知错误") : QStringLiteral("unknown error")));
    }
    Json deck = *result.deckJson;
    const QString deckTitle = json::str(deck, "title").trimmed();
    const QString title = deckTitle.isEmpty() ? topic : deckTitle;
    QString noteId;
    std::exception_ptr failure;
    try {
        noteId = co_await NoteService::instance().apiCreateDeckNote(deck, title);
        if (!result.mediaSourceNoteIds.isEmpty()) {
            deck = co_await SlidesGenerationService::materializeDeckMedia(deck, noteId, result.mediaSourceNoteIds);
            co_await NoteService::instance().updateDeckData(deck, noteId);
        }
        if (context.callbacks.refreshLibrary) co_await context.callbacks.refreshLibrary();
        if (context.callbacks.openNote) context.callbacks.openNote(noteId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return ActionResult::failure((zh ? QStringLiteral("演示文稿已生成但保存失败：") : QStringLiteral("Slides generated but saving failed: ")) +
                                        failureTypeName(failure));
    }
    Json data = Json::object();
    data["noteId"] = json::toStd(noteId);
    data["slideCount"] = result.slideCount;
    data["title"] = json::toStd(title);
    co_return ActionResult::ok(ActionResultType::simple, std::move(data),
                               zh ? QStringLiteral("已生成 %1 页演示文稿「%2」并打开").arg(result.slideCount).arg(title)
                                  : QStringLiteral("Generated a %1-slide presentation \"%2\" and opened it").arg(result.slideCount).arg(title));
}

}  // namespace tessik::detail_slides_actions

const ActionSet& slidesActions() {
    using namespace tessik::detail_slides_actions;
    static const ActionSet set = [] {
        auto d = std::make_shared<ActionDef>();
        d->name = QStringLiteral("generate_slides");
        d->description = QStringLiteral(
            "Generate a polished presentation (slide deck) from a topic, and optionally from existing notes. Use this when the user "
            "asks to create slides, a presentation, or a deck. Tessik's own AI rewrites the source into one-claim-per-slide structure "
            "(it is NOT a copy of the note). Creates a new presentation note and opens it. Pass noteIds and/or a searchQuery to ground "
            "the deck in existing notes.");
        d->category = ActionCategory::note;
        d->params = {
            param(QStringLiteral("topic"), ActionParamType::string, true, QStringLiteral("The topic or theme for the presentation")),
            param(QStringLiteral("noteIds"), ActionParamType::stringArray, false,
                  QStringLiteral("Optional note IDs to base the presentation on. The AI restructures their content into slides and "
                                 "records provenance.")),
            param(QStringLiteral("searchQuery"), ActionParamType::string, false,
                  QStringLiteral("Optional search query to find related notes (full-text + semantic) to ground the deck in. Combined "
                                 "with noteIds.")),
            param(QStringLiteral("tags"), ActionParamType::stringArray, false,
                  QStringLiteral("Optional tag names to scope sourcing: notes carrying these tags become sources (raises the source "
                                 "cap to 20). Combined with noteIds/searchQuery.")),
            param(QStringLiteral("slideCount"), ActionParamType::int_, false,
                  QStringLiteral("Optional target slide count (4-30). Default adapts to the source volume.")),
            param(QStringLiteral("audience"), ActionParamType::string, false,
                  QStringLiteral("Optional audience hint (affects tone/verbosity, e.g. \"executives\", \"students\").")),
            param(QStringLiteral("theme"), ActionParamType::string, false,
                  QStringLiteral("Theme preset: editorial (default) | mono-bold | paper-classic")),
            param(QStringLiteral("aspectRatio"), ActionParamType::string, false,
                  QStringLiteral("Aspect ratio: \"16:9\" (default) or \"4:3\"")),
            param(QStringLiteral("locale"), ActionParamType::string, false,
                  QStringLiteral("Output language: \"zh\" for Chinese, \"en\" for English (default \"en\")")),
        };
        d->execute = generateSlides;
        d->safety = ActionSafety::confirmation;
        d->preview = action_defs::previewOf(previewText);
        return ActionSet{d};
    }();
    return set;
}
