#include "widgets/toolbox/tabs/page_style_qml.h"

#include "core/decoration/sticker_pack_registry.h"
#include "utils/color_utils.h"
#include "core/ink/ink_paper.h"
#include "widgets/toolbox/tabs/page_style_options.h"

#include <QtCore/QVariantMap>

namespace tessik::detail_page_style_qml {
QVariantMap dot(const PaperColorOption& o, const QString& current) {
    return {{"hex", o.hex},
            {"name", o.name},
            {"light", QVrelativeLuminance(QVcolorFromHex(o.hex)) > 0.5},
            {"selected", page_style::sameColor(o.hex, current)}};
}
}  // namespace tessik::detail_page_style_qml

using tessik::detail_page_style_qml::dot;

QVariantList PageStyleOptions::paperColorGroups(const QString& current) const {
    QVariantList out;
    for (const page_style::ColorGroup& g : page_style::paperColorGroups()) {
        QVariantList colors;
        for (const PaperColorOption& o : page_style::paperColorOptions()) {
            if (o.group == g.key) colors << dot(o, current);
        }
        if (!colors.isEmpty()) out << QVariantMap{{"title", page_style::paperColorGroupLabel(g.key)}, {"colors", colors}};
    }
    return out;
}

QVariantList PageStyleOptions::colorOptions(const QString& which, const QString& current) const {
    QVariantList out;
    const QList<PaperColorOption>& list =
        which == QLatin1String("font") ? page_style::fontColorOptions() : page_style::lineColorOptions();
    for (const PaperColorOption& o : list) out << dot(o, current);
    return out;
}

QVariantList PageStyleOptions::lineStyleEntries() const {
    QVariantList out;
    for (const auto& [key, label] : getLineStyleLabels()) out << QVariantMap{{"key", key}, {"label", label}};
    return out;
}

QVariantList PageStyleOptions::stickerPacks() const {
    QVariantList out;
    for (const StickerPack& p : StickerPackRegistry::instance().allPacks()) {
        out << QVariantMap{{"id", p.id}, {"name", p.name()}, {"icon", p.icon}};
    }
    return out;
}
