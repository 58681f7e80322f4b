#include "widgets/rich_doc_editor/breathing_caret_overlay.h"

#include "platform/motion_preference.h"

#include <QtCore/QEasingCurve>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGSimpleRectNode>

#include <algorithm>

namespace detail_breathing_caret_overlay {

constexpr qreal kBarWidth = 2;

// The usual ease-in-out: slow at both ends, symmetric about the middle.
const QEasingCurve& easeInOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

}  // namespace detail_breathing_caret_overlay

CaretBox::CaretBox(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    setWidth(detail_breathing_caret_overlay::kBarWidth);
}

void CaretBox::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void CaretBox::setBarOpacity(double opacity) {
    if (opacity_ == opacity) return;
    opacity_ = opacity;
    update();
}

QColor CaretBox::drawnColor() const {
    QColor c = color_;
    c.setAlphaF(float(std::clamp(color_.alphaF() * opacity_, 0.0, 1.0)));
    return c;
}

QSGNode* CaretBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    ++nodeUpdates_;
    auto* node = static_cast<QSGSimpleRectNode*>(old);
    if (!node) node = new QSGSimpleRectNode();
    node->setRect(boundingRect());
    node->setColor(drawnColor());
    return node;
}

BreathingCaretDocumentOverlay::BreathingCaretDocumentOverlay(docedit::DocumentEditorItem* surface, QColor color,
                                                             std::chrono::milliseconds period)
    : QQuickItem(surface), surface_(surface), periodMs_(std::max<qint64>(1, period.count())) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setZ(1000);
    setSize(surface->size());
    box_ = new CaretBox(this);
    box_->setObjectName(QStringLiteral("editorCaretBar"));
    box_->setColor(color);
    box_->setVisible(false);
    reduced_ = motion_preference::reducedMotion();
    lastActivityMs_ = breathStartMs_ = clock_->nowMs();
    connect(surface, &QQuickItem::widthChanged, this, [this] {
        setWidth(surface_->width());
        relayout();
    });
    connect(surface, &QQuickItem::heightChanged, this, [this] {
        setHeight(surface_->height());
        relayout();
    });
    connect(surface, &QQuickItem::windowChanged, this, &BreathingCaretDocumentOverlay::watchWindow);
    connect(surface, &docedit::DocumentEditorItem::keyboardFocusChanged, this, [this](bool focused) {
        if (focused) wake(true);
        else tick_.reset();
        relayout();
    });
    // The selection moved (or a new editor came): full opacity, breath anew.
    connect(surface, &docedit::DocumentEditorItem::cursorRectangleChanged, this, [this] {
        wake(true);
        relayout();
    });
    // Scrolling and edits move the caret's place without a selection change.
    connect(surface, &docedit::DocumentEditorItem::viewportChanged, this, &BreathingCaretDocumentOverlay::relayout);
    watchWindow(surface->window());
    relayout();
}

void BreathingCaretDocumentOverlay::setTimerSource(std::shared_ptr<TimerSource> timers,
                                                   std::shared_ptr<const Clock> clock) {
    const bool wasBreathing = breathing();
    tick_.reset();
    timers_ = std::move(timers);
    clock_ = std::move(clock);
    lastActivityMs_ = breathStartMs_ = clock_->nowMs();
    if (wasBreathing) arm();
    applyOpacity();
}

void BreathingCaretDocumentOverlay::setColor(const QColor& color) { box_->setColor(color); }

double BreathingCaretDocumentOverlay::opacityAt(qint64 elapsedMs, qint64 periodMs) {
    periodMs = std::max<qint64>(1, periodMs);
    const qint64 t = std::max<qint64>(0, elapsedMs) % (2 * periodMs);
    // The controller runs from 1 down to 0, then back up.
    const double value = t < periodMs ? 1.0 - double(t) / periodMs : double(t - periodMs) / periodMs;
    return detail_breathing_caret_overlay::easeInOut().valueForProgress(value);
}

