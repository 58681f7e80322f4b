#include "widgets/editor/editor_status_bar.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/text_stats.h"

#include <algorithm>
#include <cmath>

int EditorStatusBarModel::computePercent(const std::optional<ScrollMetrics>& metrics) {
    if (!metrics) return 0;
    if (metrics->maxExtent > 0) {
        return int(std::round(std::clamp(metrics->offset / metrics->maxExtent * 100.0, 0.0, 100.0)));
    }
    return 100;
}

QString EditorStatusBarModel::textFor(int wordCount, int percent, bool narrow) {
    const QString pct = QString::number(percent) + QLatin1Char('%');
    if (narrow) return pct;
    const QString words = compactNumber(wordCount);
    return bilingual(words, words + QStringLiteral(" 字")) + QStringLiteral("  ·  ") + pct;
}

QString EditorStatusBarModel::tooltipFor(int wordCount, int percent) {
    const QString n = QString::number(wordCount);
    const QString p = QString::number(percent);
    return bilingual(n + QStringLiteral(" words · ") + p + QStringLiteral("% scrolled"),
                     n + QStringLiteral(" 字 · 已浏览 ") + p + QLatin1Char('%'));
}

void EditorStatusBarModel::setWordCount(int n) {
    if (n == wordCount_) return;
    wordCount_ = n;
    Q_EMIT changed();
}

void EditorStatusBarModel::setPercent(int p) {
    if (p == percent_) return;
    percent_ = p;
    Q_EMIT changed();
}

void EditorStatusBarModel::setPaperColorHex(const QString& hex) {
    if (hex == paper_) return;
    paper_ = hex;
    Q_EMIT changed();
}

void EditorStatusBarModel::setScreenWidth(qreal w) {
    if (qFuzzyCompare(w, width_)) return;
    width_ = w;
    Q_EMIT changed();
}

void EditorStatusBarModel::setChinese(bool c) {
    if (c == chinese_) return;
    chinese_ = c;
    Q_EMIT changed();
}

void EditorStatusBarModel::setCompact(bool c) {
    if (c == compact_) return;
    compact_ = c;
    Q_EMIT changed();
}

QColor EditorStatusBarModel::color() const {
    return QVwithOpacity(QVgetMutedInkColor(QVcolorWithFallback(paper_, Qt::white)), compact_ ? 0.32 : 0.4);
}

int EditorStatusBarModel::fontSize() const {
    if (narrow()) return compact_ ? 7 : 9;
    return compact_ ? 8 : 10;
}
