#include "widgets/tags/tag_chip_model.h"

#include "core/doc_codec/meta_values.h"
#include "models/tag_clock.h"
#include "widgets/tags/tag_color_utils.h"
#include "utils/json.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <cmath>

using TagColorUtils::withAlpha;

namespace {

TagStyle overrideSemantic(TagStyle s, SemanticColor c) {
    s.semantic = c;
    s.colorHex.reset();
    return s;
}

double cornerRadius(const TagStyle& s) {
    if (s.borderRadius) return *s.borderRadius;
    switch (s.shape) {
        case PillShape::capsule:
            return 999;
        case PillShape::square:
            return 0;
        case PillShape::rounded:
            break;
    }
    return 6;
}

}  // namespace

DynamicResolved resolveDynamicStyle(const TagStyle& style, const std::optional<QDateTime>& deadline, bool isCompleted,
                                    int depth, Brightness brightness, const QDateTime& now) {
    if (!style.dynamic || !style.dynamic->hasAnyPart()) return {style, std::nullopt, false};
    const DynamicStyle& rules = *style.dynamic;
    DynamicResolved out{style, std::nullopt, false};
    if (rules.timeBased && deadline && deadline->isValid()) {
        const TimeBasedStyle& t = *rules.timeBased;
        const qint64 remainingMs = now.msecsTo(*deadline);
        const bool overdue = remainingMs < 0;
        const qint64 hours = remainingMs / 3'600'000;  // truncated towards zero
        const bool urgent = !overdue && hours <= t.urgentWithinHours.value_or(24);
        if (overdue && t.overdueColor) {
            out.style = overrideSemantic(out.style, *t.overdueColor);
        } else if (urgent && t.urgentColor) {
            out.style = overrideSemantic(out.style, *t.urgentColor);
        }
        out.pulse = t.pulseWhenUrgent && (overdue || urgent);
    }
    if (rules.stateBased && isCompleted && rules.stateBased->completedOpacity) {
        out.opacity = rules.stateBased->completedOpacity;
    }
    if (rules.hierarchyBased && depth > 0 && rules.hierarchyBased->depthDarkenPercent &&
        *rules.hierarchyBased->depthDarkenPercent > 0) {
        const QColor primary = out.style.getPrimaryColor(brightness);
        const double delta = -*rules.hierarchyBased->depthDarkenPercent / 100.0 * depth;
        out.style.colorHex = tag_color::colorToHex(TagColorUtils::shiftLightness(primary, delta, 0.05, 0.95));
        out.style.semantic.reset();
    }
    return out;
}

TagChipModel::TagChipModel(QObject* parent) : QObject(parent) { recompute(); }

void TagChipModel::setStyle(const std::optional<TagStyle>& style) {
    style_ = style;
    Q_EMIT inputChanged();
    recompute();
}

void TagChipModel::setOnTap(std::function<void()> fn) {
    onTap_ = std::move(fn);
    setTapEnabled(static_cast<bool>(onTap_));
}

void TagChipModel::setOnSelected(std::function<void(bool)> fn) {
    onSelected_ = std::move(fn);
    setSelectionEnabled(static_cast<bool>(onSelected_));
}

void TagChipModel::tap() {
    if (tapEnabled_) {
        if (onTap_) onTap_();
        Q_EMIT tapped();
        return;
    }
    if (selectable_ && selectionEnabled_) {
        if (onSelected_) onSelected_(!selected_);
        Q_EMIT selectionToggled(!selected_);
    }
}

void TagChipModel::setLabel(const QString& v) { setInput(label_, v); }

void TagChipModel::setColorHex(const QString& v) {
    // QML gives "" for an unset text: it means no colour, not an unreadable one.
    const std::optional<QString> next = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    if (next == colorHex_) return;
    colorHex_ = next;
    Q_EMIT inputChanged();
    recompute();
}

namespace {

// QML hands numbers over as reals and Qt's JSON reader made every number one;
// a whole one is the integer the style stores ("font_weight": 600).
void wholeRealsAsIntegers(Json& j) {
    if (j.is_structured()) {
        for (Json& v : j) wholeRealsAsIntegers(v);
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) j = std::int64_t(d);
    }
}

}  // namespace

void TagChipModel::setStyleJson(const QVariant& v) {
    styleJson_ = v;
    if (v.metaType() == QMetaType::fromType<TagStyle>()) {
        style_ = v.value<TagStyle>();
    } else if (const QVariantMap map = v.toMap(); map.isEmpty()) {
        style_.reset();
    } else {
        try {
            Json j = doc_codec::jsonFromMetaValue(map);
            wholeRealsAsIntegers(j);
            style_ = TagStyle::fromJson(j);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[TagChip] ignoring a style that cannot be read:" << e.what();
            style_.reset();
        }
    }
    Q_EMIT inputChanged();
    recompute();
}

QString TagChipModel::checkGlyph() const {
    const char32_t check[] = {0xe5ca};
    return QString::fromUcs4(check, 1);
}

