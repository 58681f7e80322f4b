#pragma once
// The strokes of a drawing as an SVG document: each stroke's centre line at
// its width, in layer groups where layers are translucent.
#include "models/ink/ink_canvas_attrs.h"
#include "models/ink/ink_stroke.h"

#include <QtCore/QList>
#include <QtCore/QString>

class InkSvgExporter {
public:
    InkSvgExporter() = delete;
    // No XML declaration; the text ends with "</svg>".
    static QString exportToSvg(const InkCanvasAttrs& attrs, const QList<InkStroke>& strokes);
    // Whole numbers without decimals, others with exactly two.
    static QString number(double v);
};
