#include "widgets/ink_canvas/ink_width_picker.h"

#include "utils/bilingual.h"

#include <QtCore/QVariantMap>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_width_picker {

struct Preset {
    const char* key;
    double width;
};
constexpr Preset kPresets[] = {{"xfine", 0.8}, {"fine", 1.5}, {"medium", 2.5}, {"thick", 5.5}, {"xthick", 10.0}};

}  // namespace tessik::detail_ink_width_picker

namespace iwp_detail = tessik::detail_ink_width_picker;

QString InkWidthPicker::labelForKey(const QString& key) {
    if (key == u"xfine") return bilingual(QStringLiteral("Extra Fine"), QStringLiteral("极细"));
    if (key == u"fine") return bilingual(QStringLiteral("Fine"), QStringLiteral("细"));
    if (key == u"medium") return bilingual(QStringLiteral("Medium"), QStringLiteral("中"));
    if (key == u"thick") return bilingual(QStringLiteral("Thick"), QStringLiteral("粗"));
    if (key == u"xthick") return bilingual(QStringLiteral("Extra Thick"), QStringLiteral("极粗"));
    return key;
}

QVariantList InkWidthPicker::presets() {
    QVariantList out;
    for (const auto& p : iwp_detail::kPresets) {
        const QString key = QString::fromLatin1(p.key);
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("width"), p.width},
                           {QStringLiteral("label"), labelForKey(key)}};
    }
    return out;
}

QString InkWidthPicker::format(double width) { return QString::number(width, 'f', width >= 10 ? 1 : 2); }

QString InkWidthPicker::selectedKey() const {
    for (const auto& p : iwp_detail::kPresets)
        if (std::abs(p.width - width_) < 0.01) return QString::fromLatin1(p.key);
    return {};
}

void InkWidthPicker::setInitialWidth(double w) { apply(w); }

void InkWidthPicker::apply(double width, bool fromText) {
    if (!std::isfinite(width)) return;
    width_ = std::clamp(width, kMin, kMax);
    if (!fromText) text_ = format(width_);
    emit changed();
}

void InkWidthPicker::applyFromText(const QString& text) {
    const QString t = text.trimmed();
    // Digits and one point only, as the field takes.
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.isEmpty() || t.count(u'.') > 1) return;
    text_ = text;
    apply(v, true);
}
