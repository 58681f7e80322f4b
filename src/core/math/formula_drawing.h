#pragma once
// Draws a typeset formula with Qt's SVG renderer at a size and in a colour:
// on screen, into a PDF as vector paths, or into an image for other exports.
// Sizes are given as the pixel size of one em (the formula's font size).
// Parsing happens once here; keep the drawing while the formula and colour
// stay. One thread at a time may use a drawing.
#include "core/math/typeset_formula.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>

#include <memory>
#include <vector>

class QPainter;
class QSvgRenderer;

class FormulaDrawing {
public:
    FormulaDrawing() = default;
    // The colour takes the place of "currentColor" (colours set in the TeX
    // stay); its alpha becomes the opacity of the whole drawing.
    FormulaDrawing(const TypesetFormula& formula, const QColor& color);
    ~FormulaDrawing();
    FormulaDrawing(const FormulaDrawing&);
    FormulaDrawing& operator=(const FormulaDrawing&);

    bool isValid() const { return renderer_ != nullptr; }
    const TypesetFormula& formula() const { return formula_; }
    QColor color() const { return color_; }

    QSizeF size(qreal emPx) const;
    qreal ascent(qreal emPx) const { return formula_.ascent * emPx; }
    qreal descent(qreal emPx) const { return formula_.descent * emPx; }

    // Draws with the box's top-left corner at `topLeft`.
    void paint(QPainter* painter, const QPointF& topLeft, qreal emPx) const;
    // Draws with the left end of the baseline at `origin`.
    void paintOnBaseline(QPainter* painter, const QPointF& origin, qreal emPx) const;

    // The drawing alone on a transparent (or the given) background, for
    // exports that take pictures. `scale` is the device pixel ratio.
    QImage toImage(qreal emPx, qreal scale = 1.0, const QColor& background = Qt::transparent) const;

private:
    struct TextRun;

    TypesetFormula formula_;
    QColor color_;
    std::shared_ptr<QSvgRenderer> renderer_;
    std::shared_ptr<const std::vector<TextRun>> runs_;
};
