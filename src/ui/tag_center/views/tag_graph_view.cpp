#include "ui/tag_center/views/tag_graph_view.h"

#include "core/tags/tag_graph.h"
#include "core/tags/tag_service.h"
#include "core/tags/tag_style.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <utility>
#include <cmath>
#include <utility>

TagGraphState::TagGraphState(const TagServiceV2* store, QHash<QString, int> noteCounts,
                             std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent), store_(store), noteCounts_(std::move(noteCounts)), timers_(std::move(timers)) {
    computeLayout();
    if (const TagGraph* g = graph()) stats_ = tag_map::calculateStats(*g, noteCounts_);
}

TagGraphState::~TagGraphState() = default;

const TagGraph* TagGraphState::graph() const { return store_ && store_->isLoaded() ? &store_->graph() : nullptr; }

void TagGraphState::computeLayout() {
    frame_.reset();
    sim_.reset();
    const TagGraph* g = graph();
    if (!g) {
        layout_ = {};
        sizes_.clear();
        return;
    }
    TagMapLayout l = tag_map::compute(*g, viewWidth_);
    sizes_ = l.sizes;
    input_ = l.input;
    layout_ = l.layout;
    if (mode_ == Mode::force && !layout_.positions.isEmpty()) {
        sim_ = std::make_unique<ForceSimulation>(input_, true, layout_);
        layout_ = sim_->currentResult();
        startPhysics();
    }
    Q_EMIT changed();
}

void TagGraphState::switchTo(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    computeLayout();
}

void TagGraphState::refreshLayout() { computeLayout(); }

void TagGraphState::setViewWidth(double width) {
    if (viewWidth_ && std::abs(*viewWidth_ - width) <= 100) return;
    viewWidth_ = width;
    computeLayout();
}

QList<LayoutRoutedEdge> TagGraphState::edgesForPaint() const {
    if (mode_ == Mode::hierarchy) return layout_.edges;
    return tag_map::forceEdgePoints(input_.edges, layout_.positions);
}

QRectF TagGraphState::chipRect(const QString& tagId) const {
    const auto it = layout_.positions.constFind(tagId);
    if (it == layout_.positions.constEnd()) return {};
    const QSizeF s = sizes_.value(tagId, QSizeF(80, 40));
    return QRectF(it->x() - s.width() / 2, it->y() - s.height() / 2, s.width(), s.height());
}

std::optional<QString> TagGraphState::tagAt(const QPointF& p) const {
    for (auto it = layout_.positions.constBegin(); it != layout_.positions.constEnd(); ++it) {
        if (chipRect(it.key()).contains(p)) return it.key();
    }
    return std::nullopt;
}

bool TagGraphState::isPinned(const QString& tagId) const {
    return sim_ && sim_->pinnedNodeIds().contains(tagId);
}

QSet<QString> TagGraphState::relatedTags() const {
    const TagGraph* g = graph();
    if (!focused_ || !g) return {};
    return tag_map::relatedTags(*g, *focused_);
}

void TagGraphState::focus(const std::optional<QString>& tagId) {
    // Every node fades from the opacity it shows now.
    const QSet<QString> related = relatedTags();
    QHash<QString, double> from;
    for (auto it = layout_.positions.cbegin(); it != layout_.positions.cend(); ++it) {
        const double target = focused_ && !related.contains(it.key()) ? 0.3 : 1.0;
        from.insert(it.key(), nodeOpacity(it.key(), target));
    }
    fadeFrom_ = std::move(from);
    focused_ = tagId;
    fadeElapsed_ = 0;
    fadeStep();
}

double TagGraphState::nodeOpacity(const QString& tagId, double target) const {
    const auto from = fadeFrom_.constFind(tagId);
    if (from == fadeFrom_.cend() || fadeElapsed_ >= kFadeMs) return target;
    return *from + (target - *from) * double(fadeElapsed_) / kFadeMs;
}

