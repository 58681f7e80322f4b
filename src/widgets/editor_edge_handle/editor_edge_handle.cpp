#include "widgets/editor_edge_handle/editor_edge_handle.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/toolbox/toolbox_controller.h"

#include <QtCore/QEasingCurve>

#include <algorithm>

EditorEdgeHandleController::EditorEdgeHandleController(EditorEdgeHandleInputs inputs, std::shared_ptr<TimerSource> timers,
                                                       QObject* parent, std::shared_ptr<const Clock> clock)
    : QObject(parent), inputs_(std::move(inputs)), timers_(std::move(timers)), clock_(std::move(clock)) {
    bindToolbox();
}

void EditorEdgeHandleController::bindToolbox() {
    if (toolbox_ == inputs_.toolbox) return;
    if (toolbox_) disconnect(toolbox_, nullptr, this, nullptr);
    toolbox_ = inputs_.toolbox;
    if (toolbox_) connect(toolbox_, &ToolboxController::changed, this, &EditorEdgeHandleController::changed);
}

void EditorEdgeHandleController::setInputs(EditorEdgeHandleInputs inputs) {
    inputs_ = std::move(inputs);
    bindToolbox();
    Q_EMIT changed();
}

void EditorEdgeHandleController::setShown(bool shown) {
    const bool wasPulsing = pulsing();
    pulseTimer_.reset();
    stepTimer_.reset();
    pulseCount_ = 0;
    if (shown && hasToolboxZone() && !toolbox_->introShown()) startPulse();
    if (wasPulsing != pulsing() || shown) {
        Q_EMIT pulseChanged();
        Q_EMIT tabOpacityChanged();
    }
}

void EditorEdgeHandleController::startPulse() {
    runStartMs_ = clock_->nowMs();
    pulseTimer_ = timers_->startSingleShot(std::chrono::milliseconds(kPulseMs), [this] { onPulseDone(); });
    armStep();
}

// Thirty steps a second for a breath of 1.5 s: the faint tab's opacity moves
// by at most a tenth a step, and each step draws the window once (shared with
// the caret's breath, on the same grid).
void EditorEdgeHandleController::armStep() {
    stepTimer_ = timers_->startSingleShot(ambient_steps::untilNext(clock_->nowMs()), [this] {
        auto fired = std::move(stepTimer_);
        if (!pulsing()) return;
        armStep();
        Q_EMIT tabOpacityChanged();
    });
}

qreal EditorEdgeHandleController::tabOpacity() const {
    if (!pulsing()) return 1;
    return breathing(qreal(clock_->nowMs() - runStartMs_) / kPulseMs);
}

void EditorEdgeHandleController::onPulseDone() {
    pulseTimer_.reset();
    ++pulseCount_;
    if (pulseCount_ >= kPulses) {
        stepTimer_.reset();
        if (toolbox_) toolbox_->markIntroShown();
        if (inputs_.onIntroShown) inputs_.onIntroShown();
    } else {
        startPulse();
    }
    Q_EMIT pulseChanged();
    Q_EMIT tabOpacityChanged();
}

bool EditorEdgeHandleController::isOpen() const { return toolbox_ && toolbox_->isOpen(); }

bool EditorEdgeHandleController::darkPaper() const { return QVrelativeLuminance(QVcolorFromHex(inputs_.paperColorHex)) < 0.5; }

QString EditorEdgeHandleController::toolboxTooltip() { return bilingual(QStringLiteral("Toolbox"), QStringLiteral("工具箱")); }

QString EditorEdgeHandleController::aiTooltip() { return bilingual(QStringLiteral("AI Assistant"), QStringLiteral("AI 助手")); }

qreal EditorEdgeHandleController::breathing(qreal t) {
    const qreal eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(std::clamp(t, 0.0, 1.0));
    return eased < 0.5 ? 0.3 + (eased / 0.5) * 0.6 : 0.9 - ((eased - 0.5) / 0.5) * 0.6;
}

void EditorEdgeHandleController::setHandleHovered(bool hovered) {
    if (hovered == handleHovered_ && (hovered || (!toolboxZoneHovered_ && !aiZoneHovered_))) return;
    handleHovered_ = hovered;
    if (!hovered) {
        toolboxZoneHovered_ = false;
        aiZoneHovered_ = false;
    }
    Q_EMIT changed();
}

void EditorEdgeHandleController::setToolboxZoneHovered(bool hovered) {
    if (hovered == toolboxZoneHovered_) return;
    toolboxZoneHovered_ = hovered;
    Q_EMIT changed();
}

void EditorEdgeHandleController::setAiZoneHovered(bool hovered) {
    if (hovered == aiZoneHovered_) return;
    aiZoneHovered_ = hovered;
    Q_EMIT changed();
}

void EditorEdgeHandleController::tapToolbox() {
    if (hasToolboxZone()) toolbox_->toggle();
}

void EditorEdgeHandleController::tapAi(const QRectF& globalRect) {
    if (!hasAiZone() || globalRect.isEmpty()) return;
    if (inputs_.onAiTap) inputs_.onAiTap(globalRect);
}
