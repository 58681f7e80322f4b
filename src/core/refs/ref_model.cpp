#include "core/refs/ref_model.h"

#include "utils/bilingual.h"
#include "utils/instance_slot.h"

RefMode refModeFromName(const std::optional<QString>& name) {
    return name && *name == QLatin1String("embed") ? RefMode::embed : RefMode::reference;
}

RefPreview refPreviewFromName(const std::optional<QString>& name) {
    if (name && *name == QLatin1String("title")) return RefPreview::title;
    if (name && *name == QLatin1String("full")) return RefPreview::full;
    return RefPreview::snippet;
}

QString refModeName(RefMode mode) {
    return mode == RefMode::embed ? QStringLiteral("embed") : QStringLiteral("reference");
}

QString refPreviewName(RefPreview preview) {
    switch (preview) {
        case RefPreview::title: return QStringLiteral("title");
        case RefPreview::full: return QStringLiteral("full");
        case RefPreview::snippet: break;
    }
    return QStringLiteral("snippet");
}

QString refModeLabel(RefMode mode) {
    return mode == RefMode::embed ? bilingual(QStringLiteral("Embed"), QStringLiteral("嵌入"))
                                  : bilingual(QStringLiteral("Reference"), QStringLiteral("引用"));
}

QString refPreviewLabel(RefPreview preview) {
    switch (preview) {
        case RefPreview::title: return bilingual(QStringLiteral("Title only"), QStringLiteral("仅标题"));
        case RefPreview::full: return bilingual(QStringLiteral("Full content"), QStringLiteral("完整内容"));
        case RefPreview::snippet: break;
    }
    return bilingual(QStringLiteral("Title + Snippet"), QStringLiteral("标题+摘要"));
}

RefService& RefService::instance() {
    return InstanceSlot<RefService>::getOr([] { return std::make_unique<RefService>(); });
}

void RefService::init(Lookups lookups) { lookups_ = std::move(lookups); }
