#include "widgets/ai/chat/ai_chat_layer_state.h"

#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_overlay.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>

#include <algorithm>

namespace chat_layer {

std::optional<QSizeF> clampStoredSize(QSizeF size) {
    if (!(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
    return QSizeF(std::clamp(size.width(), kMinWidth, kMaxWidth), std::clamp(size.height(), kMinHeight, kMaxHeight));
}

double capsuleWidthFor(const QString& text, double textWidth) {
    if (text.trimmed().isEmpty()) return kCapsuleMin;
    // The handle, the paddings and the send button beside the text.
    return std::clamp(textWidth + 72 + 34, kCapsuleMin, kCapsuleMax);
}

}  // namespace chat_layer

namespace tessik::detail_chat_layer {

// A range whose upper end lies below its lower one keeps the lower.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace tessik::detail_chat_layer

using namespace chat_layer;
using tessik::detail_chat_layer::clampTo;

AiChatLayerState::AiChatLayerState(QObject* parent)
    : AiChatLayerState(&AiChatOverlayManager::instance(), TimerSource::system(), parent) {}

AiChatLayerState::AiChatLayerState(AiChatOverlayManager* manager, std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent), manager_(manager), timers_(std::move(timers)) {
    measureText = [](const QString& text) {
        QFont font;
        font.setPixelSize(13);
        return QFontMetricsF(font).horizontalAdvance(text);
    };
    connect(manager_, &AiChatOverlayManager::changed, this, &AiChatLayerState::onManagerChanged);
    onManagerChanged();
}

AiChatLayerState::~AiChatLayerState() = default;

QObject* AiChatLayerState::controllerObject() const { return manager_->controller(); }
AiChatController* AiChatLayerState::controller() const { return manager_->controller(); }
bool AiChatLayerState::showing() const { return manager_->isShowing(); }
bool AiChatLayerState::panelShown() const { return manager_->isPanelOpen() && manager_->controller(); }
bool AiChatLayerState::capsuleShown() const {
    return manager_->isShowing() && !manager_->isPanelOpen() && !manager_->capsuleSuppressed();
}
QColor AiChatLayerState::textColor() const { return manager_->textColor(); }
QColor AiChatLayerState::backgroundColor() const { return manager_->paperColor(); }

void AiChatLayerState::onManagerChanged() {
    const bool up = manager_->isShowing();
    if (up && !layerUp_) {
        // A new layer: its own size from the settings, placed at its first showing.
        placed_ = false;
        panelSize_ = manager_->getPanelSize ? clampStoredSize(manager_->getPanelSize()) : std::nullopt;
        wasPanelOpen_ = manager_->isPanelOpen();
        idle_ = false;
        if (!wasPanelOpen_) startIdleTimer();
        layerUp_ = true;
        place();
    } else if (!up && layerUp_) {
        layerUp_ = false;
        cancelIdleTimer();
    } else if (up) {
        const bool open = manager_->isPanelOpen();
        if (open != wasPanelOpen_) {
            wasPanelOpen_ = open;
            setIdle(false);
            if (open) {
                cancelIdleTimer();
            } else {
                startIdleTimer();
            }
        }
    }
    if (manager_->isPanelOpen()) clampToScreen();
    Q_EMIT layerChanged();
}

void AiChatLayerState::setScreenSize(QSizeF size) {
    if (size == screen_) return;
    screen_ = size;
    place();
    if (manager_->isPanelOpen()) clampToScreen();
    Q_EMIT geometryChanged();
}

QSizeF AiChatLayerState::displaySize() const {
    const QSizeF stored = panelSize_.value_or(QSizeF(kDefaultWidth, kDefaultHeight));
    return QSizeF(clampTo(stored.width(), kMinWidth, std::min(kMaxWidth, screen_.width())),
                  clampTo(stored.height(), kMinHeight, std::min(kMaxHeight, screen_.height())));
}

void AiChatLayerState::place() {
    if (placed_ || !layerUp_ || !(screen_.width() > 0)) return;
    const QSizeF d = displaySize();
    const QPointF corner(std::max(0.0, screen_.width() - d.width() - 16), 48);
    QPointF chosen = corner;
    const QPointF given = manager_->getPanelPosition ? manager_->getPanelPosition() : QPointF(-1, -1);
    if (given.x() >= 0 && given.y() >= 0) {
        const double maxX = std::max(0.0, screen_.width() - d.width());
        const double maxY = std::max(0.0, screen_.height() - d.height());
        const QPointF clamped(std::clamp(given.x(), 0.0, maxX), std::clamp(given.y(), 0.0, maxY));
        // A corner stored on a wider screen that clamps to the very origin.
        chosen = clamped == QPointF(0, 0) && given.x() > maxX ? corner : clamped;
    }
    offset_ = chosen;
    placed_ = true;
    Q_EMIT geometryChanged();
}

void AiChatLayerState::reportMoved() {
    if (manager_->onPanelMoved) manager_->onPanelMoved(offset_);
}

void AiChatLayerState::moveBy(double dx, double dy) {
    const QSizeF d = displaySize();
    const QPointF next(clampTo(offset_.x() + dx, -(d.width() - 120), std::max(0.0, screen_.width() - 120)),
                       clampTo(offset_.y() + dy, 0, std::max(0.0, screen_.height() - 44)));
    if (next == offset_) return;
    offset_ = next;
    Q_EMIT geometryChanged();
}

void AiChatLayerState::moveEnd() { reportMoved(); }

void AiChatLayerState::resizeStart(const QString& edge) {
    dragEdge_ = edge;
    dragStartSize_ = panelSize_.value_or(QSizeF(kDefaultWidth, kDefaultHeight));
    dragStartOffset_ = offset_;
}

void AiChatLayerState::resizeUpdate(double dx, double dy) {
    if (!dragEdge_) return;
    const QString& edge = *dragEdge_;
    const double w0 = dragStartSize_.width();
    const double h0 = dragStartSize_.height();
    if (edge == u"left" || edge == u"bottomLeft") {
        const double right = dragStartOffset_.x() + w0;
        const double lo = std::max(0.0, right - kMaxWidth);
        const double hi = right - kMinWidth;
        // Too near the window's left edge to keep 360 px: the drag does nothing.
        if (hi < lo) return;
        const double x = std::clamp(dragStartOffset_.x() + dx, lo, hi);
        const double h = edge == u"bottomLeft" ? std::clamp(h0 + dy, kMinHeight, kMaxHeight) : h0;
        panelSize_ = QSizeF(right - x, h);
        offset_ = QPointF(x, dragStartOffset_.y());
    } else {
        const double w = edge == u"bottom" ? w0 : std::clamp(w0 + dx, kMinWidth, kMaxWidth);
        const double h = edge == u"right" ? h0 : std::clamp(h0 + dy, kMinHeight, kMaxHeight);
        panelSize_ = QSizeF(w, h);
    }
    Q_EMIT geometryChanged();
    clampToScreen();
}

void AiChatLayerState::resizeEnd() {
    if (!dragEdge_) return;
    const bool left = *dragEdge_ == u"left" || *dragEdge_ == u"bottomLeft";
    dragEdge_.reset();
    if (manager_->onPanelResized) manager_->onPanelResized(panelSize_.value_or(QSizeF(kDefaultWidth, kDefaultHeight)));
    if (left) reportMoved();
}

void AiChatLayerState::clampToScreen() {
    if (!placed_) return;
    const QSizeF d = displaySize();
    const QPointF next(clampTo(offset_.x(), 0, std::max(0.0, screen_.width() - d.width() - 8)),
                       clampTo(offset_.y(), 0, std::max(0.0, screen_.height() - d.height() - 8)));
    if (next == offset_) return;
    offset_ = next;
    Q_EMIT geometryChanged();
    reportMoved();
}

// ---- The capsule -------------------------------------------------------------------

void AiChatLayerState::setCapsuleText(const QString& text) {
    if (text == capsuleText_) return;
    const bool hadText = capsuleHasText();
    capsuleText_ = text;
    if (capsuleHasText()) {
        // It grows while typing and does not shrink while text remains.
        capsuleWidth_ = std::max(capsuleWidth_, capsuleWidthFor(text, measureText ? measureText(text) : 0));
    } else {
        capsuleWidth_ = kCapsuleMin;
        if (hadText && !focused_ && !hovered_) startIdleTimer();
    }
    Q_EMIT capsuleChanged();
}

void AiChatLayerState::capsuleMoveBy(double dx, double dy) {
    const QPointF next(clampTo(offset_.x() + dx, 0, std::max(0.0, screen_.width() - capsuleWidth_)),
                       clampTo(offset_.y() + dy, 0, std::max(0.0, screen_.height() - kCapsuleHeight)));
    if (next == offset_) return;
    offset_ = next;
    Q_EMIT geometryChanged();
}

void AiChatLayerState::setIdle(bool idle) {
    if (idle == idle_) return;
    idle_ = idle;
    Q_EMIT capsuleChanged();
}

void AiChatLayerState::startIdleTimer() {
    idleTimer_ = timers_->startSingleShot(kIdleAfter, [this] {
        idleTimer_.reset();
        if (layerUp_ && !hovered_) setIdle(true);
    });
}

void AiChatLayerState::cancelIdleTimer() { idleTimer_.reset(); }

void AiChatLayerState::setCapsuleHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    if (hovered) {
        cancelIdleTimer();
        setIdle(false);
    } else {
        startIdleTimer();
    }
}

void AiChatLayerState::setCapsuleFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (focused) {
        cancelIdleTimer();
        setIdle(false);
    } else if (!capsuleHasText()) {
        startIdleTimer();
    }
}

bool AiChatLayerState::sendFromCapsule() {
    AiChatController* chat = controller();
    const QString text = capsuleText_.trimmed();
    if (!chat || text.isEmpty()) return false;
    chat->submit(text);
    setCapsuleText(QString());
    openPanel();
    return true;
}

void AiChatLayerState::openPanel() {
    if (manager_->openAiChatPanel) manager_->openAiChatPanel();
}

void AiChatLayerState::minimize() { manager_->minimize(); }

void AiChatLayerState::close() { manager_->hide(); }

void AiChatLayerState::disableCapsule() {
    if (manager_->disableCapsule) manager_->disableCapsule();
}
