#include "widgets/tags/tag_color_utils.h"

#include "core/tags/tag_service.h"

#include <algorithm>
#include <cmath>

namespace TagColorUtils {

namespace {

double hueOf(const QColor& c) {
    const double h = c.hslHueF();
    return h < 0 ? 0 : h;
}
}  // namespace

QColor parseHex(const std::optional<QString>& text) {
    return TagServiceV2::parseHex(text.value_or(QString()));
}

QColor withAlpha(const QColor& c, double alpha) {
    QColor out = c;
    out.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return out;
}

ProColors getProColors(const QColor& color, bool dark) {
    const double h = hueOf(color);
    const double s = color.hslSaturationF();
    const double l = color.lightnessF();
    ProColors out;
    if (dark) {
        const double s2 = 0.7 * s;
        out.text = QColor::fromHslF(static_cast<float>(h), static_cast<float>(s2), 0.85f);
        out.border = QColor::fromHslF(static_cast<float>(h), static_cast<float>(s2), 0.5f);
        out.bg = withAlpha(color, 0.10);
    } else if (l > 0.6) {
        out.text = QColor::fromHslF(static_cast<float>(h), static_cast<float>(s), 0.35f);
        out.border = QColor::fromHslF(static_cast<float>(h), static_cast<float>(s), 0.7f);
        out.bg = withAlpha(color, 0.08);
    } else {
        out.text = color;
        out.border = withAlpha(color, 0.40);
        out.bg = withAlpha(color, 0.08);
    }
    return out;
}

double relativeLuminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor contrastColor(const QColor& c) {
    return relativeLuminance(c) > 0.5 ? QColor::fromRgba(0xFF000000) : QColor::fromRgba(0xFFFFFFFF);
}

QColor shiftLightness(const QColor& c, double delta, double lo, double hi) {
    const double l = std::clamp(c.lightnessF() + delta, lo, hi);
    return QColor::fromHslF(static_cast<float>(hueOf(c)), c.hslSaturationF(), static_cast<float>(l));
}

}  // namespace TagColorUtils
