#pragma once
// The paper behind handwriting and notes: the eight paper kinds, the ruled
// rows behind editor pages and the nineteen line styles every paper line is
// drawn in, with the pickers' bilingual labels.
#include "models/ink/ink_canvas_attrs.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

class QPainter;

// Ordered (key, label in the interface language) lists.
QList<QPair<QString, QString>> getPaperLabels();
QList<QPair<QString, QString>> getLineStyleLabels();

// The key of a stored name: trimmed, lower-cased, older Chinese names mapped.
QString normalizeLineStyle(const QString& name);

// "#" optional; empty is transparent, six digits opaque, eight AARRGGBB,
// any other length opaque white.
QColor inkPaperHexColor(const QString& hex);

// One straight paper line in a line style.
void drawLineByStyle(QPainter* painter, QPointF from, QPointF to, const QColor& color, const QString& lineStyle,
                     double width);

// A whole ink canvas paper into (0, 0, size).
void paintInkCanvasPaper(QPainter* painter, const QSizeF& size, const QString& lineColorHex, const QString& lineStyle,
                         const QColor& paperColor, const QString& paperStyle, double lineHeight);

// The paper view behind a surface; rows only with `showRows`.
struct PaperBackground {
    QString paperStyle;
    QString paperColorHex;
    QString lineColor;  // hex text; empty: black at 0.1
    QString lineStyle;
    double lineHeight = 28;
    double offset = 0;  // vertical shift of rows and grid
    bool gridVerticalOnly = false;
    bool showRows = false;

    void paint(QPainter* painter, const QSizeF& size) const;
    // The one colour paint() fills with when the paper has no pattern or rows.
    std::optional<QColor> plainColor() const;
    bool operator==(const PaperBackground&) const = default;
};

// The ruled rows behind an editor page, snapped to device pixels.
struct LinedBgPainter {
    double lineHeight = 24;
    double baselineOffset = 0;
    double scrollOffset = 0;
    double topPadding = 0;
    QColor lineColor = Qt::black;
    QString lineStyle;
    double devicePixelRatio = 1;
    double extraOffset = 0;

    // The rows' y within a viewport of the height, top to bottom; snapped to
    // device pixels as painted, or where the text lines put them.
    QList<double> rowYs(double height, bool snapped = true) const;
    void paint(QPainter* painter, const QSizeF& size) const;
    bool shouldRepaint(const LinedBgPainter& old) const { return !(*this == old); }
    bool operator==(const LinedBgPainter&) const = default;
};

// The outer height of an ink canvas block.
double inkCanvasOuterEmbedHeight(const InkCanvasAttrs& attrs);
