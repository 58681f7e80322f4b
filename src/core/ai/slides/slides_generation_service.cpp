#include "core/ai/slides/slides_generation_service.h"

#include "utils/instance_slot.h"

using SlidesGeneratorSlot = InstanceSlot<SlidesGenerator, std::shared_ptr<SlidesGenerator>>;

SlidesGenerationResult SlidesGenerationResult::failure(QString message) {
    SlidesGenerationResult r;
    r.error = std::move(message);
    return r;
}

void SlidesGenerationService::setGenerator(std::shared_ptr<SlidesGenerator> generator) {
    SlidesGeneratorSlot::exchange(std::move(generator));
}

QCoro::Task<SlidesGenerationResult> SlidesGenerationService::generate(SlidesGenerationRequest request) {
    const std::shared_ptr<SlidesGenerator> generator = SlidesGeneratorSlot::current();
    if (!generator) co_return SlidesGenerationResult::failure(QStringLiteral("slide generation is not available"));
    SlidesGenerationResult r = co_await generator->generate(std::move(request));
    co_return r;
}

QCoro::Task<Json> SlidesGenerationService::materializeDeckMedia(Json deck, QString noteId, QMap<QString, QString> mediaSources) {
    const std::shared_ptr<SlidesGenerator> generator = SlidesGeneratorSlot::current();
    if (!generator) co_return deck;
    Json out = co_await generator->materializeDeckMedia(std::move(deck), std::move(noteId), std::move(mediaSources));
    co_return out;
}
