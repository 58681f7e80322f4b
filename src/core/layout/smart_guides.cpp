#include "core/layout/smart_guides.h"

#include "core/app_settings/settings_service.h"
#include "platform/haptics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tessik::detail_smart_guides {

struct Match {
    double distance = std::numeric_limits<double>::infinity();
    std::optional<double> offset;
    double position = 0;
    QRectF partner;
};

void tryAxis(Match& best, const std::array<double, 3>& moving, const std::array<double, 3>& candidate, const QRectF& rect) {
    for (double m : moving) {
        for (double c : candidate) {
            const double d = c - m;
            if (std::fabs(d) <= kSmartGuideThreshold && std::fabs(d) < best.distance) {
                best.distance = std::fabs(d);
                best.offset = d;
                best.position = c;
                best.partner = rect;
            }
        }
    }
}

std::array<double, 3> xs(const QRectF& r) { return {r.left(), r.center().x(), r.right()}; }
std::array<double, 3> ys(const QRectF& r) { return {r.top(), r.center().y(), r.bottom()}; }

}  // namespace tessik::detail_smart_guides

QString SmartGuideLine::toString() const {
    const QString a = axis == SmartGuideAxis::vertical ? QStringLiteral("SmartGuideAxis.vertical") : QStringLiteral("SmartGuideAxis.horizontal");
    return QStringLiteral("SmartGuideLine(%1, pos=%2, %3..%4)").arg(a).arg(position).arg(start).arg(end);
}

size_t qHash(const SmartGuideLine& line, size_t seed) {
    return qHashMulti(seed, int(line.axis), line.position, line.start, line.end);
}

SmartGuideHit computeSmartGuides(const QList<QRectF>& candidates, const QRectF& moving) {
    using namespace tessik::detail_smart_guides;
    Match x;
    Match y;
    for (const QRectF& c : candidates) {
        tryAxis(x, xs(moving), xs(c), c);
        tryAxis(y, ys(moving), ys(c), c);
    }
    SmartGuideHit hit;
    hit.dx = x.offset;
    hit.dy = y.offset;
    if (x.offset) {
        hit.lines << SmartGuideLine{SmartGuideAxis::vertical, x.position, std::min(moving.top(), x.partner.top()),
                                    std::max(moving.bottom(), x.partner.bottom())};
    }
    if (y.offset) {
        hit.lines << SmartGuideLine{SmartGuideAxis::horizontal, y.position, std::min(moving.left(), y.partner.left()),
                                    std::max(moving.right(), y.partner.right())};
    }
    return hit;
}

std::optional<SmartGuideHit> SmartGuideTracker::hitTest(const CanvasData& data, const std::optional<QString>& dragNodeId,
                                                        const QSet<QString>& movingIds, const QRectF& visible) const {
    if (!SettingsService::smartGuidesEnabled.load() || !dragNodeId) return std::nullopt;
    const CanvasNode* dragged = data.nodeById(*dragNodeId);
    if (!dragged || dragged->pinned) return std::nullopt;
    QList<QRectF> candidates;
    for (const CanvasNode& n : data.nodes) {
        if (movingIds.contains(n.id)) continue;
        const QRectF b = n.bounds();
        if (b.right() > visible.left() && b.left() < visible.right() && b.bottom() > visible.top() && b.top() < visible.bottom()) {
            candidates << b;
        }
    }
    return computeSmartGuides(candidates, dragged->bounds());
}

void SmartGuideTracker::update(const CanvasData& data, const std::optional<QString>& dragNodeId, const QSet<QString>& movingIds,
                               const QRectF& visible) {
    const std::optional<SmartGuideHit> hit = hitTest(data, dragNodeId, movingIds, visible);
    if (!hit || hit->isEmpty()) {
        clear();
        return;
    }
    if ((hit->dx && !snapX_) || (hit->dy && !snapY_)) Haptics::instance().selectionClick();
    snapX_ = hit->dx.has_value();
    snapY_ = hit->dy.has_value();
    hit_ = hit;
}

std::pair<bool, bool> SmartGuideTracker::snapOnRelease(CanvasData& data, const std::optional<QString>& dragNodeId,
                                                       const QSet<QString>& movingIds, const QRectF& visible) const {
    const std::optional<SmartGuideHit> hit = hitTest(data, dragNodeId, movingIds, visible);
    if (!hit || hit->isEmpty()) return {false, false};
    const double dx = hit->dx.value_or(0);
    const double dy = hit->dy.value_or(0);
    if (dx != 0 || dy != 0) {
        for (const QString& id : movingIds) {
            CanvasNode* n = data.nodeById(id);
            if (!n || n->pinned) continue;
            n->x += dx;
            n->y += dy;
        }
    }
    return {hit->dx.has_value(), hit->dy.has_value()};
}

void SmartGuideTracker::clear() {
    hit_.reset();
    snapX_ = false;
    snapY_ = false;
}
