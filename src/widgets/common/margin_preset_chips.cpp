#include "widgets/common/margin_preset_chips.h"

#include "utils/bilingual.h"

#include <algorithm>
#include <cmath>

namespace tessik::detail_margin_chips {

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }

QString sides(const PageMargins& m) {
    return oneDecimal(m.top) + QLatin1Char('/') + oneDecimal(m.right) + QLatin1Char('/') + oneDecimal(m.bottom) +
           QLatin1Char('/') + oneDecimal(m.left) + QStringLiteral(" mm");
}

std::optional<PageMargins> fromList(const QVariant& v) {
    const QVariantList l = v.toList();
    if (l.size() != 4) return std::nullopt;
    return PageMargins{l[0].toDouble(), l[1].toDouble(), l[2].toDouble(), l[3].toDouble()};
}

QVariantList toList(const PageMargins& m) { return {m.top, m.right, m.bottom, m.left}; }

}  // namespace tessik::detail_margin_chips

using namespace tessik::detail_margin_chips;

std::optional<PrintMargin> MarginPresetChips::matchPresetMm(double mm) {
    for (PrintMargin p : PrintMargin::values()) {
        if (std::abs(p.millimetres() - mm) < 0.05) return p;
    }
    return std::nullopt;
}

std::optional<PrintMargin> MarginPresetChips::matchPreset(const PageMargins& m) { return matchPrintMargin(m); }

bool MarginPresetChips::marginsApproxEqual(const PageMargins& a, const PageMargins& b) {
    return std::abs(a.top - b.top) < 0.05 && std::abs(a.right - b.right) < 0.05 &&
           std::abs(a.bottom - b.bottom) < 0.05 && std::abs(a.left - b.left) < 0.05;
}

void MarginPresetChips::setMargins(const PageMargins& m) {
    margins_ = m;
    // Margins matching no preset open in Custom; later margins from the
    // caller leave the mode alone.
    if (!shown_) {
        shown_ = true;
        customMode_ = !matchPreset(m);
    }
    Q_EMIT changed();
}

QVariantList MarginPresetChips::marginsList() const { return toList(margins_); }

void MarginPresetChips::setMarginsList(const QVariantList& list) {
    if (const std::optional<PageMargins> m = fromList(list)) setMargins(*m);
}

void MarginPresetChips::setEditorMargins(std::optional<PageMargins> m) {
    editorMargins_ = m;
    Q_EMIT changed();
}

QVariant MarginPresetChips::editorMarginsValue() const {
    return editorMargins_ ? QVariant(toList(*editorMargins_)) : QVariant();
}

void MarginPresetChips::setEditorMarginsValue(const QVariant& value) { setEditorMargins(fromList(value)); }

QVariantMap MarginPresetChips::view() const {
    const std::optional<PrintMargin> p = matchPreset(margins_);
    const bool customSelected = allowCustom_ && (customMode_ || !p);
    QVariantList chips;
    for (PrintMargin m : PrintMargin::values()) {
        chips << QVariantMap{{"label", m.localizedLabel()}, {"selected", p && *p == m && !customMode_}};
    }
    if (allowCustom_) {
        chips << QVariantMap{{"label", bilingual(QStringLiteral("Custom"), QStringLiteral("自定义"))},
                             {"selected", customSelected}};
    }
    const bool diff = editorMargins_ && !marginsApproxEqual(*editorMargins_, margins_);
    QString hint;
    if (diff) {
        const std::optional<PrintMargin> e = matchPreset(*editorMargins_);
        const QString x = e ? e->localizedLabel() : sides(*editorMargins_);
        hint = bilingual(QStringLiteral("Editor uses "), QStringLiteral("编辑器为：")) + x;
    }
    QString off;
    if (!p && !allowCustom_ && !diff) {
        off = bilingual(QStringLiteral("Custom"), QStringLiteral("自定义")) + QStringLiteral(": ") + sides(margins_);
    }
    return {{"chips", chips}, {"showEditor", customSelected}, {"offPreset", off}, {"diffHint", hint},
            {"resetLabel", bilingual(QStringLiteral("Reset"), QStringLiteral("重置"))}};
}

void MarginPresetChips::choose(const PageMargins& m) { Q_EMIT marginsChosen(toList(m)); }

void MarginPresetChips::tapPreset(int index) {
    if (index < 0 || index >= PrintMargin::values().size()) return;
    customMode_ = false;
    Q_EMIT changed();
    choose(PageMargins::fromPrintMargin(PrintMargin::values()[index]));
}

void MarginPresetChips::tapCustom() {
    customMode_ = true;
    Q_EMIT changed();
    choose(margins_);
}

void MarginPresetChips::tapReset() {
    if (!editorMargins_) return;
    customMode_ = !matchPreset(*editorMargins_);
    Q_EMIT changed();
    choose(*editorMargins_);
}

void MarginPresetChips::toggleLink() {
    const bool next = !linked_;
    Q_EMIT linkToggled(next);
    if (next) {
        const double mean = margins_.mean();
        choose({mean, mean, mean, mean});
    }
}

void MarginPresetChips::setSide(const QString& side, double mm) {
    if (linked_) {
        choose({mm, mm, mm, mm});
        return;
    }
    std::optional<double> t, r, b, l;
    if (side == QLatin1String("top")) t = mm;
    if (side == QLatin1String("right")) r = mm;
    if (side == QLatin1String("bottom")) b = mm;
    if (side == QLatin1String("left")) l = mm;
    choose(margins_.copyWith(t, r, b, l));
}

QString MarginPresetChips::bilingual(const QString& en, const QString& zh) const { return ::bilingual(en, zh); }

// ---- MmFieldState ----------------------------------------------------------------

std::optional<double> MmFieldState::parsed(const QString& text) const {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return std::clamp(v, 0.0, 50.0);
}

void MmFieldState::setValue(double v) {
    const bool first = !started_;
    started_ = true;
    const bool moved = std::abs(v - value_) >= 0.05;
    value_ = v;
    if (first || (!focused_ && moved)) {
        text_ = oneDecimal(v);
        Q_EMIT textChanged();
    }
}

void MmFieldState::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (!focused) commit();
    Q_EMIT textChanged();
}

void MmFieldState::typed(const QString& text) {
    text_ = text;
    const std::optional<double> v = parsed(text);
    if (!v || std::abs(*v - value_) < 0.05) return;
    value_ = *v;
    Q_EMIT valueChosen(*v);
}

void MmFieldState::commit() {
    const std::optional<double> v = parsed(text_);
    if (!v) {
        text_ = oneDecimal(value_);
        Q_EMIT textChanged();
        return;
    }
    const bool moved = std::abs(*v - value_) >= 0.05;
    value_ = *v;
    text_ = oneDecimal(*v);
    Q_EMIT textChanged();
    if (moved) Q_EMIT valueChosen(*v);
}

bool MmFieldState::wheel(double dy, bool shift) {
    if (std::abs(dy) < 0.1) return false;
    const double direction = dy > 0 ? -1 : 1;
    const double v = std::clamp(value_ + direction * (shift ? 5 : 1), 0.0, 50.0);
    if (std::abs(v - value_) < 0.05) return false;
    value_ = v;
    text_ = oneDecimal(v);
    Q_EMIT textChanged();
    Q_EMIT valueChosen(v);
    return true;
}
