#include "widgets/ai/inline/ai_ghost_text_controller.h"

#include <algorithm>

AiGhostTextController::~AiGhostTextController() = default;

void AiGhostTextController::show(QPointF position, QFont font, QColor color,
                                 std::function<void(const QString&)> onAccept, double maxWidth, QString text) {
    dismiss();
    onAccept_ = std::move(onAccept);
    shown_ = Shown{std::move(text), position, color, std::move(font), maxWidth};
    visible_ = true;
    ++revision_;
    Q_EMIT changed();
}

void AiGhostTextController::updateText(const QString& text) {
    if (!visible_ || !shown_) return;
    shown_->text = text;
    ++revision_;
    Q_EMIT changed();
}

void AiGhostTextController::accept() {
    if (!visible_) return;
    auto callback = std::move(onAccept_);
    const QString text = shown_ ? shown_->text : QString();
    dismiss();
    if (!text.isEmpty() && callback) callback(text);
}

void AiGhostTextController::dismiss() {
    if (!visible_ && !shown_) return;
    shown_.reset();
    visible_ = false;
    onAccept_ = {};
    ++revision_;
    Q_EMIT changed();
}

QString AiGhostTextController::displayLine(const QString& text) {
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    QString line = lineEnd < 0 ? text : text.left(lineEnd);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return line.size() > kMaxLineChars ? line.left(kMaxLineChars) + QStringLiteral("...") : line;
}

double AiGhostTextController::clampWidth(double maxWidth) { return std::clamp(maxWidth, kMinWidth, kMaxWidth); }
