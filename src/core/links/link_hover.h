#pragma once
// The card shown while the pointer rests on a link: its text and where it
// goes in the view.
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

namespace links {

// "wiki", "web" or anything else (the target alone).
QString buildHoverLinkTooltipLabel(const QString& displayText, const QString& target, const QString& type);

// Top-left of the tooltip (380 wide, 90 high) for a pointer at `pointer` in
// a view of `view` size. In a view too small for both bounds, the lower
// bound wins.
QPointF placeLinkTooltip(const QPointF& pointer, const QSizeF& view);

// Top-left of the preview card (320 × 200): right of and below the
// pointer, or left of and above it where it would run out of the view.
QPointF placeLinkPreview(const QPointF& pointer, const QSizeF& view);

// The first 500 characters, marked when cut; an empty note says so.
QString prepareLinkPreviewContent(const QString& markdown);

}  // namespace links
