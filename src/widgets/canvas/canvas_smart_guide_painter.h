#pragma once
// The alignment guides of a node drag, one pixel wide and crisp, in view
// coordinates.
#include "core/layout/smart_guides.h"

#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QPainter>

#include <utility>

class SmartGuidePainter {
public:
    SmartGuidePainter(SmartGuideHit hit, const QPointF& offset, double zoom, QColor color)
        : hit_(std::move(hit)), offset_(offset), zoom_(zoom), color_(color) {}

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const SmartGuidePainter& previous) const;

private:
    SmartGuideHit hit_;
    QPointF offset_;
    double zoom_;
    QColor color_;
};
