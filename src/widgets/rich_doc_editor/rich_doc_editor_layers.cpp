#include "widgets/rich_doc_editor/rich_doc_editor_layers.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QMouseEvent>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRectangleNode>

#include <utility>

namespace detail_rich_doc_editor_layers {

void paintShadow(QPainter* p, const QRectF& r, qreal radius, const QColor& color, qreal blur, QPointF offset) {
    // A few widening translucent rings stand in for a blurred shadow.
    const int steps = 6;
    for (int i = steps; i >= 1; --i) {
        QColor c = color;
        c.setAlphaF(color.alphaF() / steps);
        const qreal grow = blur * i / steps / 2;
        p->setPen(Qt::NoPen);
        p->setBrush(c);
        p->drawRoundedRect(r.translated(offset).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
}

}  // namespace detail_rich_doc_editor_layers

// ---- Paper -------------------------------------------------------------------

EditorBackdropItem::EditorBackdropItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
}

// The editor hands the paper over again at every edit and scroll; repainted
// each time, the whole paper and everything over it was drawn again and sent
// to the screen at every keystroke.
void EditorBackdropItem::setPaper(const PaperBackgroundSpec& paper) {
    if (paper == paper_) return;
    paper_ = paper;
    update();
}

void EditorBackdropItem::setLines(const std::optional<LinedBackgroundSpec>& lines) {
    if (lines == lines_) return;
    lines_ = lines;
    update();
}

void EditorBackdropItem::paint(QPainter* painter) {
    const QRectF area(0, 0, width(), height());
    paintPaperBackground(painter, area, paper_);
    if (lines_) paintLinedBackground(painter, area, *lines_);
}

QSGNode* EditorBackdropItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    // Paper of one colour is a rectangle: a painted node would keep one or
    // two pictures the size of the page for it.
    const std::optional<QColor> plain = lines_ ? std::nullopt : plainPaperColor(paper_);
    auto* rect = dynamic_cast<QSGRectangleNode*>(old);
    if (plain && window()) {
        if (!rect) {
            delete old;
            rect = window()->createRectangleNode();
        }
        rect->setRect(boundingRect());
        rect->setColor(*plain);
        return rect;
    }
    if (rect) {
        delete rect;
        old = nullptr;
    }
    return QQuickPaintedItem::updatePaintNode(old, data);
}

// ---- Loading card --------------------------------------------------------------

EditorLoadingOverlayItem::EditorLoadingOverlayItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
}

void EditorLoadingOverlayItem::setColors(const QColor& ink, const QColor& paper) {
    if (ink == ink_ && paper == paper_) return;
    ink_ = ink;
    paper_ = paper;
    update();
}

void EditorLoadingOverlayItem::setLoadingText(const QString& markdown) {
    QString label = loadingOverlaySizeLabel(markdown);
    if (label == sizeLabel_) return;
    sizeLabel_ = std::move(label);
    update();
}

QString EditorLoadingOverlayItem::title() const {
    return bilingual(QStringLiteral("Loading document"), QStringLiteral("正在加载文档")) + sizeLabel_ + QStringLiteral("…");
}

QString EditorLoadingOverlayItem::note() const {
    return bilingual(QStringLiteral("Large documents may take a few seconds to load on first open."),
                     QStringLiteral("首次打开大文档可能需要几秒，加载完成后会自动显示内容。"));
}

void EditorLoadingOverlayItem::paint(QPainter* p) {
    using namespace detail_rich_doc_editor_layers;
    const bool dark = loadingOverlayDarkPaper(paper_);
    p->setRenderHint(QPainter::Antialiasing);
    p->fillRect(QRectF(0, 0, width(), height()), dark ? QColor(0, 0, 0, qRound(255 * 0.18)) : QColor(255, 255, 255, qRound(255 * 0.28)));

    QFont titleFont;
    titleFont.setPixelSize(15);  // 14.5, to the nearest pixel
    titleFont.setWeight(QFont::DemiBold);
    QFont noteFont;
    noteFont.setPixelSize(12);
    const qreal cardWidth = std::min<qreal>(460, width() - 48);
    const qreal textWidth = cardWidth - 18 - 18 - 22 - 14;
    const QRectF noteBounds = QFontMetricsF(noteFont).boundingRect(QRectF(0, 0, textWidth, 1000), Qt::TextWordWrap, note());
    const qreal contentHeight = std::max<qreal>(22, QFontMetricsF(titleFont).height() * 1.2 + 6 + noteBounds.height() * 1.25);
    const QRectF card((width() - cardWidth) / 2, (height() - contentHeight - 30) / 2, cardWidth, contentHeight + 30);

    paintShadow(p, card, 14, dark ? QColor(0, 0, 0, qRound(255 * 0.35)) : QColor(0, 0, 0, qRound(255 * 0.10)), 26, QPointF(0, 12));
    QColor fill = QValphaBlend(QVwithOpacity(ink_, dark ? 0.10 : 0.06), paper_);
    fill.setAlphaF(0.94);
    p->setPen(QPen(QVwithOpacity(ink_, dark ? 0.22 : 0.14), 1));
    p->setBrush(fill);
    p->drawRoundedRect(card, 14, 14);

    const QRectF spinner(card.left() + 18, card.top() + 16, 22, 22);
    p->setPen(QPen(QVwithOpacity(ink_, 0.88), 2.6, Qt::SolidLine, Qt::RoundCap));
    p->setBrush(Qt::NoBrush);
    p->drawArc(spinner.adjusted(1.3, 1.3, -1.3, -1.3), 90 * 16, -270 * 16);

    const qreal x = spinner.right() + 14;
    p->setFont(titleFont);
    p->setPen(QVwithOpacity(ink_, 0.92));
    const QRectF titleRect(x, card.top() + 16, textWidth, QFontMetricsF(titleFont).height() * 1.2);
    p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title());
    p->setFont(noteFont);
    p->setPen(QVwithOpacity(ink_, 0.70));
    p->drawText(QRectF(x, titleRect.bottom() + 6, textWidth, noteBounds.height() * 1.25), Qt::TextWordWrap, note());
}

