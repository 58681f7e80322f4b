#include "widgets/block_drag/block_drag_gutter_strip.h"

#include "utils/color_utils.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QCursor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQuick/QQuickWindow>

#include <algorithm>

namespace detail_block_drag_gutter_strip {

constexpr double kHandleSize = 24;
constexpr double kHandleRightInset = 8;
constexpr double kTallBlock = 80;
constexpr double kHandleEdge = 12;
constexpr double kFirstLine = 40;
constexpr int kFadeMs = 120;
constexpr double kGhostOffset = 12;
constexpr double kGhostMaxHeight = 80;
constexpr double kOverlayZ = 10000;

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace detail_block_drag_gutter_strip

void paintGripDots(QPainter* painter, const QSizeF& box, const QColor& color, double radius, double spacing) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 3; ++row) {
            const QPointF centre((box.width() - spacing) / 2 + spacing * column,
                                 (box.height() - 2 * spacing) / 2 + spacing * row);
            painter->drawEllipse(centre, radius, radius);
        }
    }
    painter->restore();
}

// ---- Painted parts ---------------------------------------------------------------------

BlockDragPaintedItem::BlockDragPaintedItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAntialiasing(true);
}

void BlockDragPaintedItem::setPaint(Paint paint) {
    paint_ = std::move(paint);
    update();
}

void BlockDragPaintedItem::paint(QPainter* painter) {
    if (paint_) paint_(painter, size());
}

// ---- Overlay manager -------------------------------------------------------------------

BlockDragOverlayManager::~BlockDragOverlayManager() { removeAll(); }

QPointF BlockDragOverlayManager::toOverlay(QPointF global) const {
    return overlay_ ? overlay_->mapFromGlobal(global) : global;
}

void BlockDragOverlayManager::showGhost(const BlockDragColors& colors, QPointF globalPos, const QString& previewText,
                                        const QString& typeName, double width) {
    colors_ = colors;
    ghostPosition_ = globalPos;
    previewText_ = previewText;
    typeName_ = typeName;
    ghostMaxWidth_ = std::clamp(width, 100.0, 600.0);
    buildGhost();
}

void BlockDragOverlayManager::updateGhost(QPointF globalPos) {
    ghostPosition_ = globalPos;
    if (ghost_) ghost_->setPosition(toOverlay(ghostPosition_) + QPointF(12, 12));
}

void BlockDragOverlayManager::buildGhost() {
    using namespace detail_block_drag_gutter_strip;
    if (!overlay_) return;
    if (!ghost_) {
        ghost_ = new BlockDragPaintedItem(overlay_);
        ghost_->setObjectName(QStringLiteral("blockDragGhost"));
        ghost_->setZ(kOverlayZ);
        ghost_->setOpacity(0.85);
    }
    QFont label;
    label.setPixelSize(11);
    QFont body;
    body.setPixelSize(13);
    const double padding = 10;
    const double gripWidth = 12;
    const double gap = 8;
    const double textWidth = std::max(typeName_.isEmpty() ? 0.0 : QFontMetricsF(label).horizontalAdvance(typeName_),
                                      previewText_.isEmpty() ? 0.0 : QFontMetricsF(body).horizontalAdvance(previewText_));
    const double width = std::min(ghostMaxWidth_, padding * 2 + gripWidth + gap + std::ceil(textWidth) + 2);
    double height = padding * 2;
    if (!typeName_.isEmpty()) height += QFontMetricsF(label).height();
    if (!previewText_.isEmpty()) height += QFontMetricsF(body).height() + (typeName_.isEmpty() ? 0 : 2);
    height = std::min(kGhostMaxHeight, std::max(height, 20.0 + padding * 2));
    // Room for the shadow below the card.
    ghost_->setSize(QSizeF(width + 4, height + 6));
    ghost_->setPosition(toOverlay(ghostPosition_) + QPointF(kGhostOffset, kGhostOffset));
    const BlockDragColors colors = colors_;
    const QString type = typeName_;
    const QString preview = previewText_;
    ghost_->setPaint([=](QPainter* p, const QSizeF&) {
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card(0, 0, width, height);
        p->setPen(Qt::NoPen);
        p->setBrush(withAlpha(colors.inkColor, 0.12));
        p->drawRoundedRect(card.translated(1, 3), 8, 8);
        p->setBrush(colors.paperColor);
        p->setPen(QPen(withAlpha(colors.subtleInkColor, 0.6), 1));
        p->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        QRectF grip(padding, (height - 20) / 2, gripWidth, 20);
        p->save();
        p->translate(grip.topLeft());
        paintGripDots(p, grip.size(), colors.subtleInkColor, 1.8, 6);
        p->restore();
        const double left = padding + gripWidth + gap;
        const double available = std::max(0.0, width - left - padding);
        double y = padding;
        if (!type.isEmpty()) {
            p->setFont(label);
            p->setPen(colors.subtleInkColor);
            const QFontMetricsF m(label);
            p->drawText(QPointF(left, y + m.ascent()), m.elidedText(type, Qt::ElideRight, available));
            y += m.height() + 2;
        }
        if (!preview.isEmpty()) {
            p->setFont(body);
            p->setPen(colors.inkColor);
            const QFontMetricsF m(body);
            p->drawText(QPointF(left, y + m.ascent()), m.elidedText(preview, Qt::ElideRight, available));
        }
    });
}

