#include "export/typography/typography_service.h"

TypographyService& TypographyService::instance() {
    return InstanceSlot<TypographyService>::getOr([] { return std::make_unique<TypographyService>(); });
}

TypographyService::TypographyService(std::unique_ptr<PdfFontCache> cache)
    : cache_(cache ? std::move(cache) : std::make_unique<PdfFontCache>()) {}

void TypographyService::initialize() {
    if (initialized_) return;
    cache_->initialize();
    initialized_ = true;
}

PdfFontSet TypographyService::loadFontsForTheme(const ExportTheme& theme) {
    initialize();
    if (auto it = sets_.constFind(theme.id); it != sets_.constEnd()) return *it;
    PdfFontSet set = cache_->buildFontSet(theme.bodyFontFamily, theme.headingFontFamily, QStringLiteral("JetBrains Mono"));
    sets_.insert(theme.id, set);
    return set;
}

PdfFontSet TypographyService::loadPdfFonts() {
    initialize();
    return cache_->buildFontSet(QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("Courier"));
}
