#include "core/ai/slides/ai_slides_generator.h"

#include "core/agent_api/injected_content_sanitizer.h"
#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/doc_codec/block_index.h"
#include "core/ai/slides/slides_prompts.h"
#include "core/ai/summary/ai_summary_service.h"
#include "core/derived/derived_service.h"
#include "core/images/image_compression_service.h"
#include "models/slides/deck_spec.h"
#include "models/slides/deck_spec_validator.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <chrono>

namespace tessik::detail_ai_slides {

const QStringList kThemes{"editorial", "mono-bold", "paper-classic"};

QString chosen(bool zh, const char* chinese, const char* english) {
    return zh ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

// The model's JSON object, with one surrounding code fence removed; none for
// any other value or text that does not decode.
std::optional<Json> parseJsonMap(const QString& answer) {
    QString text = answer.trimmed();
    if (text.startsWith(QLatin1String("```"))) {
        static const QRegularExpression opening(QStringLiteral("\\A```[A-Za-z]*\\n?"));
        static const QRegularExpression closing(QStringLiteral("\\n?```\\z"));
        text.remove(opening);
        text.remove(closing);
    }
    std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

// Every content slide has neither bullets, nor a body, nor an emphasis.
bool isContentDegenerate(const QList<DeckSlide>& slides) {
    bool anyContent = false;
    for (const DeckSlide& s : slides) {
        if (!deck_layouts::isContent(s.layout)) continue;
        anyContent = true;
        const bool blankBody = !s.body || s.body->trimmed().isEmpty();
        if (!s.bullets.isEmpty() || !blankBody || s.emphasis) return false;
    }
    return anyContent;
}

QString textMember(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? json::toQ(it->get<std::string>()) : QString();
}


qint64 nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The open vault's repository; null while none is open.
std::shared_ptr<EncryptedRepo> openRepo() {
    try {
        return EncryptedRepo::to();
    } catch (...) {
        return nullptr;
    }
}

bool defaultHasNotePassword(const QString& noteId) {
    const std::shared_ptr<EncryptedRepo> repo = openRepo();
    // Unknown counts as protected: its text stays away from the provider.
    return !repo || repo->notePasswords().noteHasNp(noteId);
}

}  // namespace tessik::detail_ai_slides

AiSlidesGenerator::AiSlidesGenerator(AiService& ai, AiSummaryService& summaries, EmbeddingService& embeddings)
    : ai_(ai), summaries_(summaries), embeddings_(embeddings),
      hasNotePassword_(&tessik::detail_ai_slides::defaultHasNotePassword) {}

bool AiSlidesGenerator::hasNotePassword(const QString& noteId) const { return hasNotePassword_ && hasNotePassword_(noteId); }

QCoro::Task<SlidesGenerationResult> AiSlidesGenerator::generate(SlidesGenerationRequest request) {
    using namespace tessik::detail_ai_slides;
    QString message;
    try {
        SlidesGenerationResult result = co_await run(std::move(request));
        co_return result;
    } catch (const AiProviderException& e) {
        message = e.message();
    } catch (...) {
        message = QStringLiteral("generation failed: ") + failureTypeName(std::current_exception());
    }
    co_return SlidesGenerationResult::failure(message);
}

QCoro::Task<SlidesGenerationResult> AiSlidesGenerator::run(SlidesGenerationRequest request) {
    using namespace tessik::detail_ai_slides;
    const QString topic = request.topic.trimmed();
    if (topic.isEmpty()) co_return SlidesGenerationResult::failure(QStringLiteral("topic is required"));
    if (!ai_.provider()) co_return SlidesGenerationResult::failure(QStringLiteral("AI provider is not configured"));
    const bool zh = request.locale == QLatin1String("zh");
    const QString theme = kThemes.contains(request.theme) ? request.theme : QStringLiteral("editorial");
    const QString aspectRatio = request.aspectRatio == QLatin1String("4:3") ? QStringLiteral("4:3") : QStringLiteral("16:9");

    QStringList sources = co_await resolveNoteIds(request.noteIds, request.searchQuery, request.tags);
    const std::optional<QString> preferred = request.preferredNoteId;
    if (sources.isEmpty() && preferred && DerivedService::instance().getSearchEntry(*preferred) && !hasNotePassword(*preferred)) {
        sources = QStringList{*preferred};
    } else if (sources.isEmpty() && request.groundFromTopicIfEmpty) {
        const std::optional<QString> query = topic;
        sources = co_await resolveNoteIds(QStringList(), query, QStringList());
    }
    const QList<DeckSourceImage> images = co_await collectSourceImages(sources);
    const bool deep = !request.tags.isEmpty() || sources.size() > kMaxSources;
    const QString sourceDigest = co_await buildSourceDigest(sources, deep, zh);
    const QString digest = sourceDigest + deck_refs::buildImageDigest(images, sources, zh);

    std::optional<int> target;
    if (request.slideCount) target = std::clamp(*request.slideCount, 4, 30);
    const std::optional<Json> outline = co_await runStepA(request.audience, digest, zh, target, int(sources.size()), topic);
    if (!outline || !outline->contains("slides") || !(*outline)["slides"].is_array() || (*outline)["slides"].empty()) {
        co_return SlidesGenerationResult::failure(chosen(zh, "AI 未能规划出幻灯片骨架", "AI returned an empty outline"));
    }

    std::optional<QString> feedback;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<Json> answer = co_await runStepB(digest, feedback, zh, *outline, topic);
        if (!answer) co_return SlidesGenerationResult::failure(chosen(zh, "AI 未能生成幻灯片内容", "AI returned no slide content"));
        Json deck = std::move(*answer);
        deck["version"] = 1;
        deck["theme"] = json::toStd(theme);
        deck["aspect_ratio"] = json::toStd(aspectRatio);
        QString title = textMember(deck, "title");
        if (title.trimmed().isEmpty()) title = textMember(*outline, "title");
        if (title.trimmed().isEmpty()) title = topic;
        deck["title"] = json::toStd(title);

        deck_refs::resolveSlideProvenance(deck, sources);
        const QMap<QString, QString> media = deck_refs::resolveMediaRefs(deck, *outline, images);
        deck_refs::postProcessDeckJson(deck);
        try {
            sanitizeInjectedDeckInPlace(deck);
        } catch (...) {
            co_return SlidesGenerationResult::failure(chosen(zh, "内容安全校验失败", "content failed security validation"));
        }

        const DeckSpec parsed = DeckSpec::fromJson(deck);
        const DeckValidationResult checked = DeckSpecValidator::validate(parsed);
        if (!checked.isValid()) {
            if (attempt == 1) {
                co_return SlidesGenerationResult::failure(
                    chosen(zh, "生成的幻灯片不符合质量约束（已重试一次）", "Generated deck failed quality gates (retried once)"));
            }
            feedback = slides_prompts::ruleFeedback(zh, checked.summary());
            continue;
        }
        if (attempt == 0 && isContentDegenerate(parsed.slides)) {
            feedback = slides_prompts::contentFeedback(zh);
            continue;
        }
        SlidesGenerationResult ok;
        ok.deckJson = std::move(deck);
        ok.slideCount = int(parsed.slides.size());
        ok.mediaSourceNoteIds = media;
        co_return ok;
    }
    co_return SlidesGenerationResult::failure(
        chosen(zh, "生成的幻灯片不符合质量约束（已重试一次）", "Generated deck failed quality gates (retried once)"));
}

QCoro::Task<QStringList> AiSlidesGenerator::resolveNoteIds(QStringList noteIds, std::optional<QString> searchQuery,
                                                          QStringList tags) {
    const DerivedService& derived = DerivedService::instance();
    QStringList ids;
    auto add = [&ids, &derived](const QString& id, bool mustBeIndexed) {
        if (id.isEmpty() || ids.contains(id)) return;
        if (mustBeIndexed && !derived.getSearchEntry(id)) return;
        ids << id;
    };
    for (const QString& id : noteIds) add(id, true);
    for (const QString& tag : tags) {
        const QString name = tag.trimmed();
        if (name.isEmpty()) continue;
        for (const TagIndexEntry& e : derived.index().getNotesWithTag(name)) add(e.noteId, true);
    }
    const QString query = searchQuery.value_or(QString()).trimmed();
    if (!query.isEmpty()) {
        for (const SearchResult& r : derived.searchNotes(query, 6)) add(r.noteId, false);
        if (embeddings_.isAvailable()) {
            try {
                const QList<EmbeddingHit> hits = co_await embeddings_.search(query, 6, 0.3);
                for (const EmbeddingHit& h : hits) add(h.noteId, false);
            } catch (...) {
                // Semantic matches are extra; the keyword ones stand alone.
            }
        }
    }
    // Decided: a note with its own password never goes to the provider from here.
    ids.erase(std::remove_if(ids.begin(), ids.end(), [this](const QString& id) { return hasNotePassword(id); }), ids.end());
    co_return ids.mid(0, tags.isEmpty() ? kMaxSources : kMaxSourcesWithTags);
}

QCoro::Task<QString> AiSlidesGenerator::buildSourceDigest(QStringList sources, bool deep, bool zh) {
    if (sources.isEmpty()) co_return QString();
    const DerivedService& derived = DerivedService::instance();
    QStringList titles;
    QStringList contents;
    qsizetype total = 0;
    for (const QString& id : sources) {
        const std::optional<SearchIndexEntry> entry = derived.getSearchEntry(id);
        titles << (entry && !entry->title.isEmpty() ? entry->title : id);
        contents << (entry ? entry->plainText.toString() : QString());
        total += contents.last().size();
    }
    const bool summarise = total > 8000 || deep;
    const qsizetype limit = sources.size() == 1 ? 8000 : 1500;
    QStringList lines;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        QString content = contents[i];
        bool summarised = false;
        if (summarise && content.trimmed().size() >= AiSummaryService::kMinContentChars) {
            try {
                const AiSummaryResult s = co_await summaries_.getSummary(content, sources[i], titles[i]);
                content = s.summary;
                summarised = true;
            } catch (...) {
                // The cut text stands in for a summary that failed.
            }
        }
        if (!summarised && content.size() > limit) content = content.left(limit) + QStringLiteral("...");
        QString line = QStringLiteral("- \"") + titles[i] + QStringLiteral("\" (id: nr_%1)").arg(i);
        if (!content.trimmed().isEmpty()) line += QStringLiteral("\n  ") + slides_prompts::contentLabel(zh) + QStringLiteral(": ") + content;
        lines << line;
    }
    co_return slides_prompts::digestHeader(zh) + lines.join(QLatin1Char('\n'));
}