void BlockDragOverlayManager::hideGhost() {
    if (!ghost_) return;
    ghost_->setParentItem(nullptr);
    ghost_->deleteLater();
    ghost_ = nullptr;
}

void BlockDragOverlayManager::showIndicator(const BlockDragColors& colors, double globalY, double left, double width) {
    colors_ = colors;
    indicatorY_ = globalY;
    indicatorLeft_ = left;
    indicatorWidth_ = width;
    buildIndicator();
}

void BlockDragOverlayManager::buildIndicator() {
    using namespace detail_block_drag_gutter_strip;
    if (!overlay_) return;
    if (!indicator_) {
        indicator_ = new BlockDragPaintedItem(overlay_);
        indicator_->setObjectName(QStringLiteral("blockDragIndicator"));
        indicator_->setZ(kOverlayZ);
    }
    indicator_->setPosition(toOverlay(QPointF(indicatorLeft_, indicatorY_ - 4)));
    indicator_->setSize(QSizeF(std::max(0.0, indicatorWidth_), 8));
    const QColor ink = colors_.inkColor;
    indicator_->setPaint([ink](QPainter* p, const QSizeF& size) {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(ink);
        p->drawEllipse(QPointF(4, size.height() / 2), 4, 4);
        p->drawRect(QRectF(4, size.height() / 2 - 1, std::max(0.0, size.width() - 4), 2));
    });
}

void BlockDragOverlayManager::hideIndicator() {
    if (!indicator_) return;
    indicator_->setParentItem(nullptr);
    indicator_->deleteLater();
    indicator_ = nullptr;
}

void BlockDragOverlayManager::showBlockOutline(const QRectF& globalRect, const BlockDragColors& colors) {
    colors_ = colors;
    outlineRect_ = globalRect;
    buildBlockOutline();
}

void BlockDragOverlayManager::buildBlockOutline() {
    using namespace detail_block_drag_gutter_strip;
    if (!overlay_) return;
    const bool inserted = !outline_;
    if (!outline_) {
        outline_ = new BlockDragPaintedItem(overlay_);
        outline_->setObjectName(QStringLiteral("blockDragOutline"));
        outline_->setZ(kOverlayZ - 1);
    }
    outline_->setPosition(toOverlay(outlineRect_.topLeft()));
    outline_->setSize(outlineRect_.size());
    const QColor ink = colors_.inkColor;
    outline_->setPaint([ink](QPainter* p, const QSizeF& size) {
        p->setRenderHint(QPainter::Antialiasing);
        p->setBrush(withAlpha(ink, 0.04));
        p->setPen(QPen(withAlpha(ink, 0.25), 1));
        p->drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    });
    if (inserted) {
        auto* fade = new QPropertyAnimation(outline_, "opacity", outline_);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(kFadeMs);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void BlockDragOverlayManager::hideBlockOutline() {
    if (!outline_) return;
    outline_->setParentItem(nullptr);
    outline_->deleteLater();
    outline_ = nullptr;
}

void BlockDragOverlayManager::removeAll() {
    hideGhost();
    hideIndicator();
    hideBlockOutline();
}

// ---- Strip -----------------------------------------------------------------------------

BlockDragGutterStrip::BlockDragGutterStrip(QQuickItem* parent) : QQuickItem(parent) {
    using namespace detail_block_drag_gutter_strip;
    setObjectName(QStringLiteral("blockDragGutterStrip"));
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::ArrowCursor);
    handle_ = new BlockDragPaintedItem(this);
    handle_->setObjectName(QStringLiteral("blockDragHandle"));
    handle_->setSize(QSizeF(kHandleSize, kHandleSize));
    handle_->setOpacity(0);
    handle_->setVisible(false);
    fade_ = new QPropertyAnimation(handle_, "opacity", this);
    fade_->setDuration(kFadeMs);
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        if (handleOpacity_ == 0) handle_->setVisible(false);
    });
}

