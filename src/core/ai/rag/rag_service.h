#pragma once
// Answers from the user's own notes: the notes nearest to a question become
// sources (at most 2000 characters each) and the main model is asked to
// answer from them only.
#include "core/ai/ai_provider.h"
#include "core/ai/embedding/embedding_service.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

struct RagSource {
    QString title;  // the note id when the note is not listed
    QString text;   // at most kMaxSourceChars, not trimmed
    double similarity = 0;
};

class AiService;

class RagService {
public:
    static constexpr int kMaxSourceChars = 2000;
    static constexpr double kMinScore = 0.45;

    static RagService& instance();
    explicit RagService(EmbeddingService& embeddings = EmbeddingService::instance(), AiService* ai = nullptr);

    bool isAvailable() const;
    // Best first; never throws.
    QCoro::Task<QList<RagSource>> retrieveSources(QString question, QHash<QString, EmbedNote> notes, int limit);
    // The answer's pieces; an empty stream without a main provider or sources.
    AiTextStream askStream(const QString& question, const QList<RagSource>& sources);

    // The request askStream sends.
    static AiRequest requestFor(const QString& question, const QList<RagSource>& sources);

private:
    AiService& ai() const;

    EmbeddingService& embeddings_;
    // Who answers; the shared service when none was given.
    AiService* ai_;
};
