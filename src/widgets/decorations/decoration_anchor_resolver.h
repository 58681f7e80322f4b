#pragma once
// Anchors to viewport points and back, against the editor's layout at the
// moment of the call. Viewport y = document y − scroll offset; a free anchor
// is a viewport point and ignores blocks.
#include "models/decoration.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <functional>
#include <optional>

class WysController;

class DecorationAnchorResolver {
public:
    using FindBlock = std::function<std::optional<QString>(double viewportY)>;
    using BlockRect = std::function<std::optional<QRectF>(const QString& blockId, bool isUpstream)>;
    using ScrollOffset = std::function<double()>;

    DecorationAnchorResolver(FindBlock findBlockIdAtViewportY, BlockRect getBlockRect, ScrollOffset scrollOffset);
    // Over the editor's controller (which must outlive the resolver).
    static DecorationAnchorResolver forController(const WysController& controller);

    // An after anchor on the block under the point, else a free anchor there.
    DecorationAnchor anchorFromViewportPoint(QPointF p) const;
    // None for an anchor without a block or whose block cannot be measured.
    std::optional<QPointF> viewportPointFromAnchor(const DecorationAnchor& a) const;
    // The top-left of the unscaled base box in document coordinates.
    std::optional<QPointF> measureVisualPositionInDocCoords(const Decoration& d) const;

    static DecorationAnchor freeAnchor(QPointF p);

private:
    std::optional<QRectF> rectFor(const DecorationAnchor& a) const;
    FindBlock findBlock_;
    BlockRect blockRect_;
    ScrollOffset scroll_;
};