BlockDragGutterStrip::~BlockDragGutterStrip() {
    QObject::disconnect(listener_);
    if (overlayManager_) overlayManager_->removeAll();
}

void BlockDragGutterStrip::setColors(const BlockDragColors& colors) {
    if (colors_ == colors) return;
    colors_ = colors;
    if (handleOpacity_ > 0) placeHandle();
    Q_EMIT colorsChanged();
}

void BlockDragGutterStrip::setPaperColor(const QColor& paper) {
    BlockDragColors colors = colors_;
    colors.paperColor = paper.isValid() ? paper : QColor(Qt::white);
    colors.inkColor = QVgetHighContrastInkColor(colors.paperColor);
    colors.subtleInkColor = QVgetSubtleInkColor(colors.paperColor);
    setColors(colors);
}

void BlockDragGutterStrip::setControllerObject(QObject* controller) {
    setController(qobject_cast<BlockDragController*>(controller));
}

void BlockDragGutterStrip::setController(BlockDragController* controller) {
    if (controller_ == controller) return;
    QObject::disconnect(listener_);
    if (overlayManager_) overlayManager_->removeAll();
    // The overlay may differ with the controller's editor.
    overlayManager_.reset();
    controller_ = controller;
    Q_EMIT controllerChanged();
    if (controller_) listener_ = connect(controller_, &BlockDragController::changed, this, &BlockDragGutterStrip::onControllerChanged);
    wasDragging_ = controller_ && controller_->isDragging();
    updateHandlePosition();
}

QQuickItem* BlockDragGutterStrip::overlayItem() const {
    if (controller_) {
        if (auto* item = qobject_cast<QQuickItem*>(controller_->layoutProvider().overlay())) return item;
    }
    return window() ? window()->contentItem() : nullptr;
}

BlockDragOverlayManager& BlockDragGutterStrip::ensureOverlayManager() {
    if (!overlayManager_) overlayManager_ = std::make_unique<BlockDragOverlayManager>(overlayItem());
    return *overlayManager_;
}

double BlockDragGutterStrip::handleTop(double blockTop, double blockBottom, std::optional<double> hoverY) {
    using namespace detail_block_drag_gutter_strip;
    const double height = blockBottom - blockTop;
    double top;
    if (height > kTallBlock && hoverY) {
        const double offset =
            std::clamp(*hoverY - blockTop - kHandleEdge, kHandleEdge, std::max(kHandleEdge, height - kHandleEdge - kHandleSize));
        top = blockTop + offset;
    } else {
        top = blockTop + (std::min(std::max(height, 0.0), kFirstLine) - kHandleSize) / 2;
    }
    return std::max(0.0, top);
}

void BlockDragGutterStrip::placeHandle() {
    using namespace detail_block_drag_gutter_strip;
    if (!handleRect_ || !window()) return;
    const double top = mapFromGlobal(handleRect_->topLeft()).y();
    const double bottom = mapFromGlobal(handleRect_->bottomLeft()).y();
    std::optional<double> hover;
    if (lastHoverY_) hover = mapFromGlobal(QPointF(0, *lastHoverY_)).y();
    handle_->setPosition(QPointF(width() - kHandleRightInset - kHandleSize, handleTop(top, bottom, hover)));
    const QColor subtle = colors_.subtleInkColor;
    handle_->setPaint([subtle](QPainter* p, const QSizeF& size) {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(withAlpha(subtle, 0.12));
        p->drawRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
        paintGripDots(p, size, subtle, 1.6, 5);
    });
}

