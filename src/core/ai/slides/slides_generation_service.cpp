#include "core/ai/slides/slides_generation_service.h"

#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/ai/slides/ai_slides_generator.h"
#include "core/ai/slides/slides_prompts.h"
#include "core/ai/summary/ai_summary_service.h"
#include "utils/instance_slot.h"

using SlidesGeneratorSlot = InstanceSlot<SlidesGenerator, std::shared_ptr<SlidesGenerator>>;

namespace tessik::detail_slides_service {

std::shared_ptr<SlidesGenerator> generatorInUse() {
    if (std::shared_ptr<SlidesGenerator> installed = SlidesGeneratorSlot::current()) return installed;
    static const std::shared_ptr<SlidesGenerator> model = std::make_shared<AiSlidesGenerator>(
        AiService::instance(), AiSummaryService::instance(), EmbeddingService::instance());
    return model;
}

}  // namespace tessik::detail_slides_service

SlidesGenerationResult SlidesGenerationResult::failure(QString message) {
    SlidesGenerationResult r;
    r.error = std::move(message);
    return r;
}

void SlidesGenerationService::setGenerator(std::shared_ptr<SlidesGenerator> generator) {
    SlidesGeneratorSlot::exchange(std::move(generator));
}

QString SlidesGenerationService::buildStepASystemPrompt(bool zh, std::optional<int> target, int sourceCount) {
    return slides_prompts::stepASystem(zh, target, sourceCount);
}

QCoro::Task<SlidesGenerationResult> SlidesGenerationService::generate(SlidesGenerationRequest request) {
    const std::shared_ptr<SlidesGenerator> generator = tessik::detail_slides_service::generatorInUse();
    SlidesGenerationResult r = co_await generator->generate(std::move(request));
    co_return r;
}

QCoro::Task<Json> SlidesGenerationService::materializeDeckMedia(Json deck, QString noteId, QMap<QString, QString> mediaSources) {
    const std::shared_ptr<SlidesGenerator> generator = tessik::detail_slides_service::generatorInUse();
    Json out = co_await generator->materializeDeckMedia(std::move(deck), std::move(noteId), std::move(mediaSources));
    co_return out;
}
