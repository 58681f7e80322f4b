#pragma once
// The deck generator on the language model: an outline (one claim per slide,
// a layout and the source notes of each), then the filled slides, held to
// the deck rules and written once more with feedback when they fail them.
// Source notes reach the model as "nr_<i>", their pictures as "img_<i>";
// notes with a note password of their own are never sources.
#include "core/ai/slides/deck_references.h"
#include "core/ai/slides/slides_generation_service.h"

#include <functional>

class AiService;
class AiSummaryService;
class EmbeddingService;

class AiSlidesGenerator : public SlidesGenerator {
public:
    using NotePasswordProbe = std::function<bool(const QString& noteId)>;

    static constexpr int kMaxSources = 10;
    static constexpr int kMaxSourcesWithTags = 20;
    static constexpr int kMaxPicturesPerNote = 3;
    static constexpr int kMaxPictures = 12;

    // The vault is reached at each call (the derived index, the open
    // repository, the note store), so one generator serves every vault.
    AiSlidesGenerator(AiService& ai, AiSummaryService& summaries, EmbeddingService& embeddings);

    QCoro::Task<SlidesGenerationResult> generate(SlidesGenerationRequest request) override;
    QCoro::Task<Json> materializeDeckMedia(Json deck, QString noteId, QMap<QString, QString> mediaSources) override;

    // The pictures of the sources in order, at most 3 per note and 12 in
    // all; a note that cannot be read gives none.
    QCoro::Task<QList<DeckSourceImage>> collectSourceImages(QStringList sourceNoteIds);

    // Tests stand in for the vault's own answer.
    void setNotePasswordProbe(NotePasswordProbe probe) { hasNotePassword_ = std::move(probe); }

private:
    QCoro::Task<QStringList> resolveNoteIds(QStringList noteIds, std::optional<QString> searchQuery, QStringList tags);
    QCoro::Task<QString> buildSourceDigest(QStringList sources, bool deep, bool zh);
    QCoro::Task<std::optional<Json>> runStepA(std::optional<QString> audience, QString digest, bool zh,
                                              std::optional<int> target, int sourceCount, QString topic);
    QCoro::Task<std::optional<Json>> runStepB(QString digest, std::optional<QString> feedback, bool zh, Json outline,
                                              QString topic);
    QCoro::Task<SlidesGenerationResult> run(SlidesGenerationRequest request);
    bool hasNotePassword(const QString& noteId) const;

    AiService& ai_;
    AiSummaryService& summaries_;
    EmbeddingService& embeddings_;
    NotePasswordProbe hasNotePassword_;
};