QCoro::Task<std::optional<Json>> AiSlidesGenerator::runStepA(std::optional<QString> audience, QString digest, bool zh,
                                                             std::optional<int> target, int sourceCount, QString topic) {
    using namespace tessik::detail_ai_slides;
    AiRequest r;
    r.systemPrompt = SlidesGenerationService::buildStepASystemPrompt(zh, target, sourceCount);
    r.userPrompt = slides_prompts::topicLine(zh, topic);
    if (audience && !audience->trimmed().isEmpty()) r.userPrompt += slides_prompts::audienceLine(zh, audience->trimmed());
    r.userPrompt += digest;
    r.temperature = 0.7;
    r.maxTokens = 1500;
    r.jsonMode = true;
    const AiResult answer = co_await ai_.complete(std::move(r), QStringLiteral("other"));
    co_return parseJsonMap(answer.text);
}

QCoro::Task<std::optional<Json>> AiSlidesGenerator::runStepB(QString digest, std::optional<QString> feedback, bool zh,
                                                             Json outline, QString topic) {
    using namespace tessik::detail_ai_slides;
    AiRequest r;
    r.systemPrompt = slides_prompts::stepBSystem(zh);
    if (feedback) r.systemPrompt += QStringLiteral("\n\n") + *feedback;
    r.userPrompt = slides_prompts::topicLine(zh, topic) + slides_prompts::outlineHeader(zh) + json::dumpString(outline["slides"]) + digest;
    r.temperature = 0.7;
    r.maxTokens = 4000;
    r.jsonMode = true;
    const AiResult answer = co_await ai_.complete(std::move(r), QStringLiteral("other"));
    co_return parseJsonMap(answer.text);
}

