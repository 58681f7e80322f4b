#include "ui/graph/graph_view_controller.h"

#include "core/layout/edge_bundling.h"

#include <QtCore/QDateTime>
#include <QtCore/QEasingCurve>
#include <QtCore/QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

// One frame's ticks of a large graph. The pool thread owns the simulation
// from the start of the batch until `finished`; the controller touches it
// again only after seeing that.
struct GraphViewController::TickBatch {
    std::shared_ptr<ForceSimulation> sim;
    int ticks = 0;
    std::mutex mutex;
    std::condition_variable doneSignal;
    std::atomic<bool> finished{false};

    void run() {
        for (int i = 0; i < ticks; ++i) {
            sim->tick();
            if (sim->isSettled() && !sim->draggedNodeId) break;
        }
        std::lock_guard lock(mutex);
        finished.store(true, std::memory_order_release);
        doneSignal.notify_all();
    }
};

GraphViewController::GraphViewController(std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers)
    : clock_(std::move(clock)), timers_(std::move(timers)), runStart_(clock_->nowMs()) {}

GraphViewController::~GraphViewController() = default;

void GraphViewController::setSources(GraphOutgoingLinks links, const TagGraph* tags) {
    links_ = std::move(links);
    tags_ = tags;
}

void GraphViewController::setInputs(const GraphViewInputs& inputs, bool notesChanged) {
    const GraphViewInputs old = in_;
    in_ = inputs;
    if (notesChanged || old.currentNoteId != inputs.currentNoteId || old.hideOrphans != inputs.hideOrphans || !data_) {
        rebuildGraph();
    }
    if (old.colorMode != inputs.colorMode && data_) {
        graph_data::assignColors(*data_, inputs.colorMode, in_.notes);
        changed();
    }
    if (old.edgeBundling != inputs.edgeBundling && !animating_) recomputeBundling();
    if (old.nodeShape != inputs.nodeShape) changed();
}

void GraphViewController::indexChanged(bool relevant) {
    if (!relevant) return;
    debounce_ = timers_->startSingleShot(std::chrono::milliseconds(kDebounceMs), [this] {
        debounce_.reset();
        rebuildGraph();
    });
}

void GraphViewController::rebuildGraph() {
    const bool replaced = graph_data::rebuild(data_, in_.notes, links_, {in_.currentNoteId, in_.hideOrphans}, tags_,
                                              in_.colorMode);
    if (replaced) {
        if (focused_ && !data_->getNode(*focused_)) {
            focused_.reset();
            focusNeighbours_.clear();
            if (!hovered_) fadeTo(0);
        }
        // Placed after the next frame, once the view knows its size.
        layoutPending_ = true;
        ensureFrames();
    }
    changed();
}

void GraphViewController::setViewportSize(const QSizeF& size) {
    if (size == viewport_) return;
    viewport_ = size;
    withSimulation([size](ForceSimulation& sim) { sim.updateBoundary(size.width(), size.height()); });
    if (data_ && !data_->isEmpty() && data_->nodes().front().x == 0 && data_->nodes().front().y == 0) {
        layoutPending_ = true;
        ensureFrames();
    }
}

int GraphViewController::ticksPerFrame(int nodeCount, bool dragging) {
    if (dragging) return 1;
    return nodeCount <= 400 ? 3 : 2;
}

