#include "widgets/editor_pane/source_paper_item.h"

#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

SourcePaperItem::SourcePaperItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SourcePaperItem::setPaper(const QColor& v) { assign(paper_, v); }
void SourcePaperItem::setPaperStyle(const QString& v) { assign(paperStyle_, v); }
void SourcePaperItem::setLineColor(const QColor& v) { assign(lineColor_, v); }
void SourcePaperItem::setLineStyle(const QString& v) { assign(lineStyle_, v); }
void SourcePaperItem::setRuled(bool v) { assign(ruled_, v); }
void SourcePaperItem::setLineHeight(double v) { assign(lineHeight_, v); }
void SourcePaperItem::setBaseline(double v) { assign(baseline_, v); }
void SourcePaperItem::setScrollOffset(double v) { assign(scrollOffset_, v); }
void SourcePaperItem::setTopInset(double v) { assign(topInset_, v); }
void SourcePaperItem::setExtraOffset(double v) { assign(extraOffset_, v); }

LinedBackgroundSpec SourcePaperItem::lines() const {
    LinedBackgroundSpec l;
    l.lineSpacing = lineHeight_;
    l.baseline = baseline_;
    l.scrollOffset = scrollOffset_;
    l.top = topInset_;
    l.color = lineColor_;
    l.lineStyle = lineStyle_;
    l.devicePixelRatio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    l.dropBelowBaseline = extraOffset_;
    return l;
}

QList<double> SourcePaperItem::ruleYs() const {
    if (!ruled_ || paperStyle_ == u"grid") return {};
    return linedRuleYs(lines(), height());
}

void SourcePaperItem::paint(QPainter* painter) {
    const QRectF area(0, 0, width(), height());
    PaperBackgroundSpec paper;
    paper.paperStyle = paperStyle_;
    paper.paper = paper_;
    paper.lineColor = lineColor_;
    paper.lineStyle = lineStyle_;
    paper.lineSpacing = std::max(20.0, lineHeight_);
    paper.scrollOffset = 0;
    paintPaperBackground(painter, area, paper);
    // A grid paper draws its own lines.
    if (ruled_ && paperStyle_ != u"grid") paintLinedBackground(painter, area, lines());
}