void TagChipModel::recompute() {
    if (building_) return;
    const Brightness brightness = dark_ ? Brightness::dark : Brightness::light;
    const TagThemeTokens tokens = TagThemeTokens::of(dense_);

    TagStyle base;
    if (style_) {
        base = *style_;
    } else {
        base.colorHex = colorHex_;
        base.variant = filled_ ? PillVariant::filled : PillVariant::soft;
    }
    const std::optional<QDateTime> deadline = deadline_.isValid() ? std::optional<QDateTime>(deadline_) : std::nullopt;
    const DynamicResolved dyn = resolveDynamicStyle(base, deadline, isCompleted_, depth_, brightness, tag_clock::now());
    const TagStyle& s = dyn.style;
    const QColor primary = s.getPrimaryColor(brightness);
    const QColor transparent = QColor::fromRgba(0x00000000);
    const QColor white = QColor::fromRgba(0xFFFFFFFF);

    Resolved r;
    r.style = s;
    r.text = label_.trimmed();
    r.radius = cornerRadius(s);
    r.borderWidth = s.borderWidth.value_or(1);
    r.elevation = s.elevation.value_or(0);
    r.shadowColor = withAlpha(primary, 0.30);
    r.borderColor = transparent;

    switch (s.variant) {
        case PillVariant::filled:
            r.background = selected_ && dark_ ? primaryContainer_ : primary;
            r.foreground = !selected_ ? TagColorUtils::contrastColor(primary) : (dark_ ? containerForeground_ : white);
            break;
        case PillVariant::outlined:
            r.background = selected_ ? withAlpha(primary, 0.15) : transparent;
            r.borderColor = primary;
            r.foreground = primary;
            break;
        case PillVariant::soft: {
            const TagColorUtils::ProColors pro = TagColorUtils::getProColors(primary, dark_);
            r.background = selected_ ? withAlpha(primary, 0.25) : pro.bg;
            r.foreground = selected_ ? primary : pro.text;
            break;
        }
        case PillVariant::ghost:
            r.background = selected_ ? withAlpha(primary, 0.10) : transparent;
            r.foreground = primary;
            break;
        case PillVariant::glass:
            r.background = dark_ ? withAlpha(white, 0.10) : withAlpha(primary, 0.10);
            r.borderColor = withAlpha(primary, 0.20);
            r.foreground = primary;
            break;
        case PillVariant::gradient: {
            const GradientSpec gradient =
                s.gradient
                    ? *s.gradient
                    : GradientSpec{{tag_color::colorToHex(primary),
                                    tag_color::colorToHex(TagColorUtils::shiftLightness(primary, -0.2, 0.0, 1.0))},
                                   135,
                                   GradientType::linear};
            const PaintGradient paint = gradient.toPaintGradient();
            for (const QColor& c : paint.colors) r.gradientColors.append(c);
            r.gradientBegin = paint.begin;
            r.gradientEnd = paint.end;
            r.gradientRadial = paint.type == GradientType::radial;
            r.background = paint.colors.first();
            r.foreground = white;
            break;
        }
    }
    const bool baseVariant = s.variant != PillVariant::glass && s.variant != PillVariant::gradient;
    if (baseVariant && s.bgHex) r.background = TagColorUtils::parseHex(s.bgHex);
    if (baseVariant && s.textHex) r.foreground = TagColorUtils::parseHex(s.textHex);
    r.splashColor = s.variant == PillVariant::gradient ? QColor::fromRgba(0x3DFFFFFF) : withAlpha(r.foreground, 0.10);
    r.highlightColor = withAlpha(r.foreground, 0.05);

    const std::optional<double> opacity = dyn.opacity ? dyn.opacity : s.opacity;
    r.opacity = (opacity && !std::isnan(*opacity) && *opacity < 1) ? std::clamp(*opacity, 0.0, 1.0) : 1.0;
    r.pulse = dyn.pulse;
    r.glowIntensity = s.glowIntensity && *s.glowIntensity > 0 ? *s.glowIntensity : 0;
    r.glowColor = withAlpha(primary, std::clamp(0.5 * r.glowIntensity, 0.0, 1.0));

    if (s.icon.type != TagIconType::none) {
        if (s.icon.type == TagIconType::material) {
            const std::optional<TagIconGlyph> glyph = s.icon.iconData();
            r.leading = glyph ? QStringLiteral("material") : QStringLiteral("empty");
            if (glyph) r.iconGlyph = glyph->text();
            r.iconColor = s.icon.color ? TagColorUtils::parseHex(s.icon.color) : r.foreground;
        } else if (s.icon.type == TagIconType::emoji && s.icon.value) {
            r.leading = QStringLiteral("emoji");
            r.emoji = *s.icon.value;
        } else {
            r.leading = QStringLiteral("empty");
        }
    } else if (count_ >= 0) {
        r.leading = QStringLiteral("count");
        r.countText = count_ >= 100 ? QStringLiteral("99+") : QString::number(count_);
        r.badgeBackground = withAlpha(r.foreground, 0.10);
    }

    const bool depthRule = s.dynamic && s.dynamic->hierarchyBased && s.dynamic->hierarchyBased->showDepthIndicator;
    r.depthBar = depth_ > 0 && depthRule;
    r.depthBarColor = withAlpha(r.foreground, 0.30);

    r.labelFontSize = tokens.labelFontSize * s.fontScale.value_or(1);
    r.labelWeight = s.fontWeight ? static_cast<int>(std::clamp<qint64>(*s.fontWeight / 100, 1, 9)) * 100 : 500;
    r.letterSpacing = s.letterSpacing.value_or(0);
    r.strikeout = isCompleted_ && s.dynamic && s.dynamic->stateBased && s.dynamic->stateBased->completedStrikethrough;

    r_ = std::move(r);
    Q_EMIT appearanceChanged();
}