QHash<QString, QPointF> GraphViewController::preLayout(const LayoutInput& input, const QSizeF& viewport) {
    const double cx = viewport.width() / 2, cy = viewport.height() / 2;
    const double R = std::min(viewport.width() / 2, viewport.height() / 2);
    QStringList groupOrder;
    QHash<QString, QStringList> members;
    QStringList loose;
    for (const LayoutNode& n : input.nodes) {
        if (!n.group) {
            loose << n.id;
            continue;
        }
        if (!members.contains(*n.group)) groupOrder << *n.group;
        members[*n.group] << n.id;
    }
    int grouped = 0;
    for (const QString& g : groupOrder) grouped += int(members[g].size());
    QHash<QString, QPointF> out;
    double before = 0;
    for (const QString& g : groupOrder) {
        const QStringList& m = members[g];
        const double share = 2 * std::numbers::pi * double(m.size()) / std::max(grouped, 1);
        const double theta = before + share / 2;
        before += share;
        const QPointF centre(cx + 0.55 * R * std::cos(theta), cy + 0.55 * R * std::sin(theta));
        const double rho = std::max(30.0, 20 * std::sqrt(double(m.size())));
        for (int k = 0; k < m.size(); ++k) {
            const double a = 2 * std::numbers::pi * k / double(m.size());
            out.insert(m[k], centre + QPointF(rho * std::cos(a), rho * std::sin(a)));
        }
    }
    LayoutRandom random(42);
    for (const QString& id : loose) {
        const double u1 = random.next();
        const double u2 = random.next();
        out.insert(id, QPointF(cx + (u1 - 0.5) * 200, cy + (u2 - 0.5) * 200));
    }
    return out;
}

void GraphViewController::initializeLayout() {
    if (!data_ || viewport_.isEmpty()) return;
    runStart_ = clock_->nowMs();
    QHash<QString, QPointF> kept;
    const bool hadSimulation = bool(sim_);
    for (auto it = pinnedAt_.constBegin(); it != pinnedAt_.constEnd(); ++it) {
        if (data_->getNode(it.key())) kept.insert(it.key(), it.value());
    }
    // A batch still ticking the old simulation ends on its own; its result is dropped.
    batch_.reset();
    pendingChanges_.clear();
    LayoutInput input;
    for (const GraphNode& n : data_->nodes()) {
        LayoutNode ln{n.id, n.title};
        if (in_.nodeShape == GraphNodeShape::pill) {
            ln.width = graph_painter::measurePillWidth(n.title) + 10;
            ln.height = 34;
        } else {
            ln.width = ln.height = 2 * n.radius;
        }
        ln.group = n.groupId;
        input.nodes << ln;
    }
    for (const GraphEdge& e : data_->edges()) input.edges << LayoutRawEdge{e.sourceId, e.targetId, EdgeKind::manual};
    const QHash<QString, QPointF> pre = preLayout(input, viewport_);
    LayoutResult seed;
    for (const GraphNode& n : data_->nodes()) {
        const bool placed = n.x != 0 || n.y != 0;
        seed.positions.insert(n.id, hadSimulation && placed ? QPointF(n.x, n.y) : pre.value(n.id, QPointF(n.x, n.y)));
    }
    seed.bounds = QRectF(0, 0, viewport_.width(), viewport_.height());
    sim_ = std::make_shared<ForceSimulation>(input, false, seed, viewport_.width(), viewport_.height());
    sim_->repulsionStrength = 480;
    sim_->springStrength = 0.05;
    sim_->centerGravity = 0.012;
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) sim_->pinNode(it.key(), it.value());
    pinnedAt_ = kept;
    syncPositions();
    fitPending_ = true;
    startRun();
}

void GraphViewController::startRun() {
    if (animating_) return;
    animating_ = true;
    bundles_.reset();
    runStart_ = clock_->nowMs();
    ensureFrames();
}

void GraphViewController::syncPositions() {
    if (!sim_ || !data_) return;
    for (const SimNode& s : sim_->nodes()) {
        if (GraphNode* n = data_->getNode(s.id)) {
            n->x = s.x;
            n->y = s.y;
        }
    }
}

void GraphViewController::fitToView() {
    if (!data_ || data_->isEmpty() || viewport_.isEmpty()) return;
    double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (const GraphNode& n : data_->nodes()) {
        l = std::min(l, n.x - n.radius);
        r = std::max(r, n.x + n.radius);
        t = std::min(t, n.y - n.radius);
        b = std::max(b, n.y + n.radius);
    }
    if (r - l < 1 || b - t < 1) return;
    const double W = viewport_.width(), H = viewport_.height();
    const double s = std::clamp(std::min((W - 80) / (r - l), (H - 80) / (b - t)), 0.15, 3.0);
    const QPointF c((l + r) / 2, (t + b) / 2);
    flyTo(QPointF(W / 2 - c.x() * s, H / 2 - c.y() * s), s);
}

