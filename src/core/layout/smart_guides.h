#pragma once
// Alignment guides while nodes are dragged on a whiteboard: an edge or the
// centre of the dragged node within 8 canvas units of an edge or centre of
// another visible node shows a line; the release moves the nodes by the small
// offset that makes the alignment exact.
#include "models/canvas/canvas_data.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <utility>

enum class SmartGuideAxis { horizontal, vertical };

// A vertical line is one of constant x, running from start to end in y; a
// horizontal one the other way round. Canvas coordinates.
struct SmartGuideLine {
    SmartGuideAxis axis = SmartGuideAxis::vertical;
    double position = 0;
    double start = 0;
    double end = 0;

    bool operator==(const SmartGuideLine& o) const {
        return axis == o.axis && position == o.position && start == o.start && end == o.end;
    }
    QString toString() const;
};

size_t qHash(const SmartGuideLine& line, size_t seed = 0);

struct SmartGuideHit {
    std::optional<double> dx;
    std::optional<double> dy;
    // At most one vertical line, then at most one horizontal one.
    QList<SmartGuideLine> lines;

    bool isEmpty() const { return !dx && !dy && lines.isEmpty(); }
};

inline constexpr double kSmartGuideThreshold = 8;

// Pure. On equal distances the earlier candidate wins, then the earlier value
// of the moving rectangle (left, centre, right; top, centre, bottom).
SmartGuideHit computeSmartGuides(const QList<QRectF>& candidates, const QRectF& moving);

// The guides of one drag on a whiteboard: found on each step, snapped and
// cleared when the drag ends. The moving ids are the selection with every
// node nested in a selected group.
class SmartGuideTracker {
public:
    // None when the guides are switched off, nothing is dragged or the
    // dragged node is pinned; candidates are the other nodes that overlap the
    // visible rectangle (touching is not enough), against the dragged node.
    std::optional<SmartGuideHit> hitTest(const CanvasData& data, const std::optional<QString>& dragNodeId,
                                         const QSet<QString>& movingIds, const QRectF& visible) const;
    // A drag step after the nodes moved; an axis that newly lines up ticks
    // the haptics once.
    void update(const CanvasData& data, const std::optional<QString>& dragNodeId, const QSet<QString>& movingIds,
                const QRectF& visible);
    // The drag's end: moves every unpinned moving node by the offsets and
    // says on which axes it snapped, so the grid snaps only the others.
    std::pair<bool, bool> snapOnRelease(CanvasData& data, const std::optional<QString>& dragNodeId,
                                        const QSet<QString>& movingIds, const QRectF& visible) const;
    void clear();

    const std::optional<SmartGuideHit>& hit() const { return hit_; }
    bool snapX() const { return snapX_; }
    bool snapY() const { return snapY_; }

private:
    std::optional<SmartGuideHit> hit_;
    bool snapX_ = false;
    bool snapY_ = false;
};