void TagGraphState::fadeStep() {
    Q_EMIT changed();
    if (fadeElapsed_ >= kFadeMs) {
        fadeTimer_.reset();
        return;
    }
    fadeTimer_ = timers_->startSingleShot(std::chrono::milliseconds(kFrameMs), [this] {
        fadeElapsed_ = std::min(kFadeMs, fadeElapsed_ + kFrameMs);
        fadeStep();
    });
}

void TagGraphState::setHovered(const std::optional<QString>& tagId) {
    if (tagId == hovered_) return;
    hovered_ = tagId;
    Q_EMIT changed();
}

void TagGraphState::startPhysics() {
    frame_ = timers_->startSingleShot(std::chrono::milliseconds(kFrameMs), [this] {
        frame_.reset();
        frame();
    });
}

void TagGraphState::ensurePhysics() {
    if (!sim_ || frame_) return;
    sim_->restart();
    startPhysics();
}

void TagGraphState::frame() {
    if (!sim_) return;
    sim_->tick();
    layout_ = sim_->currentResult();
    Q_EMIT changed();
    if (sim_->isSettled() && !sim_->draggedNodeId) return;
    startPhysics();
}

void TagGraphState::startDrag(const QString& tagId) {
    if (!sim_ || !layout_.positions.contains(tagId)) return;
    sim_->startDrag(tagId);
    dragged_ = tagId;
    ensurePhysics();
}

void TagGraphState::dragTo(const QString& tagId, const QPointF& p) {
    if (!sim_ || !layout_.positions.contains(tagId)) return;
    sim_->updateDrag(tagId, p);
    layout_.positions[tagId] = p;
    Q_EMIT changed();
}

void TagGraphState::endDrag() {
    if (!sim_) return;
    sim_->endDrag();
    const std::optional<QString> dropped = std::exchange(dragged_, std::nullopt);
    if (dropped && isPinned(*dropped)) pinned();
}

void TagGraphState::togglePin(const QString& tagId) {
    if (!sim_ || !layout_.positions.contains(tagId)) return;
    const bool pinning = !isPinned(tagId);
    if (pinning) sim_->pinNode(tagId, layout_.positions.value(tagId));
    else sim_->unpinNode(tagId);
    ensurePhysics();
    Q_EMIT changed();
    if (pinning) pinned();
}

void TagGraphState::pinned() {
    if (pinHintShown_) return;
    pinHintShown_ = true;
    Q_EMIT firstPinned();
}

void TagGraphState::resetPins() {
    if (!sim_) return;
    for (const QString& id : sim_->pinnedNodeIds()) sim_->unpinNode(id);
    sim_->restart();
    startPhysics();
    Q_EMIT changed();
}

void TagGraphState::search(const QString& query) {
    const TagGraph* g = graph();
    matches_ = g ? tag_map::searchTags(*g, query) : QStringList();
    matchIndex_ = 0;
    if (!matches_.isEmpty()) {
        if (layout_.positions.contains(matches_.first())) focus(matches_.first());
        Q_EMIT centreRequested(matches_.first());
    }
    Q_EMIT changed();
}

void TagGraphState::nextMatch() {
    if (matches_.isEmpty()) return;
    matchIndex_ = (matchIndex_ + 1) % int(matches_.size());
    if (layout_.positions.contains(matches_[matchIndex_])) focus(matches_[matchIndex_]);
    Q_EMIT centreRequested(matches_[matchIndex_]);
}

void TagGraphState::previousMatch() {
    if (matches_.isEmpty()) return;
    const int n = int(matches_.size());
    matchIndex_ = (matchIndex_ + n - 1) % n;
    if (layout_.positions.contains(matches_[matchIndex_])) focus(matches_[matchIndex_]);
    Q_EMIT centreRequested(matches_[matchIndex_]);
}

std::optional<QTransform> TagGraphState::fitTransform(const QSizeF& viewSize) const {
    const std::optional<QTransform> fit = tag_map::fitTransform(layout_.bounds, viewSize);
    if (!fit) return std::nullopt;
    const QPointF off = tag_map::canvasOffset(layout_.bounds);
    return QTransform::fromTranslate(off.x(), off.y()) * *fit;
}

// ---- The item ------------------------------------------------------------------