// ---- Toast -----------------------------------------------------------------------

EditorToastItem::EditorToastItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setVisible(false);
}

void EditorToastItem::show(const QString& message, const QString& icon, const QColor& surface) {
    message_ = message;
    icon_ = icon;
    surface_ = surface;
    setVisible(true);
    setOpacity(0);
    auto* fade = new QPropertyAnimation(this, "opacity", this);
    fade->setDuration(150);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    update();
}

void EditorToastItem::hide() {
    message_.clear();
    setVisible(false);
}

void EditorToastItem::paint(QPainter* p) {
    if (message_.isEmpty()) return;
    const QColor ink = QVgetHighContrastInkColor(surface_);
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF fm(font);
    const qreal iconSize = 15;
    const qreal w = 16 + iconSize + 6 + fm.horizontalAdvance(message_) + 16;
    const qreal h = std::max(iconSize, fm.height()) + 16;
    const QRectF box((width() - w) / 2, 0, w, h);
    p->setRenderHint(QPainter::Antialiasing);
    detail_rich_doc_editor_layers::paintShadow(p, box, 8, QVwithOpacity(ink, 0.15), 12, QPointF(0, 2));
    p->setPen(QPen(QVwithOpacity(ink, 0.12), 1));
    p->setBrush(QVwithOpacity(surface_, 0.98));
    p->drawRoundedRect(box, 8, 8);
    // The icon: a small mark in the icon's ink.
    const QRectF iconBox(box.left() + 16, box.top() + (h - iconSize) / 2, iconSize, iconSize);
    p->setPen(QPen(QVwithOpacity(ink, 0.85), 1.6));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(iconBox.adjusted(2, 2, -2, -2));
    p->setFont(font);
    p->setPen(ink);
    p->drawText(QRectF(iconBox.right() + 6, box.top(), w, h), Qt::AlignLeft | Qt::AlignVCenter, message_);
}

// ---- Scroll bar --------------------------------------------------------------------

EditorScrollBarItem::EditorScrollBarItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void EditorScrollBarItem::setExtent(double offset, double contentHeight, double viewportHeight) {
    if (offset == offset_ && contentHeight == content_ && viewportHeight == viewport_) return;
    offset_ = offset;
    content_ = contentHeight;
    viewport_ = viewportHeight;
    update();
}

void EditorScrollBarItem::setInk(const QColor& ink, bool transparentThumb) {
    if (ink == ink_ && transparentThumb == transparent_) return;
    ink_ = ink;
    transparent_ = transparentThumb;
    update();
}

QRectF EditorScrollBarItem::thumbRect() const {
    constexpr double kMainMargin = 6, kCrossMargin = 2;
    if (content_ <= viewport_ || viewport_ <= 0) return {};
    const double track = height() - 2 * kMainMargin;
    const double length = std::max(24.0, track * viewport_ / content_);
    const double range = std::max(1.0, content_ - viewport_);
    const double top = kMainMargin + (track - length) * std::clamp(offset_ / range, 0.0, 1.0);
    const double thickness = active() ? 10 : 6;
    return QRectF(width() - kCrossMargin - thickness, top, thickness, length);
}

void EditorScrollBarItem::paint(QPainter* p) {
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty() || transparent_) return;
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(QVwithOpacity(ink_, active() ? 0.32 : 0.18));
    p->drawRoundedRect(thumb, thumb.width() / 2, thumb.width() / 2);
}

void EditorScrollBarItem::hoverEnterEvent(QHoverEvent*) {
    hovered_ = true;
    update();
}

void EditorScrollBarItem::hoverLeaveEvent(QHoverEvent*) {
    hovered_ = false;
    update();
}

void EditorScrollBarItem::mousePressEvent(QMouseEvent* event) {
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty()) return event->ignore();
    dragging_ = true;
    dragStartY_ = event->position().y();
    dragStartOffset_ = offset_;
    // A press on the track pages towards it.
    if (!thumb.adjusted(-4, 0, 4, 0).contains(event->position()) && onScroll) {
        const double page = event->position().y() < thumb.top() ? -viewport_ : viewport_;
        onScroll(std::clamp(offset_ + page, 0.0, content_ - viewport_));
        dragStartOffset_ = offset_;
    }
    update();
}

void EditorScrollBarItem::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !onScroll) return;
    const QRectF thumb = thumbRect();
    const double track = height() - 12 - thumb.height();
    if (track <= 0) return;
    const double delta = (event->position().y() - dragStartY_) * (content_ - viewport_) / track;
    onScroll(std::clamp(dragStartOffset_ + delta, 0.0, content_ - viewport_));
}

void EditorScrollBarItem::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    update();
}
