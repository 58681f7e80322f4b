#include "widgets/rich_doc_editor/breathing_caret_overlay.h"

#include <QtCore/QEasingCurve>
#include <QtGui/QPainter>

namespace detail_breathing_caret_overlay {

constexpr qint64 kHalfCycleMs = 900;
constexpr double kLowest = 0.2;

}  // namespace detail_breathing_caret_overlay

BreathingCaretOverlay::BreathingCaretOverlay(docedit::DocumentEditorItem* surface)
    : QObject(surface), surface_(surface) {
    clock_.start();
    // About 30 repaints a second are enough for a slow breath.
    tick_.setInterval(33);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (surface_ && surface_->hasActiveFocus() && surface_->editor() && surface_->editor()->composer().selection())
            surface_->update();
    });
    tick_.start();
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

docedit::DocumentEditorItem::OverlayPainter BreathingCaretOverlay::painter() {
    return [self = QPointer<BreathingCaretOverlay>(this)](QPainter* p, const QRectF&) {
        if (!self || !self->surface_ || !self->surface_->hasActiveFocus()) return;
        docedit::DocumentEditorItem* surface = self->surface_;
        const auto sel = surface->editor() ? surface->editor()->composer().selection() : std::nullopt;
        if (!sel || !sel->isCollapsed()) return;
        const auto rect = surface->rectForPosition(sel->extent);
        if (!rect) return;
        QColor c = self->color_;
        c.setAlphaF(c.alphaF() * opacityAt(self->clock_.elapsed()));
        p->fillRect(QRectF(rect->left(), rect->top(), 2, rect->height()), c);
    };
}
