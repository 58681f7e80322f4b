#pragma once
// The note's paper under text and ink: its colour, a grid's vertical lines
// and the ruled lines that run under every text line. Shared by the editor
// and the ink surfaces; scrolling moves the lines with the content.
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

class QPainter;

struct PaperBackgroundSpec {
    QString paperStyle;  // "grid" draws vertical lines
    QColor paper = Qt::white;
    QColor lineColor = Qt::black;
    QString lineStyle;
    double lineSpacing = 24;
    double scrollOffset = 0;
    bool verticalGridOnly = true;
    bool operator==(const PaperBackgroundSpec&) const = default;
};
void paintPaperBackground(QPainter* painter, const QRectF& area, const PaperBackgroundSpec& spec);
// The one colour paintPaperBackground() fills with, when the paper has no pattern.
std::optional<QColor> plainPaperColor(const PaperBackgroundSpec& spec);

struct LinedBackgroundSpec {
    double lineSpacing = 24;
    double baseline = 18;
    double scrollOffset = 0;
    double top = 0;  // where the first text line starts in the content
    QColor color = Qt::black;
    QString lineStyle;  // "dashed", "dotted", anything else solid
    double devicePixelRatio = 1;
    double strokeWidth = 1;
    double dropBelowBaseline = 0;
    bool operator==(const LinedBackgroundSpec&) const = default;
};
// The rules visible in a viewport of the height, top to bottom, in viewport
// coordinates, before snapping to device pixels.
QList<double> linedRuleYs(const LinedBackgroundSpec& spec, double height);
void paintLinedBackground(QPainter* painter, const QRectF& area, const LinedBackgroundSpec& spec);
