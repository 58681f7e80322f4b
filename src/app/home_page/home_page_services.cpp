#include "app/home_page/home_page_services.h"

#include "core/ai/ai_config.h"
#include "core/ai/ai_service.h"
#include "core/ai/tags/ai_tag_provider.h"
#include "core/tags/tag_service.h"
#include "core/ai/writing/ai_writing_service.h"
#include "utils/errors.h"

#include <QtCore/QDebug>

namespace tessik::detail_home_page_services {

QCoro::Task<void> configure(AiConfig main, std::optional<AiConfig> backup) {
    try {
        auto starting = AiService::instance().init(std::move(main), std::move(backup));
        co_await std::move(starting);
    } catch (...) {
        qWarning().noquote() << "[AI] not started:" << AiService::sanitizeError(failureMessage(std::current_exception()));
    }
}

}  // namespace tessik::detail_home_page_services

namespace home_page_services {

void initAiService(const AppSettings& settings) {
    // Before the store first asks for recommendations: it makes its providers once.
    TagServiceV2::setAiProviderFactory(
        [](TagServiceV2& store) -> std::shared_ptr<TagRecommendationProvider> { return std::make_shared<AiTagProvider>(store); });
    try {
        tessik::detail_home_page_services::configure(AiConfig::fromSettings(settings), AiConfig::backupFromSettings(settings));
        const QString target = settings.aiTranslateTargetLang.trimmed();
        AiWritingService::instance().setTranslationTarget(target.isEmpty() ? std::nullopt : std::optional<QString>(target));
    } catch (...) {
        qWarning().noquote() << "[AI] not started:" << AiService::sanitizeError(failureMessage(std::current_exception()));
    }
}

}  // namespace home_page_services