void GraphViewController::recomputeBundling() {
    if (!data_ || !in_.edgeBundling) {
        if (bundles_) {
            bundles_.reset();
            changed();
        }
        return;
    }
    QList<BundledEdgeInput> inputs;
    for (const GraphEdge& e : data_->edges()) {
        if (e.source && e.target) inputs << BundledEdgeInput{e.key(), {e.source->x, e.source->y}, {e.target->x, e.target->y}};
    }
    auto routes = std::make_shared<QHash<QString, QList<QPointF>>>();
    for (const auto& [id, line] : bundleEdges(inputs)) routes->insert(id, line);
    bundles_ = routes;
    changed();
}

void GraphViewController::frame() {
    const qint64 now = clock_->nowMs();
    if (layoutPending_) {
        layoutPending_ = false;
        initializeLayout();
    }
    if (animating_) {
        if (!sim_ || !data_) {
            animating_ = false;
        } else if (!stepRun(now)) {
            animating_ = false;
            if (fitPending_) {
                fitPending_ = false;
                fitToView();
            }
            recomputeBundling();
        }
    }
    if (fading_) {
        // The full fade takes 200 ms; a part of it its share.
        const double span = std::abs(fadeTarget_ - fadeFrom_) * kHoverFadeMs;
        const double t = span > 0 ? std::clamp(double(now - fadeStart_) / span, 0.0, 1.0) : 1.0;
        hoverProgress_ = fadeFrom_ + (fadeTarget_ - fadeFrom_) * t;
        if (t >= 1) {
            fading_ = false;
            if (hoverProgress_ <= 0 && !hovered_ && !focused_) hoverNeighbours_.clear();
        }
        changed();
    }
    if (flight_) {
        static const QEasingCurve ease = [] {
            QEasingCurve c(QEasingCurve::BezierSpline);
            c.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
            return c;
        }();
        const double raw = std::clamp(double(now - flight_->start) / kFlightMs, 0.0, 1.0);
        const double t = raw >= 1 ? 1 : ease.valueForProgress(raw);
        offset_ = flight_->fromOffset + (flight_->toOffset - flight_->fromOffset) * t;
        scale_ = flight_->fromScale + (flight_->toScale - flight_->fromScale) * t;
        if (raw >= 1) flight_.reset();
        viewChanged();
    }
    ensureFrames();
}

bool GraphViewController::stepRun(qint64 now) {
    const auto goesOn = [&] { return (!sim_->isSettled() || sim_->draggedNodeId) && now - runStart_ <= kRunBudgetMs; };
    const int nodes = int(data_->nodes().size());
    if (nodes <= kInlineTickNodes && !batch_) {
        const int ticks = ticksPerFrame(nodes, sim_->draggedNodeId.has_value());
        for (int i = 0; i < ticks; ++i) {
            sim_->tick();
            if (sim_->isSettled() && !sim_->draggedNodeId) break;
        }
        syncPositions();
        viewChanged();
        return goesOn();
    }
    if (batch_) {
        // Still ticking: the picture stays as the last batch left it.
        if (!batch_->finished.load(std::memory_order_acquire)) return true;
        batch_.reset();
        for (const auto& change : std::exchange(pendingChanges_, {})) change(*sim_);
        syncPositions();
        viewChanged();
    }
    if (!goesOn()) return false;
    auto batch = std::make_shared<TickBatch>();
    batch->sim = sim_;
    batch->ticks = ticksPerFrame(nodes, sim_->draggedNodeId.has_value());
    batch_ = batch;
    QThreadPool::globalInstance()->start([batch] { batch->run(); });
    return true;
}

bool GraphViewController::ticking() const { return batch_ && !batch_->finished.load(std::memory_order_acquire); }