namespace tessik::detail_tag_graph_view {

QColor tagColor(const TagServiceV2& store, const QString& tagId, bool dark) {
    const TagStyle s = store.getStyle(tagId);
    if (s.colorHex) {
        if (const auto c = tag_color::hexToColor(*s.colorHex)) return *c;
    }
    if (s.semantic) {
        const ColorPair p = semanticPalette(*s.semantic);
        return dark ? p.dark : p.light;
    }
    return tag_color::grey();
}

QPainterPath smoothPath(const QList<QPointF>& p) {
    QPainterPath path;
    if (p.size() < 2) return path;
    path.moveTo(p[0]);
    if (p.size() == 2) {
        const double v = 0.35 * std::max(std::abs(p[1].y() - p[0].y()), 1.0);
        path.cubicTo(QPointF(p[0].x() + 0.2 * (p[1].x() - p[0].x()), p[0].y() + v), QPointF(p[1].x(), p[1].y() - v), p[1]);
        return path;
    }
    const int n = int(p.size());
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF a = p[std::max(i - 1, 0)], b = p[i], c = p[i + 1], e = p[std::min(i + 2, n - 1)];
        path.cubicTo(b + (c - a) / 6, c - (e - b) / 6, c);
    }
    return path;
}

struct EdgeLook {
    double width, widthHigh;
    double start, startHigh, startDim;
    double end, endHigh, endDim;
};

EdgeLook lookOf(EdgeKind k) {
    switch (k) {
    case EdgeKind::manual: return {1.2, 2.0, 0.5, 0.75, 0.08, 0.16, 0.28, 0.03};
    case EdgeKind::inferredPending: return {0.7, 1.2, 0.2, 0.45, 0.04, 0.07, 0.15, 0.02};
    case EdgeKind::inferredActive: return {0.9, 1.6, 0.28, 0.6, 0.05, 0.09, 0.2, 0.02};
    }
    return {1.2, 2.0, 0.5, 0.75, 0.08, 0.16, 0.28, 0.03};
}

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return c;
}

}  // namespace tessik::detail_tag_graph_view

TagGraphViewItem::TagGraphViewItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setAntialiasing(true);
}

void TagGraphViewItem::setStateObject(QObject* state) {
    if (state_ == state) return;
    if (state_) disconnect(state_, nullptr, this, nullptr);
    state_ = state;
    if (TagGraphState* t = tags()) {
        connect(t, &TagGraphState::changed, this, [this] { update(); });
        connect(t, &TagGraphState::centreRequested, this, &TagGraphViewItem::centreOn);
    }
    fitted_ = false;
    fit();
    Q_EMIT stateChanged();
}

void TagGraphViewItem::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
    Q_EMIT darkChanged();
}

void TagGraphViewItem::setInk(const QColor& c) {
    ink_ = c;
    update();
    Q_EMIT darkChanged();
}

void TagGraphViewItem::fit() {
    TagGraphState* t = tags();
    if (!t || width() <= 0 || height() <= 0) return;
    t->setViewWidth(width());
    if (const auto f = t->fitTransform(QSizeF(width(), height()))) {
        view_ = *f;
        fitted_ = true;
    }
    update();
}

void TagGraphViewItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) fit();
}

QPointF TagGraphViewItem::toLayout(const QPointF& p) const { return view_.inverted().map(p); }

QPointF TagGraphViewItem::tagPoint(const QString& tagId) const {
    const TagGraphState* t = tags();
    if (!t) return {};
    return view_.map(t->chipRect(tagId).center());
}

QVariantList TagGraphViewItem::itemMapParts() const {
    QVariantList out;
    const TagGraphState* t = tags();
    const TagGraph* g = t ? t->graph() : nullptr;
    if (!g) return out;
    for (const TagNodePtr& tag : g->nodes()) {
        const QRectF r = view_.mapRect(t->chipRect(tag->tagId));
        if (r.isNull() || !QRectF(0, 0, width(), height()).intersects(r)) continue;
        const QString kind = t->isPinned(tag->tagId)          ? QStringLiteral("pinned")
                             : t->focusedTagId() == tag->tagId ? QStringLiteral("focused")
                                                               : QStringLiteral("tag");
        out << QVariantMap{{QStringLiteral("name"), QStringLiteral("tagMapNode_") + tag->name},
                           {QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()},
                           {QStringLiteral("width"), r.width()}, {QStringLiteral("height"), r.height()},
                           {QStringLiteral("text"), tag->name}, {QStringLiteral("kind"), kind}};
    }
    return out;
}

