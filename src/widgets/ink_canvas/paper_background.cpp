#include "widgets/ink_canvas/paper_background.h"

#include "core/ink/ink_paper.h"

#include <QtGui/QPainter>

namespace detail_paper_background {

LinedBgPainter rows(const LinedBackgroundSpec& spec) {
    LinedBgPainter r;
    r.lineHeight = spec.lineSpacing;
    r.baselineOffset = spec.baseline;
    r.scrollOffset = spec.scrollOffset;
    r.topPadding = spec.top;
    r.lineColor = spec.color;
    r.lineStyle = spec.lineStyle;
    r.devicePixelRatio = spec.devicePixelRatio;
    r.extraOffset = spec.dropBelowBaseline;
    return r;
}

PaperBackground paperOf(const PaperBackgroundSpec& spec) {
    PaperBackground paper;
    paper.paperStyle = spec.paperStyle;
    paper.paperColorHex = spec.paper.name(QColor::HexArgb);
    paper.lineColor = spec.lineColor.name(QColor::HexArgb);
    paper.lineStyle = spec.lineStyle;
    paper.lineHeight = spec.lineSpacing;
    paper.offset = spec.scrollOffset;
    paper.gridVerticalOnly = spec.verticalGridOnly;
    // Rows come from the lined painter, which knows the text's baselines.
    paper.showRows = false;
    return paper;
}

}  // namespace detail_paper_background

std::optional<QColor> plainPaperColor(const PaperBackgroundSpec& spec) {
    return detail_paper_background::paperOf(spec).plainColor();
}

void paintPaperBackground(QPainter* painter, const QRectF& area, const PaperBackgroundSpec& spec) {
    const PaperBackground paper = detail_paper_background::paperOf(spec);
    painter->save();
    painter->translate(area.topLeft());
    paper.paint(painter, area.size());
    painter->restore();
}

QList<double> linedRuleYs(const LinedBackgroundSpec& spec, double height) {
    return detail_paper_background::rows(spec).rowYs(height, false);
}

void paintLinedBackground(QPainter* painter, const QRectF& area, const LinedBackgroundSpec& spec) {
    painter->save();
    painter->translate(area.topLeft());
    detail_paper_background::rows(spec).paint(painter, area.size());
    painter->restore();
}