void GraphViewController::waitForTicks() const {
    if (!batch_) return;
    std::unique_lock lock(batch_->mutex);
    batch_->doneSignal.wait(lock, [&] { return batch_->finished.load(std::memory_order_acquire); });
}

void GraphViewController::withSimulation(std::function<void(ForceSimulation&)> change) {
    if (!sim_) return;
    if (batch_) pendingChanges_.push_back(std::move(change));
    else change(*sim_);
}

void GraphViewController::ensureFrames() {
    const bool moving = layoutPending_ || animating_ || fading_ || flight_;
    if (!moving) {
        frameTimer_.reset();
        return;
    }
    if (frameTimer_) return;
    frameTimer_ = timers_->startSingleShot(std::chrono::milliseconds(kFrameMs), [this] {
        frameTimer_.reset();
        frame();
    });
}

void GraphViewController::changed() {
    if (onChanged) onChanged();
}

void GraphViewController::viewChanged() {
    ++viewChanges_;
    changed();
}

void GraphViewController::flyTo(const QPointF& targetOffset, std::optional<double> targetScale) {
    flight_ = Flight{offset_, targetOffset, scale_, targetScale.value_or(scale_), clock_->nowMs()};
    ensureFrames();
}

void GraphViewController::centerOnNode(const QString& id) {
    if (!data_) return;
    const GraphNode* n = data_->getNode(id);
    if (!n) return;
    flyTo(QPointF(viewport_.width() / 2 - n->x * scale_, viewport_.height() / 2 - n->y * scale_), std::nullopt);
}

void GraphViewController::flyToPoint(const QPointF& w) {
    flyTo(QPointF(viewport_.width() / 2 - w.x() * scale_, viewport_.height() / 2 - w.y() * scale_), std::nullopt);
}

void GraphViewController::centerOnCurrentNote() {
    if (in_.currentNoteId) centerOnNode(*in_.currentNoteId);
}

void GraphViewController::resetView() { flyTo(QPointF(0, 0), 1.0); }

void GraphViewController::resetPins() {
    if (!sim_) return;
    withSimulation([](ForceSimulation& sim) {
        for (const QString& id : sim.pinnedNodeIds()) sim.unpinNode(id);
        sim.restart();
    });
    pinnedAt_.clear();
    fitPending_ = true;
    startRun();
    changed();
}

QSet<QString> GraphViewController::pinnedNodeIds() const {
    if (!sim_) return {};
    QSet<QString> out;
    for (auto it = pinnedAt_.constBegin(); it != pinnedAt_.constEnd(); ++it) out.insert(it.key());
    return out;
}

std::optional<QString> GraphViewController::hitTest(const QPointF& screen) const {
    if (!data_) return std::nullopt;
    const QPointF w = (screen - offset_) / scale_;
    const auto& nodes = data_->nodes();
    // The topmost dot drawn under the point; else, as ever, the topmost one
    // within a small margin: a press on a dot's middle takes that dot, not a
    // neighbour drawn after it whose margin reaches there.
    std::optional<QString> inMargin;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const double dx = w.x() - it->x, dy = w.y() - it->y;
        if (in_.nodeShape == GraphNodeShape::pill) {
            if (std::abs(dx) <= 75 / scale_ && std::abs(dy) <= 16 / scale_) return it->id;
            continue;
        }
        const double d2 = dx * dx + dy * dy;
        if (d2 <= it->radius * it->radius) return it->id;
        if (!inMargin && d2 <= (it->radius + 5) * (it->radius + 5)) inMargin = it->id;
    }
    return inMargin;
}

void GraphViewController::fadeTo(double target) {
    fadeFrom_ = hoverProgress_;
    fadeTarget_ = target;
    fadeStart_ = clock_->nowMs();
    fading_ = hoverProgress_ != target;
    if (!fading_ && target <= 0 && !hovered_ && !focused_) hoverNeighbours_.clear();
    ensureFrames();
}

