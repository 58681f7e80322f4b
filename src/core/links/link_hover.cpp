#include "core/links/link_hover.h"

#include "utils/bilingual.h"

namespace links {

QString buildHoverLinkTooltipLabel(const QString& displayText, const QString& target, const QString& type) {
    const QString d = displayText.trimmed();
    const bool plain = d.isEmpty() || d == target;
    if (type == QLatin1String("wiki")) {
        if (plain) return bilingual(QStringLiteral("Wikilink: "), QStringLiteral("双链：")) + target;
        return bilingual(QStringLiteral("Wikilink: %1\nTarget: %2"), QStringLiteral("双链：%1\n目标：%2"))
            .arg(d, target);
    }
    if (type == QLatin1String("web")) {
        if (plain) return QStringLiteral("URL：") + target;
        return bilingual(QStringLiteral("Link: %1\nURL: %2"), QStringLiteral("链接：%1\nURL：%2")).arg(d, target);
    }
    return target;
}

namespace {
// A crossed range (a view smaller than the card) takes its lower bound.
double clampLow(double v, double low, double high) { return high < low ? low : std::clamp(v, low, high); }
}  // namespace

QPointF placeLinkTooltip(const QPointF& pointer, const QSizeF& view) {
    return {clampLow(pointer.x() + 12, 12, view.width() - 380 - 12),
            clampLow(pointer.y() + 18, 12, view.height() - 90 - 12)};
}

QPointF placeLinkPreview(const QPointF& pointer, const QSizeF& view) {
    double left = pointer.x() + 16;
    double top = pointer.y() + 16;
    if (left + 320 > view.width()) left = pointer.x() - 330;
    if (top + 200 > view.height()) top = pointer.y() - 210;
    return {left, top};
}

QString prepareLinkPreviewContent(const QString& markdown) {
    if (markdown.trimmed().isEmpty()) return bilingual(QStringLiteral("_(empty note)_"), QStringLiteral("_(空笔记)_"));
    if (markdown.size() <= 500) return markdown;
    return markdown.left(500) + QStringLiteral("\n\n") +
           bilingual(QStringLiteral("...(more content)"), QStringLiteral("...(更多内容)"));
}

}  // namespace links
