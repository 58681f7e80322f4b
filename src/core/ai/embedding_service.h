#pragma once
// Note embeddings for semantic search. Until the embedding index exists the
// service answers "not available": callers keep to keyword search and show
// no semantic controls.
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

struct EmbeddingHit {
    QString noteId;
    double similarity = 0;
};

class EmbeddingService {
public:
    static EmbeddingService& instance();

    bool isAvailable() const { return false; }
    // Hits at or above `threshold`, most similar first, at most `maxResults`.
    QCoro::Task<QList<EmbeddingHit>> search(QString text, int maxResults, double threshold);
    // Forgets a trashed note's vectors.
    void removeForNote(const QString& noteId);
};