void TagGraphViewItem::centreOn(const QString& tagId) {
    TagGraphState* t = tags();
    if (!t) return;
    const QRectF r = t->chipRect(tagId);
    if (r.isNull()) return;
    const QPointF now = view_.map(r.center());
    view_ = view_ * QTransform::fromTranslate(width() / 2 - now.x(), height() / 2 - now.y());
    update();
}

void TagGraphViewItem::paint(QPainter* p) {
    namespace d = tessik::detail_tag_graph_view;
    TagGraphState* t = tags();
    // This may run on the render thread while the GUI thread waits: it only reads.
    if (!t) return;
    p->setRenderHint(QPainter::Antialiasing);
    p->save();
    p->setTransform(view_, true);
    const QSet<QString> related = t->relatedTags();
    const auto focused = t->focusedTagId();
    const auto hovered = t->hoveredTagId();
    const QColor outline = dark_ ? QColor(0x8E9099) : QColor(0x74777F);
    for (const LayoutRoutedEdge& e : t->edgesForPaint()) {
        if (e.points.size() < 2) continue;
        const bool inFocus = !focused || (related.contains(e.from) && related.contains(e.to));
        const bool high = hovered && (*hovered == e.from || *hovered == e.to);
        const d::EdgeLook look = d::lookOf(e.kind);
        const QColor base = e.kind == EdgeKind::manual ? outline : e.kind == EdgeKind::inferredPending ? QColor(0x7D5260) : QColor(0x3949AB);
        const double so = high ? look.startHigh : inFocus ? look.start : look.startDim;
        const double eo = high ? look.endHigh : inFocus ? look.end : look.endDim;
        QLinearGradient g(e.points.first(), e.points.last());
        g.setColorAt(0, d::alpha(base, so));
        g.setColorAt(1, d::alpha(base, eo));
        p->setPen(QPen(QBrush(g), high ? look.widthHigh : look.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(d::smoothPath(e.points));
        const QPointF tip = e.points.last();
        const QPointF from = e.points.size() == 2 ? tip - QPointF(0, 1) : e.points[e.points.size() - 2];
        const QPointF v = tip - from;
        const double len = std::hypot(v.x(), v.y());
        if (len >= 1) {
            const double s = high ? 7 : 5.5;
            const QPointF u = v / len, n(-u.y(), u.x());
            const QPointF b = tip - u * s;
            p->setPen(Qt::NoPen);
            p->setBrush(d::alpha(base, std::min(3 * eo, 0.6)));
            p->drawPolygon(QPolygonF{tip, b + n * 0.35 * s, b - n * 0.35 * s});
        }
    }
    const TagGraph* graph = t->graph();
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    QFont small = font;
    small.setPixelSize(9);
    if (graph) {
        for (const TagNodePtr& tag : graph->nodes()) {
            const QRectF r = t->chipRect(tag->tagId);
            if (r.isNull()) continue;
            const bool dimmed = focused && !related.contains(tag->tagId);
            p->setOpacity(t->nodeOpacity(tag->tagId, dimmed ? 0.3 : 1.0));
            const QColor c = d::tagColor(*t->store(), tag->tagId, dark_);
            p->setPen(QPen(d::alpha(c, focused && *focused == tag->tagId ? 1.0 : 0.55), focused && *focused == tag->tagId ? 2 : 1));
            p->setBrush(d::alpha(c, dark_ ? 0.3 : 0.16));
            p->drawRoundedRect(r, r.height() / 2, r.height() / 2);
            p->setFont(font);
            p->setPen(ink_);
            p->drawText(r.adjusted(7, 0, -7, 0), Qt::AlignCenter, QFontMetricsF(font).elidedText(tag->name, Qt::ElideRight, r.width() - 14));
            if (const int count = t->noteCount(tag->name); count > 0) {
                const QString text = QString::number(count);
                const double w = std::max(14.0, QFontMetricsF(small).horizontalAdvance(text) + 8);
                const QRectF badge(r.right() - w / 2, r.top() - 7, w, 12);
                p->setPen(Qt::NoPen);
                p->setBrush(c);
                p->drawRoundedRect(badge, 6, 6);
                p->setFont(small);
                p->setPen(Qt::white);
                p->drawText(badge, Qt::AlignCenter, text);
            }
            if (tag->parents.size() > 1) {
                p->setPen(Qt::NoPen);
                p->setBrush(QColor(0x3949AB));
                p->drawEllipse(QPointF(r.right() - 2, r.bottom() - 2), 3, 3);
            }
            if (t->isPinned(tag->tagId)) {
                p->setPen(QPen(QColor(0x2C2C2C), 0.8));
                p->setBrush(QColor(0x5B7553));
                p->drawEllipse(QPointF(r.left() + 2, r.top() + 2), 4, 4);
            }
        }
        p->setOpacity(1);
    }
    p->restore();
}

void TagGraphViewItem::mousePressEvent(QMouseEvent* e) {
    forceActiveFocus();
    TagGraphState* t = tags();
    if (!t) return;
    const std::optional<QString> hit = t->tagAt(toLayout(e->position()));
    if (e->button() == Qt::RightButton) {
        if (hit) Q_EMIT tagMenuRequested(*hit, e->globalPosition());
        return;
    }
    pressAt_ = e->position();
    pressedTag_ = hit;
    travel_ = 0;
    dragging_ = false;
}

void TagGraphViewItem::mouseMoveEvent(QMouseEvent* e) {
    TagGraphState* t = tags();
    if (!t || !pressAt_) return;
    const QPointF delta = e->position() - *pressAt_;
    const double zoom = std::max(std::abs(view_.m11()), std::abs(view_.m22()));
    travel_ += std::hypot(delta.x(), delta.y()) / zoom;
    if (pressedTag_ && !t->isHierarchy()) {
        if (!dragging_ && travel_ > 4) {
            dragging_ = true;
            t->startDrag(*pressedTag_);
        }
        if (dragging_) t->dragTo(*pressedTag_, t->chipRect(*pressedTag_).center() + delta / zoom);
    } else {
        view_ = view_ * QTransform::fromTranslate(delta.x(), delta.y());
        update();
    }
    pressAt_ = e->position();
}

void TagGraphViewItem::mouseReleaseEvent(QMouseEvent* e) {
    Q_UNUSED(e)
    TagGraphState* t = tags();
    if (t && pressAt_) {
        if (dragging_) t->endDrag();
        else if (travel_ <= 4) t->focus(pressedTag_);
    }
    pressAt_.reset();
    pressedTag_.reset();
    dragging_ = false;
}

void TagGraphViewItem::mouseDoubleClickEvent(QMouseEvent* e) {
    TagGraphState* t = tags();
    if (!t || e->button() != Qt::LeftButton || !t->isHierarchy()) return;
    if (const auto hit = t->tagAt(toLayout(e->position()))) Q_EMIT tagActivated(*hit);
}

void TagGraphViewItem::hoverMoveEvent(QHoverEvent* e) {
    if (TagGraphState* t = tags()) t->setHovered(t->tagAt(toLayout(e->position())));
}

void TagGraphViewItem::wheelEvent(QWheelEvent* e) {
    const double factor = e->angleDelta().y() < 0 ? 0.9 : 1.1;
    const double zoom = std::max(std::abs(view_.m11()), std::abs(view_.m22()));
    const double next = std::clamp(zoom * factor, 0.1, 3.0);
    const QPointF at = e->position();
    view_ = view_ * QTransform::fromTranslate(-at.x(), -at.y()) * QTransform::fromScale(next / zoom, next / zoom) *
            QTransform::fromTranslate(at.x(), at.y());
    update();
}