QCoro::Task<QList<DeckSourceImage>> AiSlidesGenerator::collectSourceImages(QStringList sourceNoteIds) {
    QList<DeckSourceImage> images;
    const std::shared_ptr<EncryptedRepo> repo = tessik::detail_ai_slides::openRepo();
    if (!repo) co_return images;
    for (const QString& noteId : sourceNoteIds) {
        if (images.size() >= kMaxPictures) break;
        std::optional<Json> primary;
        try {
            primary = co_await repo->readPrimaryJson(noteId);
        } catch (...) {
            continue;  // a note that cannot be read gives no pictures
        }
        if (!primary || !primary->is_object() || !primary->contains("doc")) continue;
        const Json& doc = (*primary)["doc"];
        if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_array() || !doc.contains("blocks") ||
            !doc["blocks"].is_object()) {
            continue;
        }
        const doc_codec::BlockIndex blocks(doc["blocks"]);
        QString lastHeading;
        int ofNote = 0;
        for (const Json& id : doc["root"]) {
            if (ofNote >= kMaxPicturesPerNote || images.size() >= kMaxPictures) break;
            if (!id.is_string()) continue;
            const Json* it = blocks.ofEntry(id);
            if (!it || !it->is_object()) continue;
            const QString type = tessik::detail_ai_slides::textMember(*it, "type");
            const auto content = it->find("content");
            if (content == it->end() || !content->is_object()) continue;
            if (type == QLatin1String("heading")) {
                const QString text = tessik::detail_ai_slides::textMember(*content, "text").trimmed();
                if (!text.isEmpty()) lastHeading = text;
            } else if (type == QLatin1String("image")) {
                const auto rid = content->find("resource_id");
                QString resourceId;
                if (rid != content->end() && rid->is_string()) resourceId = json::toQ(rid->get<std::string>());
                else if (rid != content->end() && rid->is_number()) resourceId = json::dumpString(*rid);
                if (resourceId.isEmpty()) continue;
                QStringList hint;
                const QString alt = tessik::detail_ai_slides::textMember(*content, "alt").trimmed();
                if (!alt.isEmpty()) hint << alt;
                if (!lastHeading.isEmpty()) hint << lastHeading;
                images << DeckSourceImage{QStringLiteral("img_%1").arg(images.size()), hint.join(QStringLiteral(" — ")), noteId,
                                          resourceId};
                ++ofNote;
            }
        }
    }
    co_return images;
}

