#include "widgets/rich_doc_editor/latex_preview_panel.h"

#include "utils/bilingual.h"
#include "widgets/math/formula_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>

namespace detail_latex_preview_panel {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

}  // namespace detail_latex_preview_panel

LatexPreviewPanelItem::LatexPreviewPanelItem(EditorLatexPreview* preview, FormulaPainter* formulas, QQuickItem* parent)
    : QQuickPaintedItem(parent), preview_(preview), formulas_(formulas) {
    setObjectName(QStringLiteral("latexPreviewPanel"));
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    if (formulas_) connect(formulas_, &FormulaPainter::formulaReady, this, [this] { update(); });
}

void LatexPreviewPanelItem::sync(const QSizeF& window) {
    window_ = window;
    if (!preview_ || !preview_->latexPanel()) return;
    const QRectF box = preview_->latexPanelBox(window);
    setPosition(box.topLeft());
    setSize(box.size());
    update();
}

QRectF LatexPreviewPanelItem::pinButtonRect() const { return QRectF(8, 4, 24, 24); }
QRectF LatexPreviewPanelItem::closeButtonRect() const { return QRectF(width() - 32, 4, 24, 24); }

void LatexPreviewPanelItem::paint(QPainter* p) {
    using namespace detail_latex_preview_panel;
    if (!preview_ || !preview_->latexPanel()) return;
    const auto& panel = *preview_->latexPanel();
    const QColor ink = panel.ink;
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(0, 0, width(), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(QPen(withAlpha(ink, 0.08), 1));
    p->setBrush(panel.surface);
    p->drawRoundedRect(frame, 12, 12);
    // Title bar, ink at 3 %, with the top corners rounded.
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, width(), kTitleHeight + 12), 12, 12);
    QPainterPath cut;
    cut.addRect(QRectF(0, kTitleHeight, width(), 12));
    p->fillPath(bar.subtracted(cut), withAlpha(ink, 0.03));
    p->fillRect(QRectF(0, kTitleHeight, width(), 1), withAlpha(ink, 0.05));

    QFont icons(QStringLiteral("Material Icons"));
    icons.setPixelSize(18);
    p->setFont(icons);
    const bool pinned = preview_->latexPreviewPinned();
    p->setPen(pinned ? QColor(0x21, 0x96, 0xF3) : withAlpha(ink, 0.5));
    p->drawText(pinButtonRect(), Qt::AlignCenter, QString(QChar(pinned ? 0xf10d : 0xf10e)));  // push_pin, outlined
    p->setPen(withAlpha(ink, 0.5));
    p->drawText(closeButtonRect(), Qt::AlignCenter, QString(QChar(0xe5cd)));  // close

    QFont title;
    title.setPixelSize(11);
    title.setWeight(QFont::Medium);
    p->setFont(title);
    p->setPen(withAlpha(ink, 0.3));
    p->drawText(QRectF(0, 0, width(), kTitleHeight), Qt::AlignCenter,
                bilingual(QStringLiteral("LaTeX Preview"), QStringLiteral("LaTeX 预览")));

    const QRectF body = QRectF(16, kTitleHeight + 1 + 14, width() - 32, height() - kTitleHeight - 1 - 28);
    const double em = 18 * preview_->latexPreviewScale();
    const MathMode mode = panel.isBlock ? MathMode::Display : MathMode::Inline;
    p->save();
    p->setClipRect(body);
    bool drawn = false;
    if (formulas_) {
        const FormulaPainter::Box box = formulas_->box(panel.source, mode, em);
        const QPointF origin(body.left(), body.center().y() - box.size.height() / 2 + box.ascent);
        drawn = formulas_->paint(p, origin, panel.source, mode, em, ink) || box.pending;
    }
    if (!drawn) {
        QFont mono(QStringLiteral("monospace"));
        mono.setPixelSize(int(em * 0.8));
        p->setFont(mono);
        p->setPen(ink);
        p->drawText(body, Qt::AlignLeft | Qt::AlignVCenter, panel.source);
    }
    p->restore();
}

void LatexPreviewPanelItem::mousePressEvent(QMouseEvent* event) {
    if (!preview_) return;
    const QPointF at = event->position();
    if (pinButtonRect().contains(at)) {
        preview_->toggleLatexPin(window_);
    } else if (closeButtonRect().contains(at)) {
        preview_->closeLatexPanel();
    } else {
        dragFrom_ = event->scenePosition();
    }
    event->accept();
}

void LatexPreviewPanelItem::mouseMoveEvent(QMouseEvent* event) {
    if (!preview_ || !dragFrom_) return;
    const QPointF now = event->scenePosition();
    preview_->dragLatexPanel(now - *dragFrom_);
    dragFrom_ = now;
}

void LatexPreviewPanelItem::mouseReleaseEvent(QMouseEvent*) { dragFrom_.reset(); }

void LatexPreviewPanelItem::wheelEvent(QWheelEvent* event) {
    // The step's own keys, not the keyboard's state when it is handled.
    if (!preview_ || !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        event->ignore();
        return;
    }
    const double dy = !event->pixelDelta().isNull() ? -event->pixelDelta().y() : -event->angleDelta().y();
    preview_->zoomLatexByWheel(dy);
    event->accept();
}

bool LatexPreviewPanelItem::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture && preview_) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            preview_->zoomLatexByScale(1.0 + gesture->value());
            return true;
        }
    }
    return QQuickPaintedItem::event(event);
}

LatexPreviewDismissLayer::LatexPreviewDismissLayer(EditorLatexPreview* preview, QQuickItem* parent)
    : QQuickItem(parent), preview_(preview) {
    setObjectName(QStringLiteral("latexPreviewDismissLayer"));
    setAcceptedMouseButtons(Qt::AllButtons);
}

void LatexPreviewDismissLayer::mousePressEvent(QMouseEvent* event) {
    if (preview_) preview_->closeLatexPanel();
    // The press goes on to what lies below.
    event->ignore();
}