void GraphViewController::hover(const QPointF& screen) {
    const std::optional<QString> hit = hitTest(screen);
    if (hit == hovered_) return;
    const bool fromNothing = !hovered_;
    hovered_ = hit;
    if (hit && fromNothing) {
        hoverNeighbours_ = data_ ? data_->getConnectedNodeIds(*hit) : QSet<QString>();
        hoverProgress_ = 0;
        fadeTo(1);
    } else if (!hit) {
        hoverLeave();
        return;
    } else {
        hoverNeighbours_ = data_ ? data_->getConnectedNodeIds(*hit) : QSet<QString>();
        // Straight from one node to another keeps full strength.
        if (!fading_) hoverProgress_ = 1;
    }
    changed();
}

void GraphViewController::hoverLeave() {
    hovered_.reset();
    if (!focused_) fadeTo(0);
    else hoverNeighbours_.clear();
    changed();
}

void GraphViewController::setFocus(const std::optional<QString>& id) {
    focused_ = id;
    focusNeighbours_ = id && data_ ? data_->getConnectedNodeIds(*id) : QSet<QString>();
    if (!hovered_) fadeTo(id ? 1 : 0);
    changed();
}

QPointF GraphInfoCard::place(const QPointF& point, const QSizeF& window) {
    double left = point.x() + 12, top = point.y() - 20;
    if (left + kWidth > window.width() - 16) left = point.x() - kWidth - 12;
    if (top < 16) top = 16;
    if (top + 120 > window.height() - 16) top = window.height() - 136;
    return {left, top};
}

void GraphViewController::dismissInfoCard() {
    if (!infoCard_) return;
    infoCard_.reset();
    changed();
}

void GraphViewController::pressStarted(const QPointF& screen, const QPointF& windowPoint, const QSizeF& windowSize,
                                       std::optional<qint64> inputMs) {
    longPressed_ = false;
    held_ = HeldPress{screen, windowPoint, windowSize, TapTime::of(inputMs, *clock_)};
    longPress_ = timers_->startSingleShot(std::chrono::milliseconds(kLongPressMs), [this, screen, windowPoint, windowSize] {
        longPress_.reset();
        longPressed_ = true;
        secondaryTap(screen, windowPoint, windowSize);
    });
}

void GraphViewController::pressMoved() {
    longPress_.reset();
    held_.reset();
}

bool GraphViewController::pressEnded(std::optional<qint64> inputMs) {
    longPress_.reset();
    bool longPress = std::exchange(longPressed_, false);
    const std::optional<HeldPress> press = std::exchange(held_, std::nullopt);
    if (!press) return longPress;
    // The timer runs on the clock of handling: a view that got to a quick
    // click late saw the half second pass between its press and its release,
    // and one that got to a long press late may see its release at once.
    const std::optional<qint64> heldMs = TapTime::of(inputMs, *clock_).since(press->at);
    if (!heldMs) return longPress;
    if (longPress && *heldMs < kLongPressMs) {
        dismissInfoCard();
        longPress = false;
    } else if (!longPress && *heldMs >= kLongPressMs) {
        secondaryTap(press->screen, press->windowPoint, press->windowSize);
        longPress = true;
    }
    return longPress;
}

void GraphViewController::secondaryTap(const QPointF& screen, const QPointF& windowPoint, const QSizeF& windowSize) {
    dismissInfoCard();
    const std::optional<QString> hit = hitTest(screen);
    if (!hit || !data_) return;
    const auto note = std::find_if(in_.notes.cbegin(), in_.notes.cend(), [&](const GraphNoteInput& n) { return n.id == *hit; });
    if (note == in_.notes.cend()) return;
    GraphInfoCard card;
    card.noteId = note->id;
    card.title = note->title;
    card.authorLine = note->authorLine;
    if (note->createdMs > 0) card.date = QDateTime::fromMSecsSinceEpoch(note->createdMs).date().toString(QStringLiteral("yyyy-MM-dd"));
    if (const GraphNode* n = data_->getNode(note->id)) {
        card.outCount = n->outDegree;
        card.inCount = n->inDegree;
        card.accent = n->color;
    }
    card.tags = note->tags.mid(0, 3);
    card.topLeft = GraphInfoCard::place(windowPoint, windowSize);
    infoCard_ = std::move(card);
    changed();
}

