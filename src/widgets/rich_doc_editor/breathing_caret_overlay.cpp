#include "widgets/rich_doc_editor/breathing_caret_overlay.h"

#include <QtCore/QEasingCurve>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

namespace detail_breathing_caret_overlay {

constexpr qint64 kHalfCycleMs = 900;
constexpr double kLowest = 0.2;

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

}  // namespace detail_breathing_caret_overlay

BreathingCaretOverlay::BreathingCaretOverlay(docedit::DocumentEditorItem* surface)
    : QObject(surface), surface_(surface) {
    lastActivityMs_ = breathStartMs_ = clock_->nowMs();
    connect(surface, &QQuickItem::windowChanged, this, &BreathingCaretOverlay::watchWindow);
    connect(surface, &docedit::DocumentEditorItem::keyboardFocusChanged, this, [this](bool focused) {
        if (focused) wake(true);
        else if (surface_) surface_->update();
    });
    // Emitted when the selection changes (and when the caret's place moves).
    connect(surface, &docedit::DocumentEditorItem::cursorRectangleChanged, this, [this] { wake(true); });
    watchWindow(surface->window());
}

void BreathingCaretOverlay::setTimerSource(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock) {
    const bool wasBreathing = breathing();
    tick_.reset();
    timers_ = std::move(timers);
    clock_ = std::move(clock);
    lastActivityMs_ = breathStartMs_ = clock_->nowMs();
    if (wasBreathing) arm();
}

void BreathingCaretOverlay::setColor(const QColor& color) {
    color_ = color;
    if (surface_) surface_->update();
}

double BreathingCaretOverlay::opacityAt(qint64 elapsedMs) {
    using namespace detail_breathing_caret_overlay;
    const qint64 t = elapsedMs % (2 * kHalfCycleMs);
    const double half = t < kHalfCycleMs ? double(t) / kHalfCycleMs : double(2 * kHalfCycleMs - t) / kHalfCycleMs;
    const double eased = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(half);
    return 1.0 - (1.0 - kLowest) * eased;
}

double BreathingCaretOverlay::opacity() const {
    return breathing() ? opacityAt(clock_->nowMs() - breathStartMs_) : 1.0;
}

bool BreathingCaretOverlay::caretShown() const {
    return surface_ && surface_->hasKeyboardFocus() && surface_->editor() && surface_->editor()->composer().selection();
}

void BreathingCaretOverlay::wake(bool restart) {
    const qint64 now = clock_->nowMs();
    lastActivityMs_ = now;
    if (restart || !breathing()) breathStartMs_ = now;
    if (!breathing()) arm();
}

void BreathingCaretOverlay::arm() {
    if (!caretShown()) return;
    tick_ = timers_->startSingleShot(kTick, [this] { onTick(); });
}

void BreathingCaretOverlay::onTick() {
    auto fired = std::move(tick_);
    if (!surface_) return;
    // One more paint after the last tick: the caret stands solid, or goes.
    surface_->update();
    if (clock_->nowMs() - lastActivityMs_ < kBreathesFor.count()) arm();
}

void BreathingCaretOverlay::watchWindow(QQuickWindow* window) {
    if (window_ == window) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

bool BreathingCaretOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && detail_breathing_caret_overlay::isUserInput(event->type())) wake(false);
    return QObject::eventFilter(watched, event);
}

docedit::DocumentEditorItem::OverlayPainter BreathingCaretOverlay::painter() {
    return [self = QPointer<BreathingCaretOverlay>(this)](QPainter* p, const QRectF&) {
        if (!self || !self->surface_ || !self->surface_->hasKeyboardFocus()) return;
        docedit::DocumentEditorItem* surface = self->surface_;
        const auto sel = surface->editor() ? surface->editor()->composer().selection() : std::nullopt;
        if (!sel || !sel->isCollapsed()) return;
        const auto rect = surface->rectForPosition(sel->extent);
        if (!rect) return;
        QColor c = self->color_;
        c.setAlphaF(c.alphaF() * self->opacity());
        p->fillRect(QRectF(rect->left(), rect->top(), 2, rect->height()), c);
    };
}
