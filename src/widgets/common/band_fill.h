#pragma once
// Fills for translucent colours that stay on the painting thread. Qt's raster
// engine hands any fill of 96 spans or more to its thread pool (a row of a
// rect at fractional x is three spans); for a thin line, a cell or a light
// tint the wake-ups cost many times the fill itself and, on a busy machine,
// make a frame wait for threads to be scheduled.
#include <QtCore/QRectF>
#include <QtGui/QColor>

class QPainter;

namespace band_fill {

// QPainter::fillRect, in bands of whole device rows short enough to be
// filled in place. Opaque colours, short rects and rotated or scaled
// painters go straight to fillRect.
void fillRect(QPainter* painter, const QRectF& rect, const QColor& color);

// The one-pixel frame QPainter::drawRect gives with a cosmetic-width pen
// on `outer` shrunk by half a pixel, drawn as four edge fills.
void frameRect(QPainter* painter, const QRectF& outer, const QColor& color);

}  // namespace band_fill