double BreathingCaretDocumentOverlay::opacity() const {
    if (!caretShown()) return 0.0;
    if (reduced_ || !breathing()) return 1.0;
    return opacityAt(clock_->nowMs() - breathStartMs_, periodMs_);
}

bool BreathingCaretDocumentOverlay::caretShown() const {
    return surface_ && surface_->hasKeyboardFocus() && surface_->editor() &&
           surface_->editor()->composer().selection();
}

std::optional<QRectF> BreathingCaretDocumentOverlay::caretRect() {
    if (!caretShown()) return std::nullopt;
    const auto sel = surface_->editor()->composer().selection();
    // An expanded selection shows the bar at its extent.
    if (!surface_->componentForNode(sel->extent.nodeId)) return std::nullopt;
    const auto edge = surface_->rectForPosition(sel->extent);
    if (!edge) return std::nullopt;
    const QPointF topLeft = surface_->documentToItem(edge->topLeft());
    QRectF r(topLeft.x() - 1, topLeft.y(), detail_breathing_caret_overlay::kBarWidth, edge->height());
    // The whole bar stays inside the layer.
    if (width() > 0 && r.left() + detail_breathing_caret_overlay::kBarWidth >= width())
        r.moveLeft(width() - detail_breathing_caret_overlay::kBarWidth);
    return r;
}

void BreathingCaretDocumentOverlay::relayout() {
    if (relayingOut_ || !surface_) return;
    relayingOut_ = true;
    // The surface lays out what is shown on paint; the bar must stand where
    // that paint will put the text.
    if (caretShown()) surface_->updateLayout();
    const auto r = caretRect();
    relayingOut_ = false;
    const bool inView = r && r->bottom() > 0 && r->top() < height();
    if (inView) {
        box_->setPosition(r->topLeft());
        box_->setHeight(r->height());
    }
    box_->setVisible(inView);
    applyOpacity();
}

void BreathingCaretDocumentOverlay::applyOpacity() { box_->setBarOpacity(opacity()); }

void BreathingCaretDocumentOverlay::wake(bool restart) {
    const qint64 now = clock_->nowMs();
    lastActivityMs_ = now;
    if (restart || !breathing()) breathStartMs_ = now;
    if (!breathing()) arm();
    applyOpacity();
}

void BreathingCaretDocumentOverlay::arm() {
    // A solid caret needs no frames at all.
    if (reduced_ || !caretShown()) return;
    // On the grid the edge handle's pulse steps on too, so that both share frames.
    tick_ = timers_->startSingleShot(ambient_steps::untilNext(clock_->nowMs()), [this] { onTick(); });
}

qint64 BreathingCaretDocumentOverlay::restsAtMs() const {
    // The last full-opacity moment within the allowance: the breath ends
    // where the bar is solid anyway, so coming to rest shows no jump; that
    // is at most one breath before the allowance runs out.
    const qint64 breath = 2 * periodMs_;
    const qint64 allowed = lastActivityMs_ + kBreathesFor.count() - breathStartMs_;
    return breathStartMs_ + std::max<qint64>(0, allowed) / breath * breath;
}

void BreathingCaretDocumentOverlay::onTick() {
    auto fired = std::move(tick_);
    if (!surface_) return;
    if (clock_->nowMs() < restsAtMs()) arm();
    // After the last tick the bar stands solid (or goes with the focus).
    applyOpacity();
}

void BreathingCaretDocumentOverlay::watchWindow(QQuickWindow* window) {
    if (window_ == window) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

bool BreathingCaretDocumentOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && caret_rest::isUserInput(event->type())) wake(false);
    return QQuickItem::eventFilter(watched, event);
}

BreathingCaretDocumentOverlay* BreathingCaretOverlayBuilder::build(docedit::DocumentEditorItem* surface) const {
    surface->setCaretHidden(true);
    return new BreathingCaretDocumentOverlay(surface, color, period);
}
