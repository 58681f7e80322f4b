#pragma once
// The page's handwriting as the layer draws it, over content scrolled by
// `scroll` and beginning at `origin` inside a layer of `size`: the strokes
// where their blocks put them now, and apart from them the stroke being
// drawn, so that each pointer sample repaints that stroke alone.
#include "models/ink/ink_stroke.h"

#include <QtCore/QPointF>
#include <QtCore/QSizeF>

#include <memory>
#include <optional>

class PageInkLayerState;
class QPainter;

void paintPageInkStrokes(QPainter* painter, PageInkLayerState& state, double scroll, QPointF origin, QSizeF size);
void paintPageInkLive(QPainter* painter, const std::shared_ptr<const std::optional<InkStroke>>& live, double scroll,
                      QPointF origin, QSizeF size);
