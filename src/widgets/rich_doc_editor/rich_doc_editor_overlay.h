#pragma once
// The window's root overlay the editor's menus, cards and toolbar are placed
// in: its rectangle in global coordinates and the view's paddings (top,
// bottom) they keep clear of. The view sets them; none before it has.
#include <QtCore/QPointF>
#include <QtCore/QRectF>

#include <optional>

class EditorOverlay {
public:
    void setOverlayGeometry(const QRectF& globalRect, double topPadding = 0, double bottomPadding = 0) {
        overlayRect_ = globalRect;
        topPadding_ = topPadding;
        bottomPadding_ = bottomPadding;
    }
    std::optional<QRectF> overlayRect() const { return overlayRect_; }
    double topPadding() const { return topPadding_; }
    double bottomPadding() const { return bottomPadding_; }
    QPointF toOverlay(const QPointF& global) const { return overlayRect_ ? global - overlayRect_->topLeft() : global; }

private:
    std::optional<QRectF> overlayRect_;
    double topPadding_ = 0;
    double bottomPadding_ = 0;
};
