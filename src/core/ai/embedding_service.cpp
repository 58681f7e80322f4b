#include "core/ai/embedding_service.h"

EmbeddingService& EmbeddingService::instance() {
    static EmbeddingService service;
    return service;
}

QCoro::Task<QList<EmbeddingHit>> EmbeddingService::search(QString, int, double) { co_return {}; }

void EmbeddingService::removeForNote(const QString&) {}