QCoro::Task<Json> AiSlidesGenerator::materializeDeckMedia(Json deck, QString noteId, QMap<QString, QString> mediaSources) {
    using namespace tessik::detail_ai_slides;
    if (mediaSources.isEmpty() || !deck.is_object() || !deck.contains("slides") || !deck["slides"].is_array()) co_return deck;
    const std::shared_ptr<EncryptedRepo> repo = openRepo();
    int sequence = 0;
    for (qsizetype i = 0; i < qsizetype(deck["slides"].size()); ++i) {
        Json& slide = deck["slides"][size_t(i)];
        const QString key = deck_refs::slideKey(slide, int(i));
        if (!slide.is_object() || !mediaSources.contains(key) || !slide.contains("media") || !slide["media"].is_object()) continue;
        const QString resourceId = textMember(slide["media"], "resource_id");
        if (resourceId.isEmpty()) {
            slide.erase("media");
            continue;
        }
        std::optional<QString> stored;
        QString mime;
        try {
            if (!repo) throw StateError(QStringLiteral("Vault not unlocked"), QStringLiteral("库未解锁"));
            const QByteArray bytes = co_await repo->attachments().readAttachment(mediaSources.value(key), resourceId);
            const CompressionResult shrunk = co_await ImageCompressionService::instance().compress(bytes, 1920, 85);
            const QPair<QString, QString> kind = deckImageExtAndMime(resourceId, shrunk.compressed);
            mime = kind.second;
            const QString name = QStringLiteral("deck_%1_%2.%3").arg(nowMicros()).arg(sequence).arg(kind.first);
            ++sequence;
            stored = co_await NoteService::instance().saveDeckAttachment(shrunk.bytes, name, noteId);
        } catch (...) {
            stored.reset();  // the deck stays valid without this picture
        }
        if (stored) {
            slide["media"]["resource_id"] = json::toStd(*stored);
            slide["media"]["mime"] = json::toStd(mime);
        } else {
            slide.erase("media");
        }
    }
    co_return deck;
}
