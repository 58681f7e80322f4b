#pragma once
// Measures a path contour by contour, the way dashes, shortened edges,
// labels along an edge and the edge hit test walk it: lengths, the point and
// direction at a distance, and the piece between two distances. Qt's own
// length and percent functions treat the whole path as one run.
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtGui/QPainterPath>

#include <optional>

class PathContour {
public:
    struct Segment {
        bool cubic = false;
        QPointF p0, c1, c2, p1;  // a line uses p0 and p1
        double length = 0;
    };

    double length() const { return length_; }
    bool isEmpty() const { return segments_.isEmpty(); }
    const QList<Segment>& segments() const { return segments_; }

    // Positions are clamped to the contour; none for a contour without length.
    std::optional<QPointF> pointAt(double distance) const;
    // The unit direction of travel there.
    std::optional<QPointF> tangentAt(double distance) const;
    // The piece from one distance to another as a new contour that starts with a move.
    QPainterPath extract(double from, double to) const;

    static QList<PathContour> measure(const QPainterPath& path);

private:
    QList<Segment> segments_;
    double length_ = 0;
    friend class PathContourBuilder;
};
