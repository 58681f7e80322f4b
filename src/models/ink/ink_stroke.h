#pragma once
// A stroke as the drawing surface produces it and hands it to the store: its
// points in drawing coordinates (origin top left, y down) with the pen's
// optional pressure, tilt and time.
#include "models/ink/ink_tool.h"

#include <QtCore/QList>
#include <QtCore/QtGlobal>

#include <optional>

// One sample. Absent values are kept apart from zeros: the blob stores a
// field only when the stroke's first point has it.
class InkPoint {
public:
    InkPoint() = default;
    InkPoint(double x, double y, std::optional<double> pressure = std::nullopt,
             std::optional<double> tiltX = std::nullopt, std::optional<double> tiltY = std::nullopt,
             std::optional<qint64> timestamp = std::nullopt);

    double x() const { return x_; }
    double y() const { return y_; }
    std::optional<double> pressure() const { return has(kPressure) ? std::optional(pressure_) : std::nullopt; }
    // Radians, as the pointer reports them.
    std::optional<double> tiltX() const { return has(kTiltX) ? std::optional(tiltX_) : std::nullopt; }
    std::optional<double> tiltY() const { return has(kTiltY) ? std::optional(tiltY_) : std::nullopt; }
    // Microseconds since the stroke began.
    std::optional<qint64> timestamp() const { return has(kTimestamp) ? std::optional(timestamp_) : std::nullopt; }
    bool hasPressure() const { return has(kPressure); }
    // Tilt counts only with both angles.
    bool hasTilt() const { return has(kTiltX) && has(kTiltY); }
    bool hasTimestamp() const { return has(kTimestamp); }

    // The same sample at another place; pressure, tilt and time kept.
    InkPoint movedTo(double x, double y) const {
        InkPoint p = *this;
        p.x_ = x;
        p.y_ = y;
        return p;
    }

    // Absent equals absent; present values by numeric equality.
    bool operator==(const InkPoint& o) const;

private:
    enum : quint8 { kPressure = 1, kTiltX = 2, kTiltY = 4, kTimestamp = 8 };
    bool has(quint8 bit) const { return (present_ & bit) != 0; }

    // Packed rather than five optionals: a drawing may hold millions of these.
    double x_ = 0;
    double y_ = 0;
    double pressure_ = 0;
    double tiltX_ = 0;
    double tiltY_ = 0;
    qint64 timestamp_ = 0;
    quint8 present_ = 0;
};

struct InkStroke {
    qint64 id = 0;          // unique within a drawing, shared with entity ids
    int layerId = 0;        // the InkLayer it belongs to; 0 is the first
    InkTool tool = InkTool::pen;
    quint32 color = 0xFF000000;  // ARGB
    double width = 1.0;     // nominal, in drawing units
    QList<InkPoint> points;
    bool textured = false;  // drawn with the paper grain (completed pencil strokes)

    bool operator==(const InkStroke&) const = default;
};

size_t qHash(const InkPoint& p, size_t seed = 0);
size_t qHash(const InkStroke& s, size_t seed = 0);
