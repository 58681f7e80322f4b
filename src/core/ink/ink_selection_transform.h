#pragma once
// The geometry behind the selection frame of a drawing: its eight scale
// handles and rotate handle, the fixed point of a drag, the scale factors a
// drag gives, rotation snapping and the scale-then-rotate transform of
// strokes, fills and text boxes; and the re-mapping of pasted strokes.
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointF>
#include <QtCore/QRectF>

#include <functional>
#include <memory>

enum class SelectionHandle {
    none,
    scaleTopLeft,
    scaleTopRight,
    scaleBottomRight,
    scaleBottomLeft,
    scaleTopEdge,
    scaleRightEdge,
    scaleBottomEdge,
    scaleLeftEdge,
    rotate
};

inline constexpr double kRotationSnapStep = 3.14159265358979323846 / 12;

QPointF handlePosition(SelectionHandle handle, const QRectF& frame);
SelectionHandle hitHandle(QPointF pointer, const QRectF& frame, double radius);
QPointF pivotForHandle(SelectionHandle handle, const QRectF& frame);
QPair<double, double> scaleForHandle(SelectionHandle handle, QPointF pivot, QPointF pointer, bool lockAspect,
                                     const QRectF& frame);
QPair<double, double> lockAspectRatio(double sx, double sy);
double snapRotation(bool snap, double angle);
QPointF transformPoint(QPointF pivot, QPointF point, double rotation, double sx, double sy);
QList<InkPoint> transformStrokePoints(QPointF pivot, const QList<InkPoint>& points, double rotation, double sx,
                                      double sy);
std::shared_ptr<const ShapeFillEntity> transformShapeFill(const ShapeFillEntity& fill, QPointF pivot, double rotation,
                                                          double sx, double sy);
std::shared_ptr<const TextBoxEntity> transformTextBox(const TextBoxEntity& box, QPointF pivot, double rotation,
                                                      double sx, double sy);
double baseWidthScaleFactor(double sx, double sy);
// An offset of (0, 0) hands back the entity itself.
std::shared_ptr<const ShapeFillEntity> translateShapeFill(const std::shared_ptr<const ShapeFillEntity>& fill,
                                                          QPointF offset);
std::shared_ptr<const TextBoxEntity> translateTextBox(const std::shared_ptr<const TextBoxEntity>& box, QPointF offset);
// Fresh ids, the target layer, points moved by (16, 16), untextured.
QList<InkStroke> remapStrokesForPaste(const std::function<qint64()>& nextId, const QList<InkStroke>& strokes,
                                      int targetLayerId);