void GraphViewController::tap(const QPointF& screen) {
    dismissInfoCard();
    pendingTap_ = timers_->startSingleShot(std::chrono::milliseconds(kDoubleTapMs), [this, screen] {
        pendingTap_.reset();
        applyTap(screen);
    });
}

void GraphViewController::applyTap(const QPointF& screen) {
    const std::optional<QString> hit = hitTest(screen);
    if (hit && hit != focused_) {
        setFocus(hit);
        centerOnNode(*hit);
    } else if (focused_) {
        setFocus(std::nullopt);
    }
}

void GraphViewController::doubleTap(const QPointF& screen) {
    pendingTap_.reset();
    if (const std::optional<QString> hit = hitTest(screen); hit && onOpenNote) onOpenNote(*hit);
}

void GraphViewController::wheel(const QPointF& screen, double deltaY) {
    flight_.reset();
    const double factor = deltaY > 0 ? 0.9 : 1.1;
    const double next = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    const QPointF world = (screen - offset_) / scale_;
    scale_ = next;
    offset_ = screen - world * next;
    viewChanged();
}

void GraphViewController::gestureStart(const QPointF& focal) {
    lastFocal_ = focal;
    gestureStartScale_ = scale_;
    flight_.reset();
    const std::optional<QString> hit = hitTest(focal);
    if (!hit || !sim_) return;
    fitPending_ = false;
    dragged_ = hit;
    bundles_.reset();
    const QString id = *hit;
    const bool wake = !animating_;
    withSimulation([id, wake](ForceSimulation& sim) {
        sim.startDrag(id);
        if (wake) sim.restart();
    });
    if (const GraphNode* n = data_ ? data_->getNode(id) : nullptr) pinnedAt_.insert(id, QPointF(n->x, n->y));
    if (wake) startRun();
}

void GraphViewController::gestureUpdate(const QPointF& focal, double spread) {
    if (dragged_) {
        GraphNode* n = data_ ? data_->getNode(*dragged_) : nullptr;
        if (!n || !lastFocal_ || !sim_) return;
        const QPointF p = QPointF(n->x, n->y) + (focal - *lastFocal_) / scale_;
        const QString id = *dragged_;
        withSimulation([id, p](ForceSimulation& sim) { sim.updateDrag(id, p); });
        pinnedAt_.insert(id, p);
        n->x = p.x();
        n->y = p.y();
        lastFocal_ = focal;
        changed();
        return;
    }
    if (spread != 1) {
        const double next = std::clamp(gestureStartScale_ * spread, kMinScale, kMaxScale);
        const QPointF world = (focal - offset_) / scale_;
        scale_ = next;
        offset_ = focal - world * next;
    }
    if (lastFocal_) offset_ += focal - *lastFocal_;
    lastFocal_ = focal;
    viewChanged();
}

void GraphViewController::gestureEnd() {
    if (dragged_ && data_) withSimulation([](ForceSimulation& sim) { sim.endDrag(); });
    dragged_.reset();
    lastFocal_.reset();
}

GraphPaintInput GraphViewController::paintInput() const {
    GraphPaintInput p;
    p.data = data_;
    p.scale = scale_;
    p.offset = offset_;
    p.hoveredNodeId = hovered_ ? hovered_ : focused_;
    p.hoverNeighborIds = hovered_ ? hoverNeighbours_ : focusNeighbours_;
    p.hoverProgress = hoverProgress_;
    p.nodeColorMode = in_.colorMode;
    p.nodeShape = in_.nodeShape;
    p.pinnedNodeIds = pinnedNodeIds();
    if (in_.edgeBundling) p.bundleRoutes = bundles_;
    return p;
}