void BlockDragGutterStrip::setHandleOpacity(double value) {
    if (handleOpacity_ == value) return;
    handleOpacity_ = value;
    setCursor(value > 0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (value > 0) handle_->setVisible(true);
    fade_->stop();
    fade_->setStartValue(handle_->opacity());
    fade_->setEndValue(value);
    fade_->start();
}

void BlockDragGutterStrip::hoverEnterEvent(QHoverEvent* event) { hoverMoveEvent(event); }

void BlockDragGutterStrip::hoverMoveEvent(QHoverEvent* event) {
    const QPointF local = event->position();
    const bool onHandle = handleOpacity_ > 0 && handleRect_ && handle_->isVisible() &&
                          QRectF(handle_->position(), handle_->size()).contains(local);
    setHandleHovered(onHandle);
    onPointerHover(mapToGlobal(local));
    event->ignore();
}

void BlockDragGutterStrip::hoverLeaveEvent(QHoverEvent* event) {
    onPointerExit();
    event->ignore();
}

void BlockDragGutterStrip::onPointerHover(QPointF globalPos) {
    if (!controller_) return;
    const auto hit = controller_->layoutProvider().hitTestNodeAtGlobalY(globalPos.y());
    controller_->onBlockHover(hit ? std::optional<QString>(hit->first) : std::nullopt);
    if (handleHovered_) return;
    if (lastHoverY_ == globalPos.y()) return;
    lastHoverY_ = globalPos.y();
    // On tall blocks the grip follows the pointer.
    if (handleOpacity_ > 0) placeHandle();
}

void BlockDragGutterStrip::onPointerExit() {
    if (controller_) controller_->onBlockHover(std::nullopt);
    if (handleHovered_) setHandleHovered(false);
}

void BlockDragGutterStrip::setHandleHovered(bool value) {
    if (handleHovered_ == value) return;
    handleHovered_ = value;
    BlockDragOverlayManager& overlay = ensureOverlayManager();
    if (value && handleRect_ && !(controller_ && controller_->isDragging())) {
        overlay.showBlockOutline(*handleRect_, colors_);
    } else {
        overlay.hideBlockOutline();
    }
}

void BlockDragGutterStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton || !controller_ ||
        !controller_->hoveredNodeId() || !handleRect_) {
        event->ignore();
        return;
    }
    const QString id = *controller_->hoveredNodeId();
    BlockDragLayoutProvider& layout = controller_->layoutProvider();
    const QPointF global = event->globalPosition();
    ensureOverlayManager().showGhost(colors_, global, layout.getNodePreviewText(id), layout.getNodeTypeName(id),
                                     layout.contentAreaWidth() * 0.6);
    // The strip keeps the mouse, so the drag goes on outside it.
    setKeepMouseGrab(true);
    controller_->startDrag(id, global, int(event->pointingDevice() ? event->pointingDevice()->uniqueId().numericId() : 0));
    event->accept();
}

void BlockDragGutterStrip::mouseMoveEvent(QMouseEvent* event) {
    if (controller_) controller_->onDragUpdate(event->globalPosition());
    event->accept();
}

void BlockDragGutterStrip::mouseReleaseEvent(QMouseEvent* event) {
    setKeepMouseGrab(false);
    if (controller_) controller_->onDragEnd();
    event->accept();
}

void BlockDragGutterStrip::mouseUngrabEvent() {
    setKeepMouseGrab(false);
    if (controller_ && controller_->isDragging()) controller_->cancelDrag();
}

void BlockDragGutterStrip::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (handleOpacity_ > 0) placeHandle();
}

void BlockDragGutterStrip::onControllerChanged() {
    if (!controller_ || !window()) return;
    const bool was = std::exchange(wasDragging_, controller_->isDragging());
    BlockDragLayoutProvider& layout = controller_->layoutProvider();
    if (controller_->isDragging()) {
        BlockDragOverlayManager& overlay = ensureOverlayManager();
        overlay.updateGhost(controller_->dragPosition());
        if (!controller_->indicatorY()) {
            overlay.hideIndicator();
        } else if (const auto editor = layout.getEditorGlobalRect()) {
            overlay.showIndicator(colors_, *controller_->indicatorY(), editor->left() + layout.contentLeftOffset(),
                                  layout.contentAreaWidth());
        }
    } else {
        if (overlayManager_) {
            overlayManager_->hideGhost();
            overlayManager_->hideIndicator();
        }
        if (was && handleHovered_) {
            // The moved block is drawn anew after the frame: outline it there.
            QPointer<BlockDragGutterStrip> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (!self || !self->window() || !self->controller_ || self->controller_->isDragging() ||
                        !self->handleHovered_ || !self->overlayManager_ || !self->controller_->hoveredNodeId())
                        return;
                    const auto rect = self->controller_->layoutProvider().getNodeGlobalRect(*self->controller_->hoveredNodeId());
                    if (!rect) return;
                    self->handleRect_ = rect;
                    self->placeHandle();
                    self->overlayManager_->showBlockOutline(*rect, self->colors_);
                },
                Qt::QueuedConnection);
        }
    }
    updateHandlePosition();
}

void BlockDragGutterStrip::updateHandlePosition() {
    if (!controller_ || controller_->isDragging()) {
        setHandleOpacity(0);
        if (overlayManager_) overlayManager_->hideBlockOutline();
        return;
    }
    const auto& hovered = controller_->hoveredNodeId();
    const auto rect = hovered ? controller_->layoutProvider().getNodeGlobalRect(*hovered) : std::nullopt;
    if (!rect) {
        setHandleOpacity(0);
        handleRect_.reset();
        return;
    }
    const bool moved = handleRect_ != rect;
    setHandleOpacity(1);
    handleRect_ = rect;
    placeHandle();
    if (handleHovered_ && moved && overlayManager_) overlayManager_->showBlockOutline(*rect, colors_);
}
